// Two processes sharing a table: holds, watches, deletions and table locks.
#include <gtest/gtest.h>

#include <filesystem>

#include "runtime/message_pump.h"
#include "store/file/transaction.h"
#include "store/transaction_frame.h"
#include "tests/platform/manual_clock.h"
#include "tests/store/table/other_process.h"
#include "tests/store/table/table_fixture.h"

namespace vellico::store::testing {
namespace {

// Each test runs a script in another process beside its own steps. The script's report() is
// answered by next() here, and signal() here ends its wait(), which fixes the order of the steps
// on both sides. Both declarations name the same file.
class TwoProcesses : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    mine_ = &plainTable("SHARED");
    theirs_ = &plainTable("SHARED");
    Create(mine_->table);
    Open(mine_->table, 0x42);
    for (const char* name : {"first", "second"}) {
      fillPlain(*mine_, name, 1);
      Add(mine_->table);
      // The record numbers are kept for the tests: numbers_[0] is "first" and numbers_[1] is
      // "second".
      numbers_.push_back(Pointer(mine_->table));
    }
    // The table is closed before a script starts, so each side makes its own opening and owns its
    // own locks.
    Close(mine_->table);
    ASSERT_EQ(lastError(), 0);
  }

  // The other process's copy of the declaration, opened in its script.
  TableDeclaration& theirs() { return theirs_->table; }
  TableDeclaration& mine() { return mine_->table; }
  void openMine() {
    Open(mine(), 0x42);
    ASSERT_EQ(lastError(), 0);
  }

  TestTable* mine_ = nullptr;
  TestTable* theirs_ = nullptr;
  std::vector<std::int32_t> numbers_;
};

TEST_F(TwoProcesses, ARecordHeldByTheOtherIsRefusedToReadsPutsAndDeletes) {
  const std::int32_t record = numbers_[0];
  OtherProcess other([&](OtherProcess::Channel& channel) {
    Open(theirs(), 0x42);
    Hold(theirs());
    GetByPointer(theirs(), record);
    channel.report(lastError());
    channel.wait();
    Release(theirs());
    Close(theirs());
  });
  // The report arrives once the hold is in place; without this wait the reads below could come
  // before it.
  ASSERT_EQ(other.next(), 0);
  openMine();

  {
    vellico::testing::ManualClock clock;
    HoldFor(mine(), 1);
    GetByPointer(mine(), record);
    EXPECT_EQ(lastError(), 43);
    EXPECT_GE(clock.milliseconds(), 1000);  // it waited its second
    EXPECT_GT(clock.sleeps(), 1);           // trying again in between
  }

  GetByPointer(mine(), record);  // without a hold the read goes through
  ASSERT_EQ(lastError(), 0);
  fillPlain(*mine_, "changed", 2);
  Put(mine());
  // The same held record gives 5 on Put but 33 on Delete, and neither changes the table.
  EXPECT_EQ(lastError(), 5);
  Delete(mine());
  EXPECT_EQ(lastError(), 33);
  EXPECT_EQ(Records(mine()), 2);

  other.signal();
  other.next();  // the other has released and closed
  // The refused calls did not lose the current record, so the Put succeeds without another read
  // once the hold is gone.
  Put(mine());
  EXPECT_EQ(lastError(), 0);
}

TEST_F(TwoProcesses, AWatchedRecordChangedByTheOtherIsNotOverwritten) {
  const std::int32_t record = numbers_[1];
  OtherProcess other([&](OtherProcess::Channel& channel) {
    Open(theirs(), 0x42);
    // The other process waits so that the watched read here comes before its change.
    channel.wait();
    GetByPointer(theirs(), record);
    fillPlain(*theirs_, "theirs", 7);
    Put(theirs());
    channel.report(lastError());
    Close(theirs());
  });
  openMine();
  Watch(mine());
  GetByPointer(mine(), record);
  ASSERT_EQ(lastError(), 0);
  other.signal();
  ASSERT_EQ(other.next(), 0);
  fillPlain(*mine_, "mine", 8);
  Put(mine());
  // The Put finds that the record is no longer what the watched read saw and refuses with 89. The
  // read that follows proves that the other's value was kept.
  EXPECT_EQ(lastError(), 89);
  GetByPointer(mine(), record);
  EXPECT_EQ(plainName(*mine_), "theirs");

  // Unwatched, the same Put goes through.
  fillPlain(*mine_, "mine", 8);
  Put(mine());
  EXPECT_EQ(lastError(), 0);
}

TEST_F(TwoProcesses, ARecordDeletedByTheOtherCannotBePut) {
  const std::int32_t record = numbers_[0];
  OtherProcess other([&](OtherProcess::Channel& channel) {
    Open(theirs(), 0x42);
    channel.wait();
    GetByPointer(theirs(), record);
    Delete(theirs());
    channel.report(lastError());
    Close(theirs());
  });
  openMine();
  GetByPointer(mine(), record);
  ASSERT_EQ(lastError(), 0);
  other.signal();
  ASSERT_EQ(other.next(), 0);
  fillPlain(*mine_, "late", 3);
  Put(mine());
  // The record read earlier is gone, so Put answers 33. The count of 1 shows that it did not
  // insert the record anew.
  EXPECT_EQ(lastError(), 33);
  EXPECT_EQ(Records(mine()), 1);
  // The walk restarts at the beginning and lands on "second", as "first" was deleted.
  SetFile(mine());
  Next(mine());
  EXPECT_EQ(plainName(*mine_), "second");
}

TEST_F(TwoProcesses, ATransactionWaitsForTheOthersTableLockAndGivesUp) {
  OtherProcess other([&](OtherProcess::Channel& channel) {
    Open(theirs(), 0x42);
    Lock(theirs());
    channel.report(lastError());
    channel.wait();
    Unlock(theirs());
    Close(theirs());
  });
  ASSERT_EQ(other.next(), 0);
  openMine();
  int peeks = 0;
  // The hook counts how often messages are looked at, to show that the waiting begin does not stop
  // serving them.
  runtime::setMessagePeekHook([&] { ++peeks; });

  TableDeclaration* tables[] = {&mine()};
  {
    vellico::testing::ManualClock clock;
    // The begin retries until its 2 seconds have passed on the manual clock, then gives up with
    // 48.
    EXPECT_EQ(beginTransaction(2, tables), 48);
    EXPECT_EQ(lastError(), 48);
    EXPECT_GE(clock.milliseconds(), 2000);
  }
  EXPECT_GT(peeks, 0);
  // The hook refers to the local peeks, so it must be cleared before this test returns.
  runtime::setMessagePeekHook({});
  EXPECT_FALSE(transactionActive());
  // A begin that gave up must leave no mark or lock behind, otherwise the second begin below would
  // meet its own remains.
  EXPECT_FALSE(tableStateOf(mine())->has(StateFlag::kInTransaction));
  EXPECT_FALSE(tableStateOf(mine())->has(StateFlag::kTableLocked));

  other.signal();
  other.next();
  EXPECT_EQ(beginTransaction(2, tables), 0);
  fillPlain(*mine_, "third", 3);
  Add(mine());
  EXPECT_EQ(commitTransaction(), 0);
  EXPECT_EQ(Records(mine()), 3);
}

TEST_F(TwoProcesses, AKilledProcessLeavesItsHoldsFreeAndItsTransactionUndone) {
  const std::int32_t record = numbers_[0];
  {
    OtherProcess other([&](OtherProcess::Channel& channel) {
      Send(theirs(), "TCF=" + path("CONTROL.TCF"));
      Open(theirs(), 0x42);
      Hold(theirs());
      GetByPointer(theirs(), record);
      TableDeclaration* tables[] = {&theirs()};
      beginTransaction(1, tables);
      fillPlain(*theirs_, "never", 9);
      Add(theirs());
      // The report goes out before the exit, so this side knows that the Add succeeded inside the
      // open transaction.
      channel.report(lastError());
      ::_exit(0);  // gone without a word: no release, no commit
    });
    ASSERT_EQ(other.next(), 0);
  }
  openMine();
  // With no waiting time the hold must already be free when it is asked for.
  HoldFor(mine(), 0);
  GetByPointer(mine(), record);
  EXPECT_EQ(lastError(), 0);
  // Two records and not three: the Add that was never committed cannot be seen.
  EXPECT_EQ(Records(mine()), 2);
  fillPlain(*mine_, "mine", 4);
  Put(mine());
  EXPECT_EQ(lastError(), 0);
}

TEST_F(TwoProcesses, AnotherProcessSeesATwoFileTransactionWholeOrNotAtAll) {
  TestTable& second = plainTable("SECOND");
  TestTable& theirSecond = plainTable("SECOND");
  Create(second.table);
  Send(mine(), "TCF=" + path("CONTROL.TCF"));
  OtherProcess other([&](OtherProcess::Channel& channel) {
    for (int round = 0; round < 2; ++round) {
      channel.wait();
      Open(theirs(), 0x42);
      Open(theirSecond.table, 0x42);
      // Both counts travel in one number, the first table's times ten. A rollback gives 2 and 0,
      // so 20; a commit gives 3 and 1, so 31. A half-done transaction would show as 30 or 21.
      channel.report(Records(theirs()) * 10 + Records(theirSecond.table));
      Close(theirs());
      Close(theirSecond.table);
    }
  });
  openMine();
  Open(second.table, 0x42);
  TableDeclaration* tables[] = {&mine(), &second.table};
  // The rollback comes first, so the commit starts from the same counts. The two rounds match the
  // two in the script, which would otherwise wait for a signal.
  for (bool commit : {false, true}) {
    ASSERT_EQ(beginTransaction(1, tables), 0);
    fillPlain(*mine_, "third", 3);
    Add(mine());
    fillPlain(second, "only", 1);
    Add(second.table);
    if (commit) {
      EXPECT_EQ(commitTransaction(), 0);
    } else {
      rollbackTransaction();
    }
    other.signal();
    EXPECT_EQ(other.next(), commit ? 31 : 20);
  }
  Close(second.table);
  // This fixture does not reset the transaction settings itself, so the control file path is
  // cleared here.
  Transaction::process().init();
}

// The other process deletes the data file, or puts a copy in its place (a
// restore from a backup), while this one has it open: this one's next
// writes fail with 2 and are never acknowledged; the file at the name keeps
// what it held.
TEST_F(TwoProcesses, AFileDeletedOrReplacedByTheOtherRefusesThisOnesWritesWith2) {
  // Deletion comes first because that round rebuilds the two-record table, while the replacing
  // round leaves three records behind.
  for (const bool replace : {false, true}) {
    SCOPED_TRACE(replace ? "replaced" : "deleted");
    const std::string data = path("SHARED.VDB");
    ASSERT_TRUE(std::filesystem::exists(data));
    OtherProcess other([&](OtherProcess::Channel& channel) {
      channel.wait();
      if (replace) {
        std::filesystem::copy_file(data, path("BACKUP.VDB"));
        // The rename puts a different file under the name in one step, while this process still
        // has the old one open.
        std::filesystem::rename(path("BACKUP.VDB"), data);
      } else {
        std::filesystem::remove(data);
      }
      channel.report(0);
    });
    openMine();
    fillPlain(*mine_, "third", 3);
    // This record is written before the swap, so the copy holds it and has three records.
    Add(mine());
    ASSERT_EQ(lastError(), 0);
    other.signal();
    ASSERT_EQ(other.next(), 0);

    fillPlain(*mine_, "fourth", 4);
    Add(mine());
    EXPECT_EQ(lastError(), 2);
    // Reading still works on the file that is open; only writes are refused. It also supplies a
    // current record for the Put.
    SetFile(mine());
    Next(mine());
    ASSERT_EQ(lastError(), 0);
    fillPlain(*mine_, "changed", 9);
    Put(mine());
    EXPECT_EQ(lastError(), 2);
    Close(mine());

    Open(mine(), 0x42);
    if (!replace) {
      EXPECT_EQ(lastError(), 2);
      // Back to the state the next round starts from.
      Create(mine());
      Open(mine(), 0x42);
      for (const char* name : {"first", "second"}) {
        fillPlain(*mine_, name, 1);
        Add(mine());
      }
      Close(mine());
      continue;
    }
    ASSERT_EQ(lastError(), 0);
    // The file at the name has the three records it was copied with: "fourth" was not added, and
    // "first" was not changed.
    EXPECT_EQ(Records(mine()), 3);
    SetFile(mine());
    Next(mine());
    EXPECT_EQ(plainName(*mine_), "first");
    Close(mine());
  }
}

}  // namespace
}  // namespace vellico::store::testing
