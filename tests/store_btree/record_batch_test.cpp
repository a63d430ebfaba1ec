// Records made in one batch keep their bytes until each is freed, whatever
// the order of freeing and whether the batch itself is gone; the batch's
// memory goes with the last record (the sanitizer runs report any leak).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "store/record_node.h"
#include "tests/store_file/internal_error_probe.h"

namespace vellico::store {
namespace {

void fill(RecordNode& record, std::uint8_t seed) {
  for (std::size_t i = 0; i < record.recordLength(); ++i) {
    record.bytes()[i] = static_cast<std::uint8_t>(seed + i);
  }
}

bool holds(const RecordNode& record, std::uint8_t seed) {
  for (std::size_t i = 0; i < record.recordLength(); ++i) {
    if (record.bytes()[i] != static_cast<std::uint8_t>(seed + i)) return false;
  }
  return true;
}

TEST(RecordBatch, RecordsOutliveTheBatchAndEachOtherInAnyOrder) {
  std::mt19937 random(3);
  for (int trial = 0; trial < 50; ++trial) {
    const std::size_t count = 1 + random() % 300;
    std::vector<std::size_t> lengths(count);
    std::size_t bytes = 0;
    for (std::size_t& length : lengths) bytes += (length = random() % 80);
    std::vector<RecordPtr> records;
    {
      // Sometimes too small: the rest come from their own allocations.
      RecordBatch batch(count, trial % 5 == 0 ? bytes / 2 : bytes);
      for (std::size_t i = 0; i < count; ++i) {
        const std::size_t key = std::min<std::size_t>(lengths[i], 9);
        records.push_back(batch.create(key, lengths[i] - key));
        ASSERT_EQ(records.back()->recordLength(), lengths[i]);
        ASSERT_EQ(records.back()->keyLength(), key);
        fill(*records.back(), static_cast<std::uint8_t>(i));
      }
    }
    std::vector<std::size_t> order(count);
    for (std::size_t i = 0; i < count; ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), random);
    for (std::size_t i : order) {
      ASSERT_TRUE(holds(*records[i], static_cast<std::uint8_t>(i))) << "record " << i;
      records[i].reset();
    }
  }
}

TEST(RecordBatch, AnEmptyBatchFreesItsMemory) {
  RecordBatch unused(10, 1000);
}

TEST(RecordBatch, TooLongARecordIsTheSameInternalError) {
  RecordBatch batch(1, 20000);
  EXPECT_EQ(testing::internalErrorOf([&] { batch.create(10, kRecordLengthLimit - 10); }), 814);
}

}  // namespace
}  // namespace vellico::store
