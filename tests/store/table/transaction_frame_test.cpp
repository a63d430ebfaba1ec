/*
 * Runs transactions over tables in separate files and checks that the files change together or not
 * at all. beginTransaction locks and marks the listed tables, Add then works inside it, and
 * commitTransaction or rollbackTransaction ends it and frees them. A commit that changed two files
 * uses the control file named through Send and leaves a marker record in each; with one changed
 * file neither is needed. Failed commits must end like a rollback.
 */
#include "store/transaction_frame.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "runtime/error_state.h"
#include "store/file/store_file.h"
#include "store/file/transaction.h"
#include "tests/store/file/store_test_support.h"
#include "tests/store/table/table_fixture.h"

namespace vellico::store::testing {
namespace {

class TransactionFrame : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    a_ = &plainTable("FIRST");
    b_ = &plainTable("SECOND");
    for (TestTable* t : {a_, b_}) {
      Create(t->table);
      Open(t->table, 0x42);
      ASSERT_EQ(lastError(), 0);
    }
    // The path is sent through one table but serves commits that cover both.
    Send(a_->table, "TCF=" + path("CONTROL.TCF"));
  }
  void TearDown() override {
    // A test that stopped at a failed assertion can leave its transaction running, so it is undone
    // while the tables still exist. The init() at the end keeps the control file setting from
    // reaching the next test.
    if (transactionActive()) rollbackTransaction();
    TableTest::TearDown();
    Transaction::process().init();
  }

  void addTo(TestTable& t, const std::string& name) {
    fillPlain(t, name, 1);
    Add(t.table);
    EXPECT_EQ(lastError(), 0);
  }
  // The marker is the record whose key is the single byte 0xFF. The answer is also false when the
  // file cannot be opened, and callers close their table first.
  bool markerIn(const std::string& file) {
    StoreFile f;
    if (f.open(path(file), 0x40) != 0) return false;
    const bool found = BTree(f).find(std::vector<std::uint8_t>{0xFF}) != nullptr;
    f.close();
    return found;
  }

  TestTable* a_ = nullptr;
  TestTable* b_ = nullptr;
  TableDeclaration* both_[2] = {nullptr, nullptr};
  // The span points into a member array, so it stays valid after the return.
  std::span<TableDeclaration* const> both() {
    both_[0] = &a_->table;
    both_[1] = &b_->table;
    return both_;
  }
};

TEST_F(TransactionFrame, TwoFilesAreRolledBackTogether) {
  ASSERT_EQ(beginTransaction(1, both()), 0);
  EXPECT_TRUE(tableStateOf(a_->table)->has(StateFlag::kInTransaction));
  addTo(*a_, "a");
  addTo(*b_, "b");
  rollbackTransaction();
  EXPECT_FALSE(transactionActive());
  EXPECT_EQ(Records(a_->table), 0);
  EXPECT_EQ(Records(b_->table), 0);
  EXPECT_FALSE(tableStateOf(b_->table)->has(StateFlag::kTableLocked));
}

TEST_F(TransactionFrame, TwoFilesAreCommittedTogetherWithTheirMarkers) {
  ASSERT_EQ(beginTransaction(1, both()), 0);
  addTo(*a_, "a");
  addTo(*b_, "b");
  EXPECT_EQ(commitTransaction(), 0);
  EXPECT_EQ(lastError(), 0);
  // Both tables are closed so that markerIn reads the files through an opening of its own.
  Close(a_->table);
  Close(b_->table);
  EXPECT_TRUE(markerIn("FIRST.VDB"));
  EXPECT_TRUE(markerIn("SECOND.VDB"));
  Open(a_->table, 0x42);
  Open(b_->table, 0x42);
  EXPECT_EQ(Records(a_->table), 1);
  EXPECT_EQ(Records(b_->table), 1);
}

// Both tables take part but only the first is changed: the number of changed files decides, not
// the number of tables listed.
TEST_F(TransactionFrame, OneChangedFileIsAPlainCommitWithoutMarker) {
  ASSERT_EQ(beginTransaction(1, both()), 0);
  addTo(*a_, "a");
  EXPECT_EQ(commitTransaction(), 0);
  Close(a_->table);
  EXPECT_FALSE(markerIn("FIRST.VDB"));
  EXPECT_FALSE(std::filesystem::exists(path("CONTROL.TCF")));
}

TEST_F(TransactionFrame, ASecondBeginIsRefusedAndTheFirstGoesOn) {
  ASSERT_EQ(beginTransaction(1, both()), 0);
  // The refusal is both returned and posted, and it must not disturb the running transaction,
  // whose Add and commit still work below.
  EXPECT_EQ(beginTransaction(1, both()), 56);
  EXPECT_EQ(lastError(), 56);
  EXPECT_TRUE(transactionActive());
  addTo(*a_, "a");
  EXPECT_EQ(commitTransaction(), 0);
  EXPECT_EQ(Records(a_->table), 1);
}

TEST_F(TransactionFrame, TablesNeverUsedAreLeftOut) {
  TestTable& unused = plainTable("UNUSED");
  TableDeclaration* tables[] = {&unused.table, &a_->table};
  // A table never opened has no state. It is skipped without an error, and no state is made for
  // it.
  ASSERT_EQ(beginTransaction(1, tables), 0);
  EXPECT_EQ(tableStateOf(unused.table), nullptr);
  addTo(*a_, "a");
  EXPECT_EQ(commitTransaction(), 0);
}

// The error of a damaged control file names it, not the tables' files.
TEST_F(TransactionFrame, ADamagedControlFileIsNamedInTheError) {
  writeBytes(path("CONTROL.TCF"), Bytes(1024, 0x5A));
  // The begin still succeeds; the damage is met only by the commit, which then keeps neither
  // record.
  ASSERT_EQ(beginTransaction(1, both()), 0);
  addTo(*a_, "a");
  addTo(*b_, "b");
  EXPECT_NE(commitTransaction(), 0);
  EXPECT_EQ(runtime::errorState().driverMessage(), "damaged control file: " + path("CONTROL.TCF"));
  EXPECT_EQ(runtime::errorState().driverCode(), "36");
  for (TestTable* t : {a_, b_}) EXPECT_EQ(Records(t->table), 0);
  std::filesystem::remove(path("CONTROL.TCF"));
}

TEST_F(TransactionFrame, AFailedCommitKeepsNothingAndFreesTheTables) {
  // The control file cannot be created: the two-file commit fails.
  Send(a_->table, "TCF=" + path("missing/CONTROL.TCF"));
  ASSERT_EQ(beginTransaction(1, both()), 0);
  addTo(*a_, "a");
  addTo(*b_, "b");
  EXPECT_NE(commitTransaction(), 0);
  EXPECT_NE(lastError(), 0);
  // After the failure nothing is left to roll back: records, marks and locks are gone, and Close
  // works normally.
  EXPECT_FALSE(transactionActive());
  for (TestTable* t : {a_, b_}) {
    EXPECT_EQ(Records(t->table), 0);
    EXPECT_FALSE(tableStateOf(t->table)->has(StateFlag::kInTransaction));
    EXPECT_FALSE(tableStateOf(t->table)->has(StateFlag::kTableLocked));
  }
  Close(a_->table);
  EXPECT_EQ(lastError(), 0);
}

}  // namespace
}  // namespace vellico::store::testing

namespace vellico::store::testing {
namespace {

TEST_F(TransactionFrame, ATableBesideATransactionDoesNotCommitItsFile) {
  TestTable& inside = plainTable("BESIDE\\!IN");
  TestTable& beside = plainTable("BESIDE\\!OUT");
  Create(inside.table);
  Create(beside.table);
  Open(inside.table, 0x42);
  TableDeclaration* tables[] = {&inside.table};
  ASSERT_EQ(beginTransaction(1, tables), 0);
  addTo(inside, "pending");
  Open(beside.table, 0x42);  // the same file, outside the transaction
  EXPECT_EQ(Records(beside.table), 0);
  // Opening and closing a second table of the same file must not write the pending record. If it
  // did, the record would outlast the rollback and the last count would be 1.
  Close(beside.table);
  rollbackTransaction();
  EXPECT_EQ(Records(inside.table), 0);
}

}  // namespace
}  // namespace vellico::store::testing
