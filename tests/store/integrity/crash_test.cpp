// Crashes, power losses and write failures at every write and every flush of
// a single-file commit. After each, the next opening must show exactly the
// old state or exactly the new one, a reader must see it without changing a
// byte, and after a writer's opening the log is closed and the whole file
// passes the invariant check.
#include <gtest/gtest.h>

#include <span>

#include "runtime/error_codes.h"
#include "store/file/file_header.h"
#include "store/file/store_file.h"
#include "store/integrity/integrity_check.h"
#include "tests/store/integrity/crash_support.h"

namespace vellico::testing {
namespace {

// --- one file ---------------------------------------------------------------

// With `afterEarlierCommit` the opening commits a small change first, so the
// commit under test is not the first of its opening (the in-memory header
// then still carries the earlier commit's log bounds).
// With `fromNewFile` the commit under test is the first one of a file of
// zero bytes. `change` makes the new content from the old. With
// `cutAtDataEnd` the old file ends at its data end, as table Close leaves
// it, so the commit under test has to grow it and pads it ahead of its log.
class SingleFileCommit {
 public:
  explicit SingleFileCommit(bool afterEarlierCommit = false, bool fromNewFile = false,
                            Content (*change)(const Content&) = changedContent,
                            int records = kRecords, bool cutAtDataEnd = false)
      : before_(fromNewFile ? Content{} : initialContent(1, records)),
        after_(change(initialContent(1, records))),
        warm_(afterEarlierCommit) {
    FaultFileSystem setup;
    ScopedFileSystem installed(setup);
    if (!fromNewFile) createFile(kData, before_);
    oldImage_ = setup.content(kData);
    if (cutAtDataEnd) oldImage_.resize(store::FileHeader::decode(oldImage_.data()).dataEnd());
    if (warm_) {
      before_[kWarmKey] = bytes("warm");
      after_[kWarmKey] = bytes("warm");
    }
  }

  // Runs the commit on a fresh disk holding the old state, with `plan` armed
  // just before it. Returns the commit's result.
  int run(FaultFileSystem& fs, const FaultPlan& plan) {
    fs.setFile(kData, oldImage_);
    auto file = openStore(kData, kSharedMode);
    EXPECT_NE(file, nullptr);
    if (!file) return -1;
    file->beginWriting();
    if (warm_) {
      put(*file, kWarmKey, bytes("warm"));
      EXPECT_EQ(file->endOperation(), 0);
    }
    applyChanges(*file, before_, after_);
    fs.arm(plan);
    const int result = file->endOperation();
    counted_ = fs.countedSinceArm();
    fs.disarm();
    file->close();
    return result;
  }

  std::uint64_t countedOperations(FaultTarget target) {
    FaultFileSystem fs;
    ScopedFileSystem installed(fs);
    EXPECT_EQ(run(fs, {FaultKind::kNone, target}), 0);
    return counted_;
  }

  // The number of the flush that makes the pending header durable: the
  // first flush after the first header write.
  std::uint64_t commitPointFlush() {
    FaultFileSystem fs;
    ScopedFileSystem installed(fs);
    run(fs, {});
    bool headerWritten = false;
    for (std::size_t i = 0; i < fs.journal().size(); ++i) {
      const auto& op = fs.journal()[i];
      if (op.isWrite && op.offset == 0) headerWritten = true;
      if (!op.isWrite && headerWritten) return i + 1;
    }
    return 0;
  }

  const Content& before() const { return before_; }
  std::uint64_t oldSize() const { return oldImage_.size(); }
  const Content& after() const { return after_; }

 private:
  inline static const Bytes kWarmKey = bytes("warm-up");
  Content before_;
  Content after_;
  bool warm_;
  Bytes oldImage_;
  std::uint64_t counted_ = 0;
};

TEST(StoreCrash, SingleFileCommitFlushesFourTimes) {
  SingleFileCommit commit;
  EXPECT_EQ(commit.countedOperations(FaultTarget::kFlushes), 4u);
}

void expectOldOrNewAfterEveryStop(SingleFileCommit& commit) {
  const std::uint64_t total = commit.countedOperations(FaultTarget::kWritesAndFlushes);
  ASSERT_GT(total, 6u);
  int sawOld = 0;
  int sawNew = 0;
  forEveryStopAndFate(
      total, 0, [&](FaultFileSystem& fs, const FaultPlan& plan) { commit.run(fs, plan); },
      [&](FaultFileSystem& fs) {
        const std::size_t size = fs.content(kData).size();
        if (commit.before().empty() && size > 0 && size < store::kHeaderSize) {
          // The new file's first header write was torn: the file is refused as
          // invalid, and it held nothing to lose.
          int error = 0;
          readContent(kData, &error);
          EXPECT_EQ(error, ErrorCode::kInvalidDataFile);
          return;
        }
        const Outcome outcome = inspect(fs, kData, commit.before(), commit.after());
        sawOld += outcome == Outcome::kOld;
        sawNew += outcome == Outcome::kNew;
      });
  if (::testing::Test::HasFailure()) return;
  // Both sides of the commit point were reached.
  EXPECT_GT(sawOld, 0);
  EXPECT_GT(sawNew, 0);
}

TEST(StoreCrash, SingleFileCommitStoppedAtEveryWriteAndFlush) {
  SingleFileCommit commit;
  expectOldOrNewAfterEveryStop(commit);
}

TEST(StoreCrash, LaterCommitOfTheSameOpeningStoppedAtEveryWriteAndFlush) {
  SingleFileCommit commit(true);
  expectOldOrNewAfterEveryStop(commit);
}

// Removals free slots before the commit and shrink the in-memory blocks; the
// log must still go beyond every page the old state uses until the commit
// point, or a crash there leaves a tree that no longer decodes.
TEST(StoreCrash, CommitRemovingMostRecordsStoppedAtEveryWriteAndFlush) {
  SingleFileCommit commit(false, false, mostRecordsRemoved, 200);
  expectOldOrNewAfterEveryStop(commit);
}

// A crash in the very first commit must not leave a file that no longer
// opens: it is still the empty file, or it holds the whole commit.
TEST(StoreCrash, FirstCommitOfANewFileStoppedAtEveryWriteAndFlush) {
  SingleFileCommit commit(false, true);
  expectOldOrNewAfterEveryStop(commit);
}

// What the check of a file (vstore check) says right after such a stop,
// before any opening has mended it: a whole header it finds sound, the empty
// one the commit puts down first included.
TEST(StoreCrash, FirstCommitStoppedAnywhereLeavesAFileTheCheckFindsSound) {
  SingleFileCommit commit(false, true);
  const std::uint64_t total = commit.countedOperations(FaultTarget::kWritesAndFlushes);
  store::IntegrityOptions options;
  options.allowPendingLog = true;
  int emptyHeaders = 0;
  forEveryStopAndFate(
      total, 7, [&](FaultFileSystem& fs, const FaultPlan& plan) { commit.run(fs, plan); },
      [&](FaultFileSystem& fs) {
        const Bytes disk = fs.content(kData);
        if (disk.size() < store::kHeaderSize) return;  // refused as invalid: nothing to lose
        const store::IntegrityReport report = store::checkIntegrityOfImage(disk, options);
        EXPECT_TRUE(report.ok()) << report.describe();
        emptyHeaders += store::FileHeader::decode(disk.data()).changeCount == 0;
      });
  EXPECT_GT(emptyHeaders, 0) << "no stop left the empty header alone";
}

void expectWriteFailuresKeepTheOldState(SingleFileCommit& commit) {
  const std::uint64_t total = commit.countedOperations(FaultTarget::kWritesAndFlushes);
  const std::uint64_t commitPoint = commit.commitPointFlush();
  ASSERT_GT(commitPoint, 0u);
  struct Case {
    FaultKind kind;
    platform::FileError error;
  };
  const Case cases[] = {{FaultKind::kFailOnce, platform::FileError::kDiskFull},
                        {FaultKind::kFailAlways, kIoError},
                        {FaultKind::kFailOnce, kIoError},
                        {FaultKind::kFailAlways, platform::FileError::kDiskFull}};
  // Under sanitizers each kind of failure is tried with one error number.
  const std::size_t tried = kFewFates ? 2 : std::size(cases);
  for (const auto& c : std::span(cases, tried)) {
    for (std::uint64_t at = 1; at <= total; ++at) {
      SCOPED_TRACE("failure at " + std::to_string(at) + " of " + std::to_string(total) +
                   (c.kind == FaultKind::kFailOnce ? ", once" : ", from then on") + ", error " +
                   std::to_string(platform::errorCodeOf(c.error)));
      FaultFileSystem fs;
      ScopedFileSystem installed(fs);
      const int result = commit.run(fs, {c.kind, FaultTarget::kWritesAndFlushes, at, c.error});
      // A failure before the commit point is reported and leaves the old
      // state. After it the commit is finished once more from its log; a
      // disk that fails for good keeps it from finishing, which is reported
      // too, and the next opening finishes it. The one case in between:
      // when the disk fails for good at the very flush that makes the
      // pending header durable, that header is already written and can no
      // longer be replaced, so the commit comes true though it reported the
      // failure.
      const Outcome outcome = inspect(fs, kData, commit.before(), commit.after());
      const bool pendingHeaderStuck = c.kind == FaultKind::kFailAlways && at == commitPoint;
      const bool committed = pendingHeaderStuck || at > commitPoint;
      if (result != 0) {
        EXPECT_EQ(result, platform::errorCodeOf(c.error));
        EXPECT_EQ(outcome, committed ? Outcome::kNew : Outcome::kOld);
        // Only a disk that keeps failing stops the retry.
        if (at > commitPoint) {
          EXPECT_EQ(c.kind, FaultKind::kFailAlways);
        }
      } else {
        EXPECT_EQ(outcome, Outcome::kNew);
      }
      if (::testing::Test::HasFailure()) return;
    }
  }
}

TEST(StoreCrash, WriteFailuresAreReportedAndKeepTheOldState) {
  SingleFileCommit commit;
  expectWriteFailuresKeepTheOldState(commit);
}

TEST(StoreCrash, WriteFailuresInALaterCommitOfTheSameOpeningKeepTheOldState) {
  SingleFileCommit commit(true);
  expectWriteFailuresKeepTheOldState(commit);
}

// --- a commit that pads the file ahead of its log ---------------------------

// Enough records (in every build) for a commit that ends past 16 KiB: files
// below that are never padded.
SingleFileCommit paddingCommit() {
  return SingleFileCommit(false, false, changedContent, 400, true);
}

// The pad reserves the room of the commit's own log as well, so it starts
// at the old end of the file.
TEST(StoreCrash, APaddingCommitWritesItsPadFirstFromTheOldEndBeyondAllItsOtherWrites) {
  SingleFileCommit commit = paddingCommit();
  FaultFileSystem fs;
  ScopedFileSystem installed(fs);
  ASSERT_EQ(commit.run(fs, {}), 0);
  // The pad: the first writes, one run of zeros in 64 KiB pieces.
  const auto& journal = fs.journal();
  ASSERT_FALSE(journal.empty());
  ASSERT_TRUE(journal.front().isWrite);
  const std::uint64_t padStart = journal.front().offset;
  std::uint64_t padEnd = padStart;
  std::size_t i = 0;
  for (; i < journal.size() && journal[i].isWrite && journal[i].offset == padEnd; ++i) {
    padEnd += journal[i].length;
  }
  EXPECT_GE(padEnd - padStart, 64u * 1024);
  EXPECT_EQ(padStart, commit.oldSize());
  bool logWritten = false;
  for (; i < journal.size(); ++i) {
    if (journal[i].isWrite) {
      EXPECT_LE(journal[i].offset + journal[i].length, padEnd) << i;
      logWritten |= journal[i].offset >= padStart;
    }
  }
  EXPECT_TRUE(logWritten);
  EXPECT_EQ(fs.content(kData).size(), padEnd);
  EXPECT_EQ(inspect(fs, kData, commit.before(), commit.after()), Outcome::kNew);
}

TEST(StoreCrash, APaddingCommitStoppedAtEveryWriteAndFlush) {
  SingleFileCommit commit = paddingCommit();
  expectOldOrNewAfterEveryStop(commit);
}

// A full disk at the pad alone costs the commit nothing; from the pad on it
// fails the commit with 112 and keeps the old state (and so on at every
// later write and flush).
TEST(StoreCrash, WriteFailuresInAPaddingCommitKeepTheOldState) {
  SingleFileCommit commit = paddingCommit();
  {
    FaultFileSystem fs;
    ScopedFileSystem installed(fs);
    EXPECT_EQ(commit.run(fs, {FaultKind::kFailOnce, FaultTarget::kWrites, 1,
                              platform::FileError::kDiskFull}),
              0);
    EXPECT_EQ(inspect(fs, kData, commit.before(), commit.after()), Outcome::kNew);
  }
  {
    FaultFileSystem fs;
    ScopedFileSystem installed(fs);
    EXPECT_EQ(commit.run(fs, {FaultKind::kFailAlways, FaultTarget::kWrites, 1,
                              platform::FileError::kDiskFull}),
              platform::errorCodeOf(platform::FileError::kDiskFull));
    EXPECT_EQ(inspect(fs, kData, commit.before(), commit.after()), Outcome::kOld);
  }
  expectWriteFailuresKeepTheOldState(commit);
}

TEST(StoreCrash, ReaderMeetingAPendingLogReadsTheCommittedStateAndChangesNothing) {
  SingleFileCommit commit;
  FaultFileSystem fs;
  ScopedFileSystem installed(fs);
  // Stop after the first phase: the last flush before the pages go home.
  ASSERT_EQ(commit.countedOperations(FaultTarget::kFlushes), 4u);
  commit.run(fs, {FaultKind::kCrash, FaultTarget::kFlushes, 3});
  fs.restart([](std::size_t, const PendingWrite&) { return WriteFate::kLost; });
  const Bytes disk = fs.content(kData);
  ASSERT_TRUE(store::checkIntegrityOfImage(disk).logPending);

  int error = 0;
  EXPECT_EQ(readContent(kData, &error), commit.after());
  EXPECT_EQ(error, 0);
  EXPECT_EQ(fs.content(kData), disk);
  EXPECT_EQ(inspect(fs, kData, commit.before(), commit.after()), Outcome::kNew);
}

}  // namespace
}  // namespace vellico::testing
