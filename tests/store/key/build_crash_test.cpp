// A build stopped by a crash or a power loss at any point: the file keeps
// every record and passes the whole-file check, what the checkpoints
// committed stays, and the next build completes the keys.
#include <gtest/gtest.h>

#include "store/integrity/integrity_check.h"
#include "tests/store/entry/descriptor_builder.h"
#include "tests/store/integrity/fault_file_system.h"
#include "tests/store/key/key_fixture.h"

namespace vellico::store::testing {
namespace {

using vellico::testing::FaultFileSystem;
using vellico::testing::FaultKind;
using vellico::testing::FaultPlan;
using vellico::testing::FaultTarget;
using vellico::testing::PendingWrite;
using vellico::testing::ScopedFileSystem;
using vellico::testing::WriteFate;

// 600 records with a 2000-byte key: two batches, several checkpoints.
constexpr int kRecords = 600;

class BuildCrash : public KeyTest {
 protected:
  TestTable& bigTable() {
    DescriptorBuilder b;
    b.text(0, "BIG", 2000).plain(2000, "NUM", FieldType::kSigned32);
    return declare("BIG", b.done(), 2004, {{1}, {-2}}, {KeyAttribute::kDuplicates, 0});
  }
  static void fill(TestTable& t, int i) {
    std::string text = "record " + std::to_string(i % 37);
    text.resize(2000, static_cast<char>('a' + i % 26));
    std::copy(text.begin(), text.end(), t.record.begin());
    std::memcpy(t.record.data() + 2000, &i, 4);
  }
};

TEST_F(BuildCrash, AStoppedBuildLosesNothingAndTheNextOneCompletes) {
  FaultFileSystem fs;
  ScopedFileSystem installed(fs);
  TestTable& t = bigTable();
  const std::string file = path("BIG.VDB");
  Create(t.table);
  Open(t.table, 0x12);
  ASSERT_EQ(lastError(), 0);
  Stream(t.table);
  for (int i = 0; i < kRecords; ++i) {
    fill(t, i);
    Append(t.table);
    ASSERT_EQ(lastError(), 0);
  }
  Flush(t.table);
  Close(t.table);
  ASSERT_EQ(lastError(), 0);
  const Bytes appended = fs.content(file);

  // Runs a build on the appended file with `plan` armed; returns the
  // number of writes and flushes it made.
  auto build = [&](const FaultPlan& plan) {
    fs.setFile(file, appended);
    Open(t.table, 0x12);
    EXPECT_EQ(lastError(), 0);
    fs.arm(plan);
    Build(t.table);
    const std::uint64_t counted = fs.countedSinceArm();
    fs.disarm();
    Close(t.table);
    return counted;
  };
  const std::uint64_t total = build({FaultKind::kNone});
  ASSERT_GT(total, 20u);

  const std::vector<std::pair<const char*, FaultFileSystem::Fate>> fates = {
      {"pending writes lost", {}},
      {"pending writes applied",
       [](std::size_t, const PendingWrite&) { return WriteFate::kApplied; }},
      {"every other write torn",
       [](std::size_t i, const PendingWrite&) {
         return i % 2 ? WriteFate::kTorn : WriteFate::kApplied;
       }},
  };
  for (std::uint64_t at : {std::uint64_t{1}, total / 5, total / 2, total * 4 / 5, total - 1}) {
    for (const auto& [what, fate] : fates) {
      SCOPED_TRACE(std::string(what) + ", crash at " + std::to_string(at) + " of " +
                   std::to_string(total));
      build({FaultKind::kCrash, FaultTarget::kWritesAndFlushes, at});
      fs.restart(fate);
      // A log may be pending: the next writer's opening finishes or drops it.
      IntegrityOptions throughLog;
      throughLog.allowPendingLog = true;
      const IntegrityReport afterCrash = checkIntegrityOfImage(fs.content(file), throughLog);
      EXPECT_TRUE(afterCrash.ok()) << afterCrash.describe();

      Open(t.table, 0x12);
      ASSERT_EQ(lastError(), 0);
      EXPECT_EQ(Records(t.table), kRecords);
      // The first key ends with a commit of its own: a crash late in the
      // second key's build finds it complete.
      if (at >= total * 4 / 5) {
        EXPECT_EQ(KeyRecords(key(t, 0)), kRecords);
        EXPECT_EQ(countOf(t, 0).firstUnindexed, 0u);
      }
      Build(t.table);
      EXPECT_EQ(lastError(), 0);
      EXPECT_EQ(KeyRecords(key(t, 0)), kRecords);
      EXPECT_EQ(KeyRecords(key(t, 1)), kRecords);
      EXPECT_EQ(entriesOf(t, 0).size(), static_cast<std::size_t>(kRecords));
      EXPECT_EQ(entriesOf(t, 1).size(), static_cast<std::size_t>(kRecords));
      Close(t.table);
      const IntegrityReport rebuilt = checkIntegrityOfImage(fs.content(file));
      EXPECT_TRUE(rebuilt.ok()) << rebuilt.describe();
    }
  }
}

TEST_F(BuildCrash, AFullDiskFailsTheBuildAndAgainLaterItCompletes) {
  FaultFileSystem fs;
  ScopedFileSystem installed(fs);
  TestTable& t = bigTable();
  const std::string file = path("BIG.VDB");
  Create(t.table);
  Open(t.table, 0x12);
  Stream(t.table);
  for (int i = 0; i < kRecords; ++i) {
    fill(t, i);
    Append(t.table);
  }
  Flush(t.table);
  ASSERT_EQ(lastError(), 0);
  fs.arm({FaultKind::kFailAlways, FaultTarget::kWrites, 10});
  Build(t.table);
  EXPECT_EQ(lastError(), 112) << "the disk's error, not success";
  fs.disarm();
  Close(t.table);
  fs.restart();
  EXPECT_TRUE(checkIntegrityOfImage(fs.content(file)).ok());
  Open(t.table, 0x12);
  ASSERT_EQ(lastError(), 0);
  EXPECT_EQ(Records(t.table), kRecords);
  Build(t.table);
  EXPECT_EQ(lastError(), 0);
  EXPECT_EQ(KeyRecords(key(t, 1)), kRecords);
  Close(t.table);
  EXPECT_TRUE(checkIntegrityOfImage(fs.content(file)).ok());
}

}  // namespace
}  // namespace vellico::store::testing
