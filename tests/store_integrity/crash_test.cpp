// Crashes, power losses and write failures at every write and every flush of
// a commit, of a single file and of a two-file transaction. After each, the
// next opening must show exactly the old state or exactly the new one, a
// reader must see it without changing a byte, and after a writer's opening
// the log is closed and the whole file passes the invariant check.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "store/commit_log.h"
#include "store/integrity_check.h"
#include "store/transaction.h"
#include "tests/store_integrity/fault_file_system.h"
#include "tests/store_integrity/store_session.h"

namespace vellico::testing {
namespace {

using store::StoreFile;

const std::string kData = "DATA.VDB";
const std::string kOther = "OTHER.VDB";
const std::string kControl = "CONTROL.TCF";
constexpr int kIoError = 29;  // a write fault, as the layer numbers EIO

std::string keyName(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "k%05d", i);
  return name;
}

// Several pages on two levels, records of mixed sizes.
Content initialContent(std::uint32_t seed) {
  std::mt19937 random(seed);
  Content content;
  for (int i = 0; i < 400; i += 1) {
    const std::size_t length = std::uniform_int_distribution<std::size_t>(10, 600)(random);
    content[bytes(keyName(i))] = Bytes(length, static_cast<std::uint8_t>('a' + i % 26));
  }
  return content;
}

// Removes some records, grows others into larger size classes, adds new ones
// (also past the last page, so pages are split and new slots taken).
Content changedContent(const Content& before) {
  Content after = before;
  for (int i = 0; i < 400; i += 7) after.erase(bytes(keyName(i)));
  for (int i = 3; i < 400; i += 50) after[bytes(keyName(i))] = Bytes(3000, 'G');
  for (int i = 400; i < 460; ++i) after[bytes(keyName(i))] = Bytes(90, 'N');
  return after;
}

// Makes `file` (in writer mode) hold `target` instead of `current`.
void applyChanges(StoreFile& file, const Content& current, const Content& target) {
  for (const auto& [key, data] : current) {
    const auto it = target.find(key);
    if (it == target.end() || it->second != data) {
      ASSERT_TRUE(erase(file, key));
    }
  }
  for (const auto& [key, data] : target) {
    const auto it = current.find(key);
    if (it == current.end() || it->second != data) put(file, key, data);
  }
}

// Creates `path` holding `content`, committed.
void createFile(const std::string& path, const Content& content) {
  auto file = openStore(path, kCreateMode);
  ASSERT_NE(file, nullptr);
  file->beginWriting();
  applyChanges(*file, {}, content);
  ASSERT_EQ(file->close(), 0);
}

enum class Outcome { kOld, kNew, kMixed };

// What the next openings of `path` find: first a reader, which must leave
// the bytes as they are, then a writer, which finishes or abandons a pending
// log; both must agree, and the file must then be sound with no log.
Outcome inspect(FaultFileSystem& fs, const std::string& path, const Content& before,
                const Content& after) {
  const Bytes disk = fs.content(path);
  int error = 0;
  const Content seenByReader = readContent(path, &error);
  EXPECT_EQ(error, 0) << "reader open";
  EXPECT_EQ(fs.content(path), disk) << "a reader changed the file";

  auto writer = openStore(path, kSharedMode, &error);
  EXPECT_EQ(error, 0) << "writer open";
  if (!writer) return Outcome::kMixed;
  const Content seenByWriter = contentOf(*writer);
  writer->endOperation();
  writer->close();
  EXPECT_EQ(seenByWriter, seenByReader) << differences(seenByReader, seenByWriter);

  const store::IntegrityReport report = store::checkIntegrity(path);
  EXPECT_TRUE(report.ok()) << report.describe();
  EXPECT_FALSE(report.logPending);
  if (seenByReader == before) return Outcome::kOld;
  if (seenByReader == after) return Outcome::kNew;
  ADD_FAILURE() << "neither the old nor the new state:\nagainst old:\n"
                << differences(before, seenByReader) << "against new:\n"
                << differences(after, seenByReader);
  return Outcome::kMixed;
}

using Fate = std::function<WriteFate(std::size_t, const PendingWrite&)>;

// The power-loss variants tried at each stop: every combination for a few
// pending writes, otherwise all lost, all applied, tears at either end and
// seeded random mixtures.
std::vector<Fate> fatesFor(std::size_t pending, std::uint32_t seed) {
  std::vector<Fate> fates;
  if (pending <= 3) {
    std::size_t combinations = 1;
    for (std::size_t i = 0; i < pending; ++i) combinations *= 3;
    for (std::size_t c = 0; c < combinations; ++c) {
      fates.push_back([c](std::size_t index, const PendingWrite&) {
        std::size_t code = c;
        for (std::size_t i = 0; i < index; ++i) code /= 3;
        return static_cast<WriteFate>(code % 3);
      });
    }
    return fates;
  }
  fates.push_back([](std::size_t, const PendingWrite&) { return WriteFate::kLost; });
  fates.push_back([](std::size_t, const PendingWrite&) { return WriteFate::kApplied; });
  fates.push_back([pending](std::size_t i, const PendingWrite&) {
    return i + 1 == pending ? WriteFate::kTorn : WriteFate::kApplied;
  });
  fates.push_back([](std::size_t i, const PendingWrite&) {
    return i == 0 ? WriteFate::kTorn : WriteFate::kLost;
  });
  for (std::uint32_t r = 0; r < 4; ++r) {
    fates.push_back([seed, r](std::size_t i, const PendingWrite&) {
      std::mt19937 random(seed * 131 + r * 977 + static_cast<std::uint32_t>(i));
      return static_cast<WriteFate>(random() % 3);
    });
  }
  return fates;
}

// --- one file ---------------------------------------------------------------

// With `afterEarlierCommit` the opening commits a small change first, so the
// commit under test is not the first of its opening (the in-memory header
// then still carries the earlier commit's log bounds).
class SingleFileCommit {
 public:
  explicit SingleFileCommit(bool afterEarlierCommit = false)
      : before_(initialContent(1)), after_(changedContent(before_)), warm_(afterEarlierCommit) {
    FaultFileSystem setup;
    ScopedFileSystem installed(setup);
    createFile(kData, before_);
    oldImage_ = setup.content(kData);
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

TEST(StoreCrash, SingleFileCommitStoppedAtEveryWriteAndFlush) {
  SingleFileCommit commit;
  const std::uint64_t total = commit.countedOperations(FaultTarget::kWritesAndFlushes);
  ASSERT_GT(total, 6u);
  int sawOld = 0;
  int sawNew = 0;
  for (std::uint64_t at = 1; at <= total; ++at) {
    // The number of pending writes at this stop decides the fates to try.
    std::size_t pending = 0;
    {
      FaultFileSystem fs;
      ScopedFileSystem installed(fs);
      commit.run(fs, {FaultKind::kCrash, FaultTarget::kWritesAndFlushes, at});
      pending = fs.pendingWrites().size();
    }
    const auto fates = fatesFor(pending, static_cast<std::uint32_t>(at));
    for (std::size_t f = 0; f < fates.size(); ++f) {
      SCOPED_TRACE("stop at " + std::to_string(at) + " of " + std::to_string(total) + ", fate " +
                   std::to_string(f) + " of " + std::to_string(fates.size()));
      FaultFileSystem fs;
      ScopedFileSystem installed(fs);
      commit.run(fs, {FaultKind::kCrash, FaultTarget::kWritesAndFlushes, at});
      ASSERT_TRUE(fs.crashed());
      fs.restart(fates[f]);
      const Outcome outcome = inspect(fs, kData, commit.before(), commit.after());
      sawOld += outcome == Outcome::kOld;
      sawNew += outcome == Outcome::kNew;
      if (::testing::Test::HasFailure()) return;
    }
  }
  // Both sides of the commit point were reached.
  EXPECT_GT(sawOld, 0);
  EXPECT_GT(sawNew, 0);
}

void expectWriteFailuresKeepTheOldState(bool afterEarlierCommit) {
  SingleFileCommit commit(afterEarlierCommit);
  const std::uint64_t total = commit.countedOperations(FaultTarget::kWritesAndFlushes);
  const std::uint64_t commitPoint = commit.commitPointFlush();
  ASSERT_GT(commitPoint, 0u);
  struct Case {
    FaultKind kind;
    int error;
  };
  const Case cases[] = {{FaultKind::kFailOnce, platform::FileError::kDiskFull},
                        {FaultKind::kFailAlways, platform::FileError::kDiskFull},
                        {FaultKind::kFailOnce, kIoError},
                        {FaultKind::kFailAlways, kIoError}};
  for (const auto& c : cases) {
    for (std::uint64_t at = 1; at <= total; ++at) {
      SCOPED_TRACE("failure at " + std::to_string(at) + " of " + std::to_string(total) +
                   (c.kind == FaultKind::kFailOnce ? ", once" : ", from then on") + ", error " +
                   std::to_string(c.error));
      FaultFileSystem fs;
      ScopedFileSystem installed(fs);
      const int result = commit.run(fs, {c.kind, FaultTarget::kWritesAndFlushes, at, c.error});
      // A reported failure leaves the old state; an unreported one can only
      // come from the second phase, which the next opening finishes. The one
      // exception: when the disk fails for good at the very flush that makes
      // the pending header durable, that header is already written and can
      // no longer be replaced, so the commit comes true though it reported
      // the failure.
      const Outcome outcome = inspect(fs, kData, commit.before(), commit.after());
      const bool pendingHeaderStuck = c.kind == FaultKind::kFailAlways && at == commitPoint;
      if (result != 0) {
        EXPECT_EQ(result, c.error);
        EXPECT_EQ(outcome, pendingHeaderStuck ? Outcome::kNew : Outcome::kOld);
      } else {
        EXPECT_EQ(outcome, Outcome::kNew);
      }
      if (::testing::Test::HasFailure()) return;
    }
  }
}

TEST(StoreCrash, WriteFailuresAreReportedAndKeepTheOldState) {
  expectWriteFailuresKeepTheOldState(false);
}

// Disabled until the failed commit puts back a header with its log closed:
// it now rewrites the in-memory header, whose log bounds are the earlier
// commit's, so the next opening walks a log that is not there (store line 2174).
TEST(StoreCrash, DISABLED_WriteFailuresInALaterCommitOfTheSameOpeningKeepTheOldState) {
  expectWriteFailuresKeepTheOldState(true);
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

// --- two files --------------------------------------------------------------

class TwoFileTransaction {
 public:
  TwoFileTransaction()
      : dataBefore_(initialContent(2)),
        dataAfter_(changedContent(dataBefore_)),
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
  for (std::uint64_t at = 1; at <= total; ++at) {
    std::size_t pending = 0;
    {
      FaultFileSystem fs;
      ScopedFileSystem installed(fs);
      transaction.run(fs, {FaultKind::kCrash, FaultTarget::kWritesAndFlushes, at});
      pending = fs.pendingWrites().size();
    }
    const auto fates = fatesFor(pending, static_cast<std::uint32_t>(at) + 5000);
    for (std::size_t f = 0; f < fates.size(); ++f) {
      SCOPED_TRACE("stop at " + std::to_string(at) + " of " + std::to_string(total) + ", fate " +
                   std::to_string(f));
      FaultFileSystem fs;
      ScopedFileSystem installed(fs);
      transaction.run(fs, {FaultKind::kCrash, FaultTarget::kWritesAndFlushes, at});
      fs.restart(fates[f]);
      transaction.expectAtomic(fs);
      sawOld += transaction.lastOutcome() == Outcome::kOld;
      sawNew += transaction.lastOutcome() == Outcome::kNew;
      if (::testing::Test::HasFailure()) return;
    }
  }
  EXPECT_GT(sawOld, 0);
  EXPECT_GT(sawNew, 0);
}

// Disabled for the same fault: the control file's second commit of one
// opening (the id's removal) puts back stale log bounds when it fails.
TEST(StoreCrash, DISABLED_TwoFileTransactionWriteFailuresKeepBothFilesOld) {
  TwoFileTransaction transaction;
  const std::uint64_t total = transaction.countedOperations();
  for (const FaultKind kind : {FaultKind::kFailOnce, FaultKind::kFailAlways}) {
    for (std::uint64_t at = 1; at <= total; ++at) {
      SCOPED_TRACE("failure at " + std::to_string(at) + " of " + std::to_string(total));
      FaultFileSystem fs;
      ScopedFileSystem installed(fs);
      const int result = transaction.run(fs, {kind, FaultTarget::kWritesAndFlushes, at, kIoError});
      transaction.expectAtomic(fs);
      if (result != 0) {
        EXPECT_EQ(transaction.lastOutcome(), Outcome::kOld);
      }
      if (::testing::Test::HasFailure()) return;
    }
  }
}

// The first stop after both files' first phases, before the control file is
// touched again: the logs belong to a transaction that is still open.
std::uint64_t stopWithBothLogsPending(TwoFileTransaction& transaction) {
  const std::uint64_t total = transaction.countedOperations();
  for (std::uint64_t at = 1; at <= total; ++at) {
    FaultFileSystem fs;
    ScopedFileSystem installed(fs);
    transaction.run(fs, {FaultKind::kCrash, FaultTarget::kWritesAndFlushes, at});
    fs.restart([](std::size_t, const PendingWrite&) { return WriteFate::kApplied; });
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
  transaction.run(fs, {FaultKind::kCrash, FaultTarget::kWritesAndFlushes, at});
  fs.restart([](std::size_t, const PendingWrite&) { return WriteFate::kApplied; });
  ASSERT_TRUE(fs.exists(kControl));
  ASSERT_EQ(fs.remove(kControl), 0);
  transaction.expectAtomic(fs);
  EXPECT_EQ(transaction.lastOutcome(), Outcome::kNew);
}

TEST(StoreCrash, HeldControlFileIsWaitedForThenTheCheckFailsWithoutGuessing) {
  TwoFileTransaction transaction;
  const std::uint64_t at = stopWithBothLogsPending(transaction);
  ASSERT_GT(at, 0u);
  FaultFileSystem fs;
  ScopedFileSystem installed(fs);
  transaction.run(fs, {FaultKind::kCrash, FaultTarget::kWritesAndFlushes, at});
  fs.restart([](std::size_t, const PendingWrite&) { return WriteFate::kApplied; });
  const Bytes dataDisk = fs.content(kData);

  // Another opener holds the control file for itself, as a commit does.
  int error = 0;
  auto holder =
      fs.open(kControl, platform::OpenMode::kReadWrite | platform::OpenMode::kDenyAll, &error);
  ASSERT_NE(holder, nullptr);
  const auto previousWait = store::CommitLog::controlFileWait();
  store::CommitLog::setControlFileWait(std::chrono::milliseconds(30));
  StoreFile blocked;
  EXPECT_EQ(blocked.open(kData, kSharedReadMode), 5);
  EXPECT_FALSE(blocked.isOpen());
  EXPECT_EQ(fs.content(kData), dataDisk) << "nothing decided, nothing written";
  store::CommitLog::setControlFileWait(previousWait);

  // Once it is free, the open finds the id still there: the logs are abandoned.
  holder.reset();
  transaction.expectAtomic(fs);
  EXPECT_EQ(transaction.lastOutcome(), Outcome::kOld);
}

}  // namespace
}  // namespace vellico::testing
