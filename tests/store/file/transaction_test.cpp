/*
 * Commits, rolls back and interrupts transactions over two data files in a temporary folder, then
 * judges the outcome from the bytes on disk and from fresh opens. A file is opened, added to the
 * transaction and put into writing; records go in, and commit or rollback runs before endWriting.
 * A commit of two changed files leaves a marker record in both, holding an id and the name of a
 * control file. While that id is still in the control file, a pending log counts as abandoned;
 * once it is gone, the log counts as committed. The later tests build such a half-finished file by
 * hand and let the next open decide.
 */
#include "store/file/transaction.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "store/file/commit_log.h"
#include "store/file/store_file.h"
#include "store/integrity/integrity_check.h"
#include "tests/platform/manual_clock.h"
#include "tests/store/file/store_test_support.h"

namespace vellico::store {
namespace {

using testing::Bytes;
using testing::get;
using testing::keyOf;
using testing::keys;
using testing::put;
using testing::readBytes;
using testing::TempFolder;
using testing::writeBytes;

constexpr std::uint32_t kShared = 0x42;
constexpr std::uint32_t kSharedRead = 0x40;
constexpr std::uint8_t kMarkerKey[] = {0xFF};

// Lowest byte first, the order markerIdOf reads back: 0x01020304 becomes 04 03 02 01, and 77
// becomes 4D 00 00 00.
Bytes idKey(std::uint32_t id) {
  return {static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(id >> 8),
          static_cast<std::uint8_t>(id >> 16), static_cast<std::uint8_t>(id >> 24)};
}

// Keys of a control file's id records.
std::vector<Bytes> idsIn(const std::string& control) {
  std::vector<Bytes> ids;
  StoreFile file;
  // A control file that cannot be opened gives the same empty list as one without ids, so a test
  // that needs the file to exist checks that separately.
  if (file.open(control, kSharedRead) != 0) return ids;
  BTree tree(file);
  // The walk starts from an empty key and asks for what follows it; moving position to the key
  // just found makes the loop advance until findAfter returns null.
  RecordPtr position = RecordNode::make({}, {});
  while (const RecordNode* next = tree.findAfter(*position)) {
    ids.emplace_back(next->key().begin(), next->key().end());
    position = next->copyKey();
  }
  return ids;
}

// Starts each test with A and B holding one committed record, "before", and with no control file
// yet.
class Transactions : public ::testing::Test {
 protected:
  void SetUp() override {
    a_ = folder_.file("A.VDB");
    b_ = folder_.file("B.VDB");
    control_ = folder_.file("state/vstore.tcf");
    std::filesystem::create_directories(folder_.file("state"));
    for (const std::string& path : {a_, b_}) {
      writeBytes(path, {});
      StoreFile file;
      ASSERT_EQ(file.open(path, kShared), 0);
      file.beginWriting();
      put(file, "before", "1");
      ASSERT_EQ(file.close(), 0);
    }
    transaction_.setControlFileName(control_);
    // Taken after both files are closed, so these are the committed bytes; index 0 is A and index
    // 1 is B. Tests compare against them to show that a file was left untouched.
    before_ = {readBytes(a_), readBytes(b_)};
  }

  // The caller owns the files and must follow up with commit or rollback, then endWriting. Returns
  // void because the ASSERT macros leave the function without a value.
  void openBoth(StoreFile& a, StoreFile& b) {
    ASSERT_EQ(a.open(a_, kShared), 0);
    ASSERT_EQ(b.open(b_, kShared), 0);
    for (StoreFile* file : {&a, &b}) {
      transaction_.addFile(*file);
      file->beginWriting();
    }
  }

  // Declared first and so destroyed last, after the transaction and the paths that refer into it.
  TempFolder folder_;
  std::string a_, b_, control_;
  Transaction transaction_;
  std::vector<Bytes> before_;
};

TEST_F(Transactions, ATwoFileCommitLandsInBothAndLeavesAMarkerNamingTheControlFile) {
  {
    // The inner block destroys both writers before the files are opened again, so the checks below
    // read what reached the disk.
    StoreFile a(1), b(2);
    openBoth(a, b);
    put(a, "in-a", "A");
    put(b, "in-b", "B");
    EXPECT_EQ(transaction_.commit(), 0);
    EXPECT_TRUE(transaction_.files().empty());
    EXPECT_FALSE(a.changed());
    EXPECT_FALSE(b.changed());
    a.endWriting();
    b.endWriting();
  }
  for (const auto& [path, key] : {std::pair{a_, "in-a"}, std::pair{b_, "in-b"}}) {
    StoreFile file;
    ASSERT_EQ(file.open(path, kSharedRead), 0);
    EXPECT_NE(get(file, key), "<none>") << path;
    const RecordNode* marker = BTree(file).find(kMarkerKey);
    ASSERT_NE(marker, nullptr) << path;
    const std::span<const std::uint8_t> data = marker->data();
    // Four id bytes, the control file's name, then a zero byte: a name of 30 characters gives 35
    // bytes.
    ASSERT_EQ(data.size(), 4 + control_.size() + 1);
    EXPECT_EQ(std::string(data.begin() + 4, data.end() - 1), control_);
    EXPECT_EQ(data.back(), 0);
    file.close();
    const IntegrityReport report = checkIntegrity(path);
    EXPECT_TRUE(report.ok()) << report.describe();
  }
  // The id left the control file at the commit point.
  EXPECT_TRUE(idsIn(control_).empty());
  EXPECT_TRUE(std::filesystem::exists(control_));
}

// The id a two-file commit left in the markers of A and B.
std::uint32_t markerIdOf(const std::string& path) {
  StoreFile file;
  // Returns 0 both when the file does not open and when it has no marker. A marker that is found
  // must hold at least four bytes, since the id is read without looking at the length.
  if (file.open(path, kSharedRead) != 0) return 0;
  const RecordNode* marker = BTree(file).find(kMarkerKey);
  if (marker == nullptr) return 0;
  const std::span<const std::uint8_t> d = marker->data();
  return static_cast<std::uint32_t>(d[0]) | static_cast<std::uint32_t>(d[1]) << 8 |
         static_cast<std::uint32_t>(d[2]) << 16 | static_cast<std::uint32_t>(d[3]) << 24;
}

// Commits far faster than one a second, by two copies in turn (each its own
// Transaction), then by a third after the control file is lost: an id gone
// from the control file may still be the marker of a log not yet finished,
// so no id comes twice.
TEST_F(Transactions, IdsNeverRepeatAcrossCopiesOrALostControlFile) {
  Transaction otherCopy;
  Transaction thirdCopy;
  otherCopy.setControlFileName(control_);
  thirdCopy.setControlFileName(control_);
  std::vector<std::uint32_t> ids;
  for (int i = 0; i < 8; ++i) {
    if (i == 6) std::filesystem::remove(control_);
    // Commits 0, 2 and 4 go through transaction_, 1, 3 and 5 through otherCopy, 6 and 7 through
    // thirdCopy. The control file is removed just before commit 6, so thirdCopy makes its first
    // commit with no control file to learn earlier ids from.
    Transaction& copy = i >= 6 ? thirdCopy : i % 2 == 0 ? transaction_ : otherCopy;
    StoreFile a(1), b(2);
    ASSERT_EQ(a.open(a_, kShared), 0);
    ASSERT_EQ(b.open(b_, kShared), 0);
    for (StoreFile* file : {&a, &b}) {
      copy.addFile(*file);
      file->beginWriting();
    }
    // Named, not a temporary: GCC 12 misreads "x" + temporary (-Wrestrict) at -O3.
    const std::string number = std::to_string(i);
    // Both files must change in each round, because a commit with a single changed file writes no
    // marker to read the id from.
    put(a, "a" + number, "A");
    put(b, "b" + number, "B");
    ASSERT_EQ(copy.commit(), 0) << i;
    a.close();
    b.close();
    ids.push_back(markerIdOf(a_));
    EXPECT_EQ(markerIdOf(b_), ids.back()) << i;
  }
  for (std::size_t i = 1; i < ids.size(); ++i) {
    // The difference is taken unsigned and then read as signed, so the order survives a wrap of
    // the 32-bit id: from 0xFFFFFFFF to 2 is +3. A repeated id gives 0 and a step back gives a
    // negative number, and both fail.
    EXPECT_GT(static_cast<std::int32_t>(ids[i] - ids[i - 1]), 0) << "commit " << i;
  }
  // The time is where ids start.
  EXPECT_GE(static_cast<std::int32_t>(ids.front() - Transaction::timeId()), -2);
}

TEST_F(Transactions, RollbackForgetsTheChangesOfEveryListedFile) {
  {
    StoreFile a(1), b(2);
    openBoth(a, b);
    put(a, "in-a", "A");
    put(b, "in-b", "B");
    // Both files are still in writing here. The get calls check the state in memory, and the byte
    // comparisons after the block check that endWriting and closing wrote nothing either.
    transaction_.rollback();
    EXPECT_TRUE(transaction_.files().empty());
    EXPECT_EQ(get(a, "in-a"), "<none>");
    EXPECT_EQ(get(b, "in-b"), "<none>");
    EXPECT_EQ(get(a, "before"), "1");
    a.endWriting();
    b.endWriting();
  }
  EXPECT_EQ(readBytes(a_), before_[0]);
  EXPECT_EQ(readBytes(b_), before_[1]);
  EXPECT_FALSE(std::filesystem::exists(control_));
}

// The number of changed files picks the path: with none the bytes stay the same, with one the file
// commits alone without marker or control file, and with two the control file comes in.
TEST_F(Transactions, OneChangedFileIsAPlainCommitAndNoneDoesNothing) {
  {
    StoreFile a(1), b(2);
    openBoth(a, b);
    EXPECT_EQ(transaction_.commit(), 0);
    a.endWriting();
    b.endWriting();
  }
  EXPECT_EQ(readBytes(a_), before_[0]);
  {
    StoreFile a(1), b(2);
    openBoth(a, b);
    put(a, "only-a", "A");
    EXPECT_EQ(transaction_.commit(), 0);
    EXPECT_EQ(BTree(a).find(kMarkerKey), nullptr);
    a.endWriting();
    b.endWriting();
  }
  EXPECT_EQ(readBytes(b_), before_[1]);
  EXPECT_FALSE(std::filesystem::exists(control_));  // no control file was needed
}

TEST_F(Transactions, AFailedFirstPhaseInOneFileKeepsBothFilesOld) {
  {
    StoreFile a(1), b(2);
    ASSERT_EQ(a.open(a_, kShared), 0);
    // openBoth is not used because B needs a different mode from A.
    ASSERT_EQ(b.open(b_, kSharedRead), 0);  // its writes will fail with 5
    for (StoreFile* file : {&a, &b}) {
      transaction_.addFile(*file);
      file->beginWriting();
    }
    put(a, "in-a", "A");
    put(b, "in-b", "B");
    EXPECT_EQ(transaction_.commit(), 5);
    // No rollback is called: the failed commit itself has dropped the changes of both files,
    // including A, which could have been written.
    EXPECT_EQ(get(a, "in-a"), "<none>");
    EXPECT_EQ(get(b, "in-b"), "<none>");
    a.endWriting();
    b.endWriting();
  }
  for (const std::string& path : {a_, b_}) {
    StoreFile file;
    // Opened for writing, so a log left pending would have to be settled here; the key list then
    // shows which state won.
    ASSERT_EQ(file.open(path, kShared), 0);
    EXPECT_EQ(keys(file), std::vector<std::string>{"before"}) << path;
    EXPECT_FALSE(file.header().logPending()) << path;
    file.close();
  }
  EXPECT_TRUE(idsIn(control_).empty());
}

// A is prepared after B: B's pending log is abandoned when A turns out to
// be gone from its name. A second name keeps A reachable.
TEST_F(Transactions, AFileDeletedUnderTheTransactionFailsItWith2AndKeepsBothFilesOld) {
  const std::string kept = folder_.file("KEPT.VDB");
  {
    StoreFile a(1), b(2);
    openBoth(a, b);
    put(a, "in-a", "A");
    put(b, "in-b", "B");
    // Removing a_ takes away just the name. The open StoreFile and the second link still reach the
    // same data, which is how A's bytes can be compared after the failure.
    std::filesystem::create_hard_link(a_, kept);
    std::filesystem::remove(a_);
    EXPECT_EQ(transaction_.commit(), 2);
    EXPECT_FALSE(a.changed());
    EXPECT_FALSE(b.changed());
    a.endWriting();
    b.endWriting();
  }
  EXPECT_EQ(readBytes(kept), before_[0]);
  StoreFile file;
  ASSERT_EQ(file.open(b_, kShared), 0);
  // B is compared by its keys and not by its bytes, because its log had already been written when
  // the commit failed.
  EXPECT_EQ(keys(file), std::vector<std::string>{"before"});
  EXPECT_FALSE(file.header().logPending());
  file.close();
  EXPECT_TRUE(idsIn(control_).empty());
}

// One control file serves every data folder of the user: a commit that
// finds it held waits for it, and fails with 5 only past the wait.
TEST_F(Transactions, AHeldControlFileIsWaitedForAndOnlyPastTheWaitFailsTheCommitWith5) {
  vellico::testing::ManualClock clock;
  // Held through a pointer so that the callback further down can close the file in the middle of a
  // commit by resetting it.
  auto holder = std::make_unique<StoreFile>();
  ASSERT_EQ(holder->open(control_, 0x142), 0);
  {
    StoreFile a(1), b(2);
    openBoth(a, b);
    put(a, "in-a", "A");
    put(b, "in-b", "B");
    EXPECT_EQ(transaction_.commit(), 5);
    // The wait is measured on the manual clock, so its reading shows that the commit used up the
    // whole wait before giving up.
    EXPECT_GE(clock.milliseconds(), CommitLog::controlFileWait().count());
    EXPECT_FALSE(a.changed());
    a.endWriting();
    b.endWriting();
  }
  EXPECT_EQ(readBytes(a_), before_[0]);
  EXPECT_EQ(readBytes(b_), before_[1]);

  // Released during the wait: the commit goes through.
  const int sleptBefore = clock.sleeps();
  clock.whileAsleep = [&] {
    // Counted from sleptBefore, since the failed commit above has already slept: if it slept 50
    // times, the holder goes at sleep 60.
    if (clock.sleeps() == sleptBefore + 10) holder.reset();
  };
  {
    StoreFile a(1), b(2);
    openBoth(a, b);
    put(a, "in-a", "A");
    put(b, "in-b", "B");
    EXPECT_EQ(transaction_.commit(), 0);
    // Shows that the commit really slept at least ten times, and did not get past a control file
    // that was still held.
    EXPECT_EQ(holder, nullptr);
    a.endWriting();
    b.endWriting();
    EXPECT_EQ(get(a, "in-a"), "A");
    EXPECT_EQ(get(b, "in-b"), "B");
  }
}

// A damaged control file is named; one cut short before its first header
// was whole held no id and is made anew.
TEST_F(Transactions, ADamagedControlFileIsNamedAndOneCutBeforeItsFirstHeaderIsMadeAnew) {
  // Returns the commit's error only after endWriting has run on both files, so that a failing
  // commit is wound up in the same way as a successful one.
  const auto commitBoth = [&] {
    StoreFile a(1), b(2);
    openBoth(a, b);
    put(a, "in-a", "A");
    put(b, "in-b", "B");
    const int error = transaction_.commit();
    a.endWriting();
    b.endWriting();
    return error;
  };
  const Bytes foreign(1024, 0x5A);
  writeBytes(control_, foreign);
  EXPECT_EQ(commitBoth(), 36);
  EXPECT_EQ(transaction_.failureText(), "damaged control file: " + control_);
  EXPECT_EQ(readBytes(a_), before_[0]);
  EXPECT_EQ(readBytes(b_), before_[1]);
  EXPECT_EQ(readBytes(control_), foreign);  // left for its owner to look at

  // 300 bytes is less than the 512 of a header, so the file counts as cut short. The 1024 bytes
  // above are enough for a header, and their content makes them damage, though the fill byte is
  // the same.
  writeBytes(control_, Bytes(300, 0x5A));
  EXPECT_EQ(commitBoth(), 0);
  // The text of the earlier failure must not outlast a commit that succeeds.
  EXPECT_TRUE(transaction_.failureText().empty());
  const IntegrityReport report = checkIntegrity(control_);
  EXPECT_TRUE(report.ok()) << report.describe();
  StoreFile a;
  ASSERT_EQ(a.open(a_, kSharedRead), 0);
  EXPECT_EQ(get(a, "in-a"), "A");
}

// A file left as a multi-file commit's first phase leaves it when the process
// dies: log pending, marker naming `control` with transaction `id`.
class InterruptedTransaction : public ::testing::Test {
 protected:
  // Four different bytes, so an id written or read in the wrong byte order would not match.
  static constexpr std::uint32_t kId = 0x01020304;

  void SetUp() override {
    path_ = folder_.file("A.VDB");
    control_ = folder_.file("vstore.tcf");
    writeBytes(path_, {});
    StoreFile file;
    ASSERT_EQ(file.open(path_, kShared), 0);
    file.beginWriting();
    put(file, "before", "1");
    // Commits "before" on its own, which makes it the old state. "during" and the marker come
    // after it and get no further than the first phase.
    ASSERT_EQ(file.endOperation(), 0);
    put(file, "during", "2");
    Bytes data = idKey(kId);
    data.insert(data.end(), control_.begin(), control_.end());
    data.push_back(0);
    // The marker has to be in the tree before commitPrepare, so that the pending log carries the
    // name of the control file that decides its fate.
    BTree(file).insert(RecordNode::make(kMarkerKey, data));
    ASSERT_EQ(CommitLog::commitPrepare(file), 0);
    // Drops the changes in memory, so that close does not write them and the file stays as the
    // first phase left it.
    file.discardChanges();
    file.close();
    pending_ = readBytes(path_);
    ASSERT_TRUE(FileHeader::decode(pending_.data()).logPending());
  }
  // The wait is a static setting shared by all tests in the process, so it is put back to 5000 ms,
  // the value the held-file test below counts on.
  void TearDown() override { CommitLog::setControlFileWait(std::chrono::milliseconds(5000)); }

  void writeControl(bool withId) {
    writeBytes(control_, {});
    StoreFile control;
    ASSERT_EQ(control.open(control_, 0x142), 0);
    put(control, "other", "");  // another transaction's id, which must not matter
    if (withId) BTree(control).insert(RecordNode::make(idKey(kId), {}));
    ASSERT_EQ(control.close(), 0);
  }

  std::vector<std::string> keysAfterOpening(std::uint32_t mode) {
    StoreFile file;
    EXPECT_EQ(file.open(path_, mode), 0);
    std::vector<std::string> result = keys(file);
    // The marker is present after a redo and absent after an abandon. Taking it out lets both
    // outcomes be compared by their ordinary records.
    std::erase(result, std::string(1, '\xFF'));
    file.close();
    return result;
  }

  TempFolder folder_;
  std::string path_, control_;
  Bytes pending_;
};

TEST_F(InterruptedTransaction, TheControlFileDecidesBetweenRedoAndAbandon) {
  struct Case {
    const char* name;
    int control;  // 0 missing, 1 without the id, 2 with the id
    std::vector<std::string> records;
  };
  const std::vector<std::string> oldState = {"before"};
  const std::vector<std::string> newState = {"before", "during"};
  const Case cases[] = {
      {"id still in the control file: abandoned", 2, oldState},
      {"id gone: committed, redone", 1, newState},
      {"no control file holds no id: committed, redone", 0, newState},
  };
  for (const Case& c : cases) {
    // The writer's open settles the file, so each case starts again from the saved pending bytes.
    // For the same reason the reader is tried before the writer.
    writeBytes(path_, pending_);
    std::filesystem::remove(control_);
    if (c.control > 0) writeControl(c.control == 2);
    const Bytes controlBefore = c.control > 0 ? readBytes(control_) : Bytes{};

    // A reader sees the decided state and writes nothing.
    EXPECT_EQ(keysAfterOpening(kSharedRead), c.records) << c.name;
    EXPECT_EQ(readBytes(path_), pending_) << c.name;
    // A writer settles it: the log is closed afterwards.
    EXPECT_EQ(keysAfterOpening(kShared), c.records) << c.name;
    EXPECT_FALSE(FileHeader::decode(readBytes(path_).data()).logPending()) << c.name;
    const IntegrityReport report = checkIntegrity(path_);
    EXPECT_TRUE(report.ok()) << c.name << "\n" << report.describe();
    // With the log closed, a further open must give the same records: the decision is now in the
    // file itself.
    EXPECT_EQ(keysAfterOpening(kShared), c.records) << c.name;
    if (c.control > 0) {
      // Settling a data file reads the control file without changing it, so an id found there
      // stays.
      EXPECT_EQ(readBytes(control_), controlBefore) << c.name;
    }
  }
}

TEST_F(InterruptedTransaction, AHeldControlFileIsWaitedForThenRead) {
  // Must come before the holder, because writeControl opens the control file in the same mode and
  // closes it again.
  writeControl(true);
  auto holder = std::make_unique<StoreFile>();
  ASSERT_EQ(holder->open(control_, 0x142), 0);

  vellico::testing::ManualClock clock;
  // Held past the wait: nothing is guessed, the file is left as it is.
  {
    StoreFile file;
    EXPECT_EQ(file.open(path_, kShared), 5);
    EXPECT_FALSE(file.isOpen());
  }
  EXPECT_GE(clock.milliseconds(), 5000) << "it waited for the whole time-out";
  EXPECT_EQ(readBytes(path_), pending_);

  // Released during the wait: the control file is read (the id is there).
  const int sleptBefore = clock.sleeps();
  clock.whileAsleep = [&] {
    if (clock.sleeps() == sleptBefore + 10) holder.reset();
  };
  // The id is there, so "during" is abandoned. Had the held file been taken for a missing one, the
  // log would have been redone and "during" would appear.
  EXPECT_EQ(keysAfterOpening(kShared), std::vector<std::string>{"before"});
  EXPECT_EQ(holder, nullptr);
  EXPECT_FALSE(FileHeader::decode(readBytes(path_).data()).logPending());
}

TEST(TransactionDefaults, ControlFileLivesInTheUsersStateFolder) {
  const char* saved = std::getenv("XDG_STATE_HOME");
  // Copied at once, because a later setenv may invalidate the pointer getenv returned. The pointer
  // itself is afterwards only compared with null, to tell an unset variable from an empty one.
  const std::string keep = saved != nullptr ? saved : "";
  const char* savedHome = std::getenv("HOME");
  const std::string keepHome = savedHome != nullptr ? savedHome : "";
  ::setenv("XDG_STATE_HOME", "/var/tmp/state-home", 1);
  EXPECT_EQ(Transaction::defaultControlFileName(), "/var/tmp/state-home/vellico/vstore.tcf");
  ::setenv("XDG_STATE_HOME", "relative/ignored", 1);
  ::setenv("HOME", "/home/someone", 1);
  // A relative XDG_STATE_HOME is passed over, and the folder is built from HOME instead.
  EXPECT_EQ(Transaction::defaultControlFileName(), "/home/someone/.local/state/vellico/vstore.tcf");
  if (saved != nullptr) {
    ::setenv("XDG_STATE_HOME", keep.c_str(), 1);
  } else {
    ::unsetenv("XDG_STATE_HOME");
  }
  if (savedHome != nullptr) {
    ::setenv("HOME", keepHome.c_str(), 1);
  } else {
    ::unsetenv("HOME");
  }
  Transaction transaction;
  transaction.setControlFileName("/elsewhere/x.tcf");
  transaction.init();
  // init replaces the name set above with the default. The variables have been restored by now, so
  // the expected name is asked for and not spelled out.
  EXPECT_EQ(transaction.controlFileName(), Transaction::defaultControlFileName());
}

}  // namespace
}  // namespace vellico::store

namespace vellico::store {
namespace {

TEST(TransactionDefaults, TheDefaultControlFilesFolderIsMadeOnFirstUse) {
  TempFolder folder;
  const char* saved = std::getenv("XDG_STATE_HOME");
  const std::string keep = saved != nullptr ? saved : "";
  const std::string state = folder.file("state");
  ::setenv("XDG_STATE_HOME", state.c_str(), 1);
  {
    // Created after XDG_STATE_HOME is set and given no control file name, so the commit uses the
    // default one in a folder that does not exist yet. Both files are changed, since one alone
    // would need no control file.
    Transaction transaction;
    StoreFile a(1), b(2);
    for (const char* name : {"A.VDB", "B.VDB"}) writeBytes(folder.file(name), {});
    ASSERT_EQ(a.open(folder.file("A.VDB"), kShared), 0);
    ASSERT_EQ(b.open(folder.file("B.VDB"), kShared), 0);
    for (StoreFile* file : {&a, &b}) {
      transaction.addFile(*file);
      file->beginWriting();
      put(*file, "k", "v");
    }
    EXPECT_EQ(transaction.commit(), 0);
  }
  EXPECT_TRUE(std::filesystem::exists(state + "/vellico/vstore.tcf"));
  if (saved != nullptr) {
    ::setenv("XDG_STATE_HOME", keep.c_str(), 1);
  } else {
    ::unsetenv("XDG_STATE_HOME");
  }
}

}  // namespace
}  // namespace vellico::store

namespace vellico::store {
namespace {

// A brand-new file whose first commit belongs to an abandoned transaction
// goes back to being an empty file that works like any other.
TEST(InterruptedFirstCommit, AnAbandonedFirstCommitLeavesAWorkingEmptyFile) {
  TempFolder folder;
  const std::string path = folder.file("NEW.VDB");
  const std::string control = folder.file("vstore.tcf");
  const std::uint32_t id = 77;
  {
    writeBytes(control, {});
    StoreFile file;
    ASSERT_EQ(file.open(control, 0x142), 0);
    // Puts the id into the control file, which makes the transaction prepared below an abandoned
    // one.
    BTree(file).insert(RecordNode::make(idKey(id), {}));
    ASSERT_EQ(file.close(), 0);
  }
  writeBytes(path, {});
  {
    StoreFile file;
    ASSERT_EQ(file.open(path, kShared), 0);
    file.beginWriting();
    // Unlike in the fixture above, nothing was committed before this, so abandoning has no earlier
    // records to go back to.
    put(file, "during", "1");
    Bytes data = idKey(id);
    data.insert(data.end(), control.begin(), control.end());
    data.push_back(0);
    BTree(file).insert(RecordNode::make(kMarkerKey, data));
    ASSERT_EQ(CommitLog::commitPrepare(file), 0);
    file.discardChanges();
    file.close();
  }
  ASSERT_TRUE(FileHeader::decode(readBytes(path).data()).logPending());

  StoreFile file;
  // Opening for writing settles the log. The header is then read from the path while the file is
  // still open, which shows that the open wrote it and not a later close.
  ASSERT_EQ(file.open(path, kShared), 0);
  // On the disk: an empty file's header, the log closed.
  const FileHeader abandoned = FileHeader::decode(readBytes(path).data());
  EXPECT_EQ(abandoned.changeCount, 0);
  EXPECT_FALSE(abandoned.logPending());
  // The data ends right after the 512-byte header, so no block of the abandoned commit still
  // counts as part of the file.
  EXPECT_EQ(abandoned.dataEnd(), 512u);
  EXPECT_EQ(keys(file), std::vector<std::string>{});
  file.beginWriting();
  put(file, "after", "2");
  ASSERT_EQ(file.endOperation(), 0);
  file.close();
  StoreFile reader;
  ASSERT_EQ(reader.open(path, kSharedRead), 0);
  EXPECT_EQ(keys(reader), std::vector<std::string>{"after"});
  reader.close();
  const IntegrityReport report = checkIntegrity(path);
  EXPECT_TRUE(report.ok()) << report.describe();
}

}  // namespace
}  // namespace vellico::store
