// Table locks, holds and streaming within one process: a second declaration
// of a table meets the first one's locks as another process would.
#include "store/table/table_locks.h"

#include <gtest/gtest.h>

#include "store/file/store_file.h"
#include "tests/platform/manual_clock.h"
#include "tests/store/file/store_test_support.h"
#include "tests/store/table/table_fixture.h"

namespace vellico::store::testing {
namespace {

class TableLocks : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    a_ = &plainTable("LOCKS\\!T");
    b_ = &plainTable("LOCKS\\!T");
    Create(a_->table);
    for (TestTable* t : {a_, b_}) {
      Open(t->table, 0x42);
      ASSERT_EQ(lastError(), 0);
    }
  }
  // Records of the table as a separate opening of the file sees them on disk.
  std::size_t dataRecordsOnDisk() {
    StoreFile file;
    if (file.open(path("LOCKS.VDB"), 0x40) != 0) return 999;
    std::size_t n = 0;
    for (const std::string& key : keys(file)) {
      if (key.size() == 9 && static_cast<std::uint8_t>(key[4]) == 0xF3) ++n;
    }
    file.close();
    return n;
  }
  TestTable* a_ = nullptr;
  TestTable* b_ = nullptr;
};

TEST_F(TableLocks, ALockedTableIsRefusedToOtherLockersUntilUnlocked) {
  Lock(a_->table);
  ASSERT_EQ(lastError(), 0);
  EXPECT_TRUE(tableStateOf(a_->table)->has(StateFlag::kExclusive));
  {
    vellico::testing::ManualClock clock;
    LockFor(b_->table, 1);
    EXPECT_EQ(lastError(), 32);
    EXPECT_GE(clock.milliseconds(), 1000);  // it waited its second
    EXPECT_GT(clock.sleeps(), 1);           // trying again in between
  }
  EXPECT_FALSE(tableStateOf(b_->table)->has(StateFlag::kTableLocked));

  runtime::errorState().post(35);
  Lock(a_->table);  // already locked: refused without touching the error state
  EXPECT_EQ(lastError(), 35);

  Unlock(a_->table);
  EXPECT_EQ(lastError(), 0);
  LockFor(b_->table, 1);
  EXPECT_EQ(lastError(), 0);
  Unlock(b_->table);
}

TEST_F(TableLocks, AHeldRecordIsFreeAgainAfterRelease) {
  fillPlain(*a_, "held", 1);
  Add(a_->table);
  const std::int32_t record = Pointer(a_->table);
  Hold(a_->table);
  GetByPointer(a_->table, record);
  ASSERT_EQ(lastError(), 0);

  HoldFor(b_->table, 0);
  GetByPointer(b_->table, record);
  EXPECT_EQ(lastError(), 43);
  Release(a_->table);
  HoldFor(b_->table, 0);
  GetByPointer(b_->table, record);
  EXPECT_EQ(lastError(), 0);
  // The holder changes it; the other copy's Put of a record it holds works.
  fillPlain(*b_, "changed", 2);
  Put(b_->table);
  EXPECT_EQ(lastError(), 0);
}

TEST_F(TableLocks, StreamingHoldsCommitsBackUntilFlush) {
  // While streaming the writer keeps the file to itself: its bytes tell.
  const auto before = readBytes(path("LOCKS.VDB"));
  Stream(a_->table);
  ASSERT_EQ(lastError(), 0);
  for (int i = 0; i < 3; ++i) {
    fillPlain(*a_, numbered("s", i), i);
    Add(a_->table);
  }
  EXPECT_EQ(readBytes(path("LOCKS.VDB")), before);
  Flush(a_->table);
  EXPECT_EQ(lastError(), 0);
  EXPECT_FALSE(tableStateOf(a_->table)->has(StateFlag::kStreaming));
  EXPECT_EQ(dataRecordsOnDisk(), 3u);
  fillPlain(*a_, "after", 9);
  Add(a_->table);
  EXPECT_EQ(dataRecordsOnDisk(), 4u);  // each operation commits again
}

TEST_F(TableLocks, AddToATableRemovedMeanwhileIsDeniedAndLeavesNothing) {
  TestTable& other = plainTable("LOCKS\\!OTHER");
  Create(other.table);
  Close(b_->table);
  Remove(b_->table);  // the same table through the second declaration
  ASSERT_EQ(lastError(), 0);
  fillPlain(*a_, "late", 1);
  Add(a_->table);
  EXPECT_EQ(lastError(), 5);
  EXPECT_EQ(dataRecordsOnDisk(), 0u);
  Open(other.table, 0x42);
  EXPECT_EQ(Send(other.table, "PNM="), "OTHER");
}

}  // namespace
}  // namespace vellico::store::testing
