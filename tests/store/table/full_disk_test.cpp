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

// Two tests run table operations over layer_, a file system that fails on demand and that scoped_
// puts in place of the real one. Each test arms a fault plan around an operation, disarms it, and
// then compares what names() reads back. The first test makes writes fail under Add, Put and
// Delete on one open table. The second restores the same file image for each fault position and
// lets one Add and its Close run into the fault. TearDown closes the table and checks the
// resulting image.
constexpr platform::FileError kIoError = static_cast<platform::FileError>(29);  // a write fault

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
  // Joins the names in the order of the first key, without separators, so records "a" and "c" give
  // "ac". The loop ends on a nonzero lastError(), so save an operation's error before calling
  // this; the record buffer and the position change too.
  std::string names() {
    std::string out;
    SetKey(t_->keyBlocks[0]);
    for (Next(t_->table); lastError() == 0; Next(t_->table)) out += plainName(*t_);
    return out;
  }

  // The order of these members matters: scoped_ refers to layer_, so it must be built after it and
  // destroyed before it.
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
         // The plan is already armed here but targets writes, so this read can still make "a" the
         // current record for Put.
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
    EXPECT_EQ(lastError(), platform::errorCodeOf(platform::FileError::kDiskFull));
    layer_.disarm();
    EXPECT_EQ(Records(t_->table), 1);
    // A half-done Add would show as "ab", a Put as "z" and a Delete as an empty string.
    EXPECT_EQ(names(), "a");
  }

  fillPlain(*t_, "c", 3);
  Add(t_->table);
  EXPECT_EQ(lastError(), 0);
  // Reopening makes the last check read the file rather than state kept by the open table.
  Close(t_->table);
  Open(t_->table, 0x42);
  EXPECT_EQ(Records(t_->table), 2);
  EXPECT_EQ(names(), "ac");
}

// A disk that fails at any write or flush of an Add and of the Close after
// it, once or from then on (only writes, only flushes, or both), with a full
// disk or an I/O error. Once the disk works again (space freed, the process
// gone) the next openers find the old records or the new ones, never less;
// an Add that reported success is there.
TEST_F(FullDisk, AnAddAndItsCloseFailingAtAnyStepLeaveTheOldOrTheNewRecords) {
  using vellico::testing::FaultTarget;
  const std::string file = path("DISK.VDB");
  Create(t_->table);
  Open(t_->table, 0x42);
  std::string old;
  // Numbers from 100 to 159 all have three digits, so key order equals the order of adding and old
  // can be built by appending.
  for (int i = 0; i < 60; ++i) {
    fillPlain(*t_, numbered("r", 100 + i), i);
    Add(t_->table);
    old += numbered("r", 100 + i);
  }
  Close(t_->table);
  ASSERT_EQ(lastError(), 0);
  const vellico::testing::Bytes oldImage = layer_.content(file);
  const std::string added = old + "s";  // "s" sorts after every "r..."

  // Needs the table closed, since it replaces the file. Open comes before arm, so its own steps
  // are neither counted nor failed. The error of Add is saved before Close can overwrite it.
  const auto addAndClose = [&](const FaultPlan& plan) {
    layer_.setFile(file, oldImage);
    Open(t_->table, 0x42);
    EXPECT_EQ(lastError(), 0);
    fillPlain(*t_, "s", 1);
    layer_.arm(plan);
    Add(t_->table);
    const int result = lastError();
    Close(t_->table);
    layer_.disarm();
    return result;
  };
  // A run without a fault counts the targeted steps, which gives the range of positions to fail.
  const auto counted = [&](FaultTarget target) {
    addAndClose(FaultPlan{FaultKind::kNone, target});
    return layer_.countedSinceArm();
  };

  struct Shape {
    FaultKind kind;
    FaultTarget target;
    platform::FileError error;
  };
  const Shape shapes[] = {
      {FaultKind::kFailAlways, FaultTarget::kWritesAndFlushes, platform::FileError::kDiskFull},
      {FaultKind::kFailAlways, FaultTarget::kFlushes, platform::FileError::kDiskFull},
      {FaultKind::kFailAlways, FaultTarget::kWrites, kIoError},
      {FaultKind::kFailOnce, FaultTarget::kWritesAndFlushes, kIoError},
      {FaultKind::kFailOnce, FaultTarget::kFlushes, platform::FileError::kDiskFull},
  };
  for (const Shape& shape : shapes) {
    const std::uint64_t total = counted(shape.target);
    // With a count of zero the loop below would pass without testing anything.
    ASSERT_GT(total, 3u);
    for (std::uint64_t at = 1; at <= total; ++at) {
      SCOPED_TRACE("fault " + std::to_string(at) + " of " + std::to_string(total) + ", kind " +
                   std::to_string(static_cast<int>(shape.kind)) + ", target " +
                   std::to_string(static_cast<int>(shape.target)) + ", error " +
                   std::to_string(platform::errorCodeOf(shape.error)));
      const int result = addAndClose(FaultPlan{shape.kind, shape.target, at, shape.error});
      // A result of 0 is allowed, as the fault may strike only in the Close.
      if (result != 0) {
        EXPECT_EQ(result, platform::errorCodeOf(shape.error));
      }

      // The reader comes first, to see the file as the failure left it and before a writer has
      // opened it.
      Open(t_->table, 0x40);
      ASSERT_EQ(lastError(), 0) << "reader open";
      const std::string seenByReader = names();
      Close(t_->table);
      Open(t_->table, 0x42);
      ASSERT_EQ(lastError(), 0) << "writer open";
      const std::string seen = names();
      Close(t_->table);
      EXPECT_EQ(seen, seenByReader);
      if (result == 0) {
        EXPECT_EQ(seen, added);
      } else {
        EXPECT_TRUE(seen == old || seen == added) << seen;
      }
      const IntegrityReport report = checkIntegrityOfImage(layer_.content(file));
      EXPECT_TRUE(report.ok()) << report.describe();
      EXPECT_FALSE(report.logPending);
      if (::testing::Test::HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace vellico::store::testing
