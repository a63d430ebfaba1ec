// A data file cut short by something else while a copy has it open: the
// next commit is refused and reports it, instead of writing pages around the
// hole and saying that all went well.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "runtime/error_codes.h"
#include "store/transaction_frame.h"
#include "tests/store/table/table_fixture.h"

namespace vellico::store::testing {
namespace {

class FileCutWhileOpen : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    Create(t_->table);
    Open(t_->table, 0x42);
    for (int i = 0; i < 50; ++i) {
      fillPlain(*t_, numbered("r", 100 + i), i);
      Add(t_->table);
      ASSERT_EQ(lastError(), 0);
    }
  }

  TestTable* t_ = &plainTable("CUT", {{1}}, {0});
};

// An import's transaction: its records are in memory when the file is cut
// (the next single operation finds the cut at its header check and ends
// with the damaged file instead).
TEST_F(FileCutWhileOpen, ATransactionCommittedAfterTheFileWasCutIsRefused) {
  TableDeclaration* const tables[] = {&t_->table};
  ASSERT_EQ(beginTransaction(1, tables), 0);
  for (int i = 0; i < 20; ++i) {
    fillPlain(*t_, numbered("t", 100 + i), i);
    Add(t_->table);
    ASSERT_EQ(lastError(), 0);
  }
  ASSERT_EQ(::truncate(path("CUT.VDB").c_str(), 0), 0);
  EXPECT_EQ(commitTransaction(), ErrorCode::kInvalidDataFile);
  Close(t_->table);
  // What is left is damaged by the cut, not by this opening; the fixture's
  // check of sound files does not look at it.
  std::filesystem::remove(path("CUT.VDB"));
}

}  // namespace
}  // namespace vellico::store::testing
