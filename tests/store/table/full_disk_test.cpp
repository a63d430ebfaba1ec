// A disk that fills up under the table operations: the failed operation
// reports the disk's error and loses nothing that was committed before.
#include <gtest/gtest.h>

#include "store/integrity/integrity_check.h"
#include "tests/store/integrity/fault_file_system.h"
#include "tests/store/table/table_fixture.h"

namespace vellico::store::testing {
namespace {

using vellico::testing::FaultFileSystem;
using vellico::testing::FaultKind;
using vellico::testing::FaultPlan;
using vellico::testing::ScopedFileSystem;

class FullDisk : public TableTest {
 protected:
  void TearDown() override {
    if (tableStateOf(t_->table) != nullptr && tableStateOf(t_->table)->has(StateFlag::kIsOpen)) {
      Close(t_->table);
    }
    layer_.disarm();
    const IntegrityReport report = checkIntegrityOfImage(layer_.durableContent(path("DISK.VDB")));
    EXPECT_TRUE(report.ok()) << report.describe();
    TableTest::TearDown();
  }
  std::string names() {
    std::string out;
    SetKey(t_->keyBlocks[0]);
    for (Next(t_->table); lastError() == 0; Next(t_->table)) out += plainName(*t_);
    return out;
  }

  FaultFileSystem layer_;
  ScopedFileSystem scoped_{layer_};
  TestTable* t_ = &plainTable("DISK", {{1}}, {0});
};

TEST_F(FullDisk, AFailedCommitReportsTheErrorAndKeepsTheCommittedRecords) {
  Create(t_->table);
  Open(t_->table, 0x42);
  fillPlain(*t_, "a", 1);
  Add(t_->table);
  ASSERT_EQ(lastError(), 0);

  struct Case {
    const char* what;
    void (*operation)(TestTable&);
  };
  const Case cases[] = {
      {"Add",
       [](TestTable& t) {
         fillPlain(t, "b", 2);
         Add(t.table);
       }},
      {"Put",
       [](TestTable& t) {
         fillPlain(t, "a", 0);
         GetByKey(t.table, t.keyBlocks[0]);
         fillPlain(t, "z", 9);
         Put(t.table);
       }},
      {"Delete",
       [](TestTable& t) {
         fillPlain(t, "a", 0);
         GetByKey(t.table, t.keyBlocks[0]);
         Delete(t.table);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    layer_.arm(FaultPlan{FaultKind::kFailAlways, vellico::testing::FaultTarget::kWrites, 1,
                         platform::FileError::kDiskFull});
    c.operation(*t_);
    EXPECT_EQ(lastError(), platform::FileError::kDiskFull);
    layer_.disarm();
    EXPECT_EQ(Records(t_->table), 1);
    EXPECT_EQ(names(), "a");
  }

  fillPlain(*t_, "c", 3);
  Add(t_->table);
  EXPECT_EQ(lastError(), 0);
  Close(t_->table);
  Open(t_->table, 0x42);
  EXPECT_EQ(Records(t_->table), 2);
  EXPECT_EQ(names(), "ac");
}

}  // namespace
}  // namespace vellico::store::testing
