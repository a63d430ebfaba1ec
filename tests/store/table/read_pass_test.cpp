// Reads in batches: a pass over a table shares one lock and header check
// per batch, sees what another process committed at the next batch, and
// reads outside a pass keep their lock per operation.
#include "store/read_pass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "tests/platform/manual_clock.h"
#include "tests/store/integrity/fault_file_system.h"
#include "tests/store/table/other_process.h"
#include "tests/store/table/table_fixture.h"

namespace vellico::store::testing {
namespace {

constexpr int kRecords = 600;

class ReadPasses : public TableTest {
 protected:
  void fill() {
    Create(t_->table);
    Open(t_->table, 0x42);
    for (int i = 0; i < kRecords; ++i) {
      fillPlain(*t_, numbered("n", 1000 + i), i);
      Add(t_->table);
      ASSERT_EQ(lastError(), 0);
    }
    Close(t_->table);
  }
  // Reads by the key from the start; `afterEach` runs after every record.
  std::vector<std::string> readAll(const std::function<void(int)>& afterEach = {}) {
    std::vector<std::string> names;
    SetKey(t_->keyBlocks[0]);
    for (Next(t_->table); lastError() == 0; Next(t_->table)) {
      names.push_back(plainName(*t_));
      if (afterEach) afterEach(static_cast<int>(names.size()));
    }
    return names;
  }

  TestTable* t_ = &plainTable("PASS", {{1}}, {0});
};

// Time moves only when something sleeps: the batches end by their count.
TEST_F(ReadPasses, APassTakesOneLockPerBatchAndReadsAloneOnePerRead) {
  vellico::testing::FaultFileSystem layer;
  vellico::testing::ScopedFileSystem installed(layer);
  vellico::testing::ManualClock clock;
  fill();
  Open(t_->table, 0x42);
  ASSERT_EQ(lastError(), 0);

  layer.resetCounts();
  EXPECT_EQ(readAll().size(), static_cast<std::size_t>(kRecords));
  const std::uint64_t alone = layer.counts().locks;
  EXPECT_GT(alone, static_cast<std::uint64_t>(kRecords));

  layer.resetCounts();
  {
    ReadPass pass(t_->table);
    EXPECT_EQ(readAll().size(), static_cast<std::size_t>(kRecords));
  }
  const std::uint64_t batched = layer.counts().locks;
  EXPECT_LE(batched, static_cast<std::uint64_t>(kRecords / 256 + 3)) << "alone: " << alone;
  EXPECT_EQ(layer.counts().locks, layer.counts().unlocks) << "the pass let go of its slot";
  Close(t_->table);
}

// Another process adds a record while passes read one after another: the
// waiting writer gets its turn between batches (readers let a waiting writer
// go first), and a later batch sees its record, never a half of it.
TEST_F(ReadPasses, AWriterGetsInBetweenBatchesAndItsCommitIsSeen) {
  fill();
  OtherProcess other([&](OtherProcess::Channel& channel) {
    channel.wait();
    Open(t_->table, 0x42);
    fillPlain(*t_, "zzz", 1);
    Add(t_->table);
    channel.report(lastError());
    Close(t_->table);
  });
  Open(t_->table, 0x42);
  ASSERT_EQ(lastError(), 0);
  const auto bound = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  bool signalled = false;
  bool seen = false;
  while (!seen && std::chrono::steady_clock::now() < bound) {
    ReadPass pass(t_->table);
    const std::vector<std::string> names = readAll([&](int read) {
      if (read == 10 && !signalled) {
        other.signal();
        signalled = true;
      }
    });
    ASSERT_GE(names.size(), static_cast<std::size_t>(kRecords));
    ASSERT_TRUE(std::is_sorted(names.begin(), names.end()));
    seen = names.size() == kRecords + 1u && names.back() == "zzz";
  }
  EXPECT_TRUE(seen) << "the writer never got in";
  EXPECT_EQ(other.next(), 0);
  Close(t_->table);
}

}  // namespace
}  // namespace vellico::store::testing
