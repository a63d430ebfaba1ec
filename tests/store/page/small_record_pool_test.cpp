#include "store/page/small_record_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "store/page/record_node.h"

namespace vellico::store {
namespace {

struct Held {
  std::uint8_t* block;
  std::size_t bytes;
  std::uint8_t mark;
};

// Blocks of every size stay aligned and apart: each is filled with its own
// mark, and every mark is still whole after blocks were freed and taken
// again in random order.
TEST(SmallRecordPool, BlocksAreAlignedDisjointAndReused) {
  std::mt19937 random(5);
  std::vector<Held> held;
  for (int step = 0; step < 20000; ++step) {
    if (held.empty() || random() % 3 != 0) {
      const std::size_t bytes = 1 + random() % kSmallRecordBytes;
      auto* block = static_cast<std::uint8_t*>(allocateSmallRecord(bytes));
      ASSERT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t), 0u);
      const auto mark = static_cast<std::uint8_t>(random());
      std::memset(block, mark, bytes);
      held.push_back({block, bytes, mark});
    } else {
      const std::size_t at = random() % held.size();
      const Held h = held[at];
      for (std::size_t i = 0; i < h.bytes; ++i) ASSERT_EQ(h.block[i], h.mark) << "step " << step;
      freeSmallRecord(h.block, h.bytes);
      held[at] = held.back();
      held.pop_back();
    }
  }
  for (const Held& h : held) {
    for (std::size_t i = 0; i < h.bytes; ++i) ASSERT_EQ(h.block[i], h.mark);
    freeSmallRecord(h.block, h.bytes);
  }
}

// Records small and large are made and freed through the pool or the heap
// by their length, from several threads at once, and keep their bytes.
TEST(SmallRecordPool, RecordsOfEveryLengthKeepTheirBytesAcrossThreads) {
  auto work = [](unsigned seed) {
    std::mt19937 random(seed);
    std::vector<RecordPtr> records;
    for (int step = 0; step < 5000; ++step) {
      const std::size_t length = random() % 4 == 0 ? 200 + random() % 2000 : random() % 240;
      std::vector<std::uint8_t> bytes(length);
      for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
      const std::size_t keyLength = length / 3;
      records.push_back(
          RecordNode::make(std::span(bytes).first(keyLength), std::span(bytes).subspan(keyLength)));
      const RecordNode& r = *records.back();
      if (r.recordLength() != length ||
          !std::equal(bytes.begin(), bytes.end(), r.bytes(), r.bytes() + length)) {
        return false;
      }
      if (random() % 2 == 0) records.erase(records.begin() + random() % records.size());
    }
    return true;
  };
  bool ok[4] = {};
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < 4; ++t) threads.emplace_back([&, t] { ok[t] = work(t + 1); });
  for (auto& thread : threads) thread.join();
  for (bool each : ok) EXPECT_TRUE(each);
}

}  // namespace
}  // namespace vellico::store
