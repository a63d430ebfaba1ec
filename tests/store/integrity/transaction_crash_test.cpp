// Crashes, power losses and write failures at every write and every flush of
// a two-file transaction, and the decisions about its control file: both
// files must always come out on the same side of the commit point.
#include <gtest/gtest.h>

#include "store/file/commit_log.h"
#include "store/file/transaction.h"
#include "store/integrity/integrity_check.h"
#include "tests/platform/manual_clock.h"
#include "tests/store/integrity/crash_support.h"

namespace vellico::testing {
namespace {

// --- two files --------------------------------------------------------------

class TwoFileTransaction {
 public:
  // `changeData` makes the data file's new content from its old.
  explicit TwoFileTransaction(Content (*changeData)(const Content&) = changedContent)
      : dataBefore_(initialContent(2)),
        dataAfter_(changeData(dataBefore_)),
        otherBefore_(initialContent(3)),
        otherAfter_(changedContent(otherBefore_)) {
    FaultFileSystem setup;
    ScopedFileSystem installed(setup);
    createFile(kData, dataBefore_);
    createFile(kOther, otherBefore_);
    dataImage_ = setup.content(kData);
    otherImage_ = setup.content(kOther);
  }

  int run(FaultFileSystem& fs, const FaultPlan& plan) {
    fs.setFile(kData, dataImage_);
    fs.setFile(kOther, otherImage_);
    store::Transaction transaction;
    transaction.setControlFileName(kControl);
    auto data = openStore(kData, kSharedMode);
    auto other = openStore(kOther, kSharedMode);
    EXPECT_TRUE(data && other);
    if (!data || !other) return -1;
    for (StoreFile* file : {data.get(), other.get()}) {
      file->beginWriting();
      transaction.addFile(*file);
    }
    applyChanges(*data, dataBefore_, dataAfter_);
    applyChanges(*other, otherBefore_, otherAfter_);
    fs.arm(plan);
    const int result = transaction.commit();
    counted_ = fs.countedSinceArm();
    fs.disarm();
    data->close();
    other->close();
    return result;
  }

  std::uint64_t countedOperations() {
    FaultFileSystem fs;
    ScopedFileSystem installed(fs);
    EXPECT_EQ(run(fs, {}), 0);
    return counted_;
  }

  // The number of the flush that commits the transaction: the control
  // file's first flush after its pending header write that follows the data
  // files' first phases (the id's removal).
  std::uint64_t commitPointFlush() {
    FaultFileSystem fs;
    ScopedFileSystem installed(fs);
    run(fs, {});
    bool dataWritten = false;
    bool controlHeaderWritten = false;
    for (std::size_t i = 0; i < fs.journal().size(); ++i) {
      const auto& op = fs.journal()[i];
      if (op.isWrite && op.path != kControl) dataWritten = true;
      if (dataWritten && op.isWrite && op.path == kControl && op.offset == 0) {
        controlHeaderWritten = true;
      }
      if (controlHeaderWritten && !op.isWrite && op.path == kControl) return i + 1;
    }
    return 0;
  }

  // Both files on the same side of the commit point.
  void expectAtomic(FaultFileSystem& fs) {
    const Outcome data = inspect(fs, kData, dataBefore_, dataAfter_);
    const Outcome other = inspect(fs, kOther, otherBefore_, otherAfter_);
    EXPECT_NE(data, Outcome::kMixed);
    EXPECT_EQ(data, other) << "one file committed without the other";
    lastOutcome_ = data;
  }

  Outcome lastOutcome() const { return lastOutcome_; }
  const Content& dataAfter() const { return dataAfter_; }
  const Content& otherAfter() const { return otherAfter_; }

 private:
  Content dataBefore_, dataAfter_, otherBefore_, otherAfter_;
  Bytes dataImage_, otherImage_;
  std::uint64_t counted_ = 0;
  Outcome lastOutcome_ = Outcome::kMixed;
};

TEST(StoreCrash, TwoFileTransactionStoppedAtEveryWriteAndFlush) {
  TwoFileTransaction transaction;
  const std::uint64_t total = transaction.countedOperations();
  ASSERT_GT(total, 12u);
  int sawOld = 0;
  int sawNew = 0;
  forEveryStopAndFate(
      total, 5000, [&](FaultFileSystem& fs, const FaultPlan& plan) { transaction.run(fs, plan); },
      [&](FaultFileSystem& fs) {
        transaction.expectAtomic(fs);
        sawOld += transaction.lastOutcome() == Outcome::kOld;
        sawNew += transaction.lastOutcome() == Outcome::kNew;
      });
  if (::testing::Test::HasFailure()) return;
  EXPECT_GT(sawOld, 0);
  EXPECT_GT(sawNew, 0);
}

TEST(StoreCrash, TwoFileTransactionWriteFailuresKeepBothFilesOld) {
  TwoFileTransaction transaction;
  const std::uint64_t total = transaction.countedOperations();
  const std::uint64_t commitPoint = transaction.commitPointFlush();
  ASSERT_GT(commitPoint, 0u);
  for (const FaultKind kind : {FaultKind::kFailOnce, FaultKind::kFailAlways}) {
    for (std::uint64_t at = 1; at <= total; ++at) {
      // Under sanitizers the two kinds take turns, so every stop still fails once.
      if (kFewFates && (at % 2 == 0) != (kind == FaultKind::kFailAlways)) continue;
      SCOPED_TRACE("failure at " + std::to_string(at) + " of " + std::to_string(total));
      FaultFileSystem fs;
      ScopedFileSystem installed(fs);
      const int result = transaction.run(fs, {kind, FaultTarget::kWritesAndFlushes, at, kIoError});
      transaction.expectAtomic(fs);
      // As with one file: a disk that fails for good at the flush of the
      // control file's pending header can no longer take that header back.
      // After the commit point a disk that fails for good keeps the files
      // from finishing their logs: reported, and finished by the next opening.
      const bool pendingHeaderStuck = kind == FaultKind::kFailAlways && at == commitPoint;
      const bool committed = pendingHeaderStuck || at > commitPoint;
      if (result != 0) {
        EXPECT_EQ(transaction.lastOutcome(), committed ? Outcome::kNew : Outcome::kOld);
      }
      if (::testing::Test::HasFailure()) return;
    }
  }
}

// Runs the transaction on `fs` until stop `at`, then brings the power back
// with every pending write on the disk.
void crashAndRestart(TwoFileTransaction& transaction, FaultFileSystem& fs, std::uint64_t at) {
  transaction.run(fs, {FaultKind::kCrash, FaultTarget::kWritesAndFlushes, at});
  fs.restart([](std::size_t, const PendingWrite&) { return WriteFate::kApplied; });
}

// The first stop after both files' first phases, before the control file is
// touched again: the logs belong to a transaction that is still open.
std::uint64_t stopWithBothLogsPending(TwoFileTransaction& transaction) {
  const std::uint64_t total = transaction.countedOperations();
  for (std::uint64_t at = 1; at <= total; ++at) {
    FaultFileSystem fs;
    ScopedFileSystem installed(fs);
    crashAndRestart(transaction, fs, at);
    const bool dataPending = store::checkIntegrityOfImage(fs.content(kData)).logPending;
    const bool otherPending = store::checkIntegrityOfImage(fs.content(kOther)).logPending;
    if (dataPending && otherPending) return at;
  }
  return 0;
}

TEST(StoreCrash, MissingControlFileCountsTheTransactionAsCommitted) {
  TwoFileTransaction transaction;
  const std::uint64_t at = stopWithBothLogsPending(transaction);
  ASSERT_GT(at, 0u);
  FaultFileSystem fs;
  ScopedFileSystem installed(fs);
  crashAndRestart(transaction, fs, at);
  ASSERT_TRUE(fs.exists(kControl));
  ASSERT_EQ(fs.remove(kControl), platform::FileError::kNone);
  transaction.expectAtomic(fs);
  EXPECT_EQ(transaction.lastOutcome(), Outcome::kNew);
}

// Long runs of records go, so the blocks in memory shrink before the commit;
// an abandoned log must still bring back the old blocks with the old pages.
TEST(StoreCrash, AbandonedTransactionThatRemovedMostRecordsKeepsTheOldState) {
  TwoFileTransaction transaction(mostRecordsRemoved);
  const std::uint64_t at = stopWithBothLogsPending(transaction);
  ASSERT_GT(at, 0u);
  FaultFileSystem fs;
  ScopedFileSystem installed(fs);
  crashAndRestart(transaction, fs, at);
  ASSERT_TRUE(fs.exists(kControl));
  transaction.expectAtomic(fs);
  EXPECT_EQ(transaction.lastOutcome(), Outcome::kOld);
}

TEST(StoreCrash, HeldControlFileIsWaitedForThenTheCheckFailsWithoutGuessing) {
  TwoFileTransaction transaction;
  const std::uint64_t at = stopWithBothLogsPending(transaction);
  ASSERT_GT(at, 0u);
  FaultFileSystem fs;
  ScopedFileSystem installed(fs);
  crashAndRestart(transaction, fs, at);
  const Bytes dataDisk = fs.content(kData);

  // Another opener holds the control file for itself, as a commit does.
  platform::FileError error = platform::FileError::kNone;
  auto holder =
      fs.open(kControl, platform::OpenMode::kReadWrite | platform::OpenMode::kDenyAll, &error);
  ASSERT_NE(holder, nullptr);
  {
    ManualClock clock;
    StoreFile blocked;
    EXPECT_EQ(blocked.open(kData, kSharedReadMode), 5);
    EXPECT_FALSE(blocked.isOpen());
    EXPECT_GE(clock.milliseconds(), store::CommitLog::controlFileWait().count());
  }
  EXPECT_EQ(fs.content(kData), dataDisk) << "nothing decided, nothing written";

  // Once it is free, the open finds the id still there: the logs are abandoned.
  holder.reset();
  transaction.expectAtomic(fs);
  EXPECT_EQ(transaction.lastOutcome(), Outcome::kOld);
}

}  // namespace
}  // namespace vellico::testing
