#include "store/file/commit_log.h"

#include <gtest/gtest.h>

#include "runtime/error_codes.h"
#include "store/file/store_file.h"
#include "store/integrity/integrity_check.h"
#include "tests/store/file/failing_file_system.h"
#include "tests/store/file/store_test_support.h"

namespace vellico::store {
namespace {

using testing::Bytes;
using testing::get;
using testing::keys;
using testing::put;
using testing::readBytes;
using testing::TempFolder;
using testing::writeBytes;

constexpr std::uint32_t kShared = 0x42;
constexpr std::uint32_t kSharedRead = 0x40;

// A file with committed records, and the same file as a crash after the
// first phase of the next commit would leave it, and as that commit done.
class PendingLog : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = folder_.file("BASE.VDB");
    crashed_ = folder_.file("CRASHED.VDB");
    committed_ = folder_.file("COMMITTED.VDB");
    writeBytes(base_, {});
    StoreFile file;
    ASSERT_EQ(file.open(base_, kShared), 0);
    file.beginWriting();
    for (int i = 0; i < 300; ++i) put(file, "old" + std::to_string(1000 + i), std::string(40, 'o'));
    ASSERT_EQ(file.close(), 0);
    baseBytes_ = readBytes(base_);
    writeBytes(crashed_, baseBytes_);
    writeBytes(committed_, baseBytes_);

    change(crashed_, /*finish=*/false);
    change(committed_, /*finish=*/true);
    crashedBytes_ = readBytes(crashed_);
    ASSERT_TRUE(FileHeader::decode(crashedBytes_.data()).logPending());
  }

  // Changes pages inside the old data (so they are logged) and adds pages.
  void change(const std::string& path, bool finish) {
    StoreFile file;
    ASSERT_EQ(file.open(path, kShared), 0);
    file.beginWriting();
    for (int i = 0; i < 300; i += 2) {
      BTree tree(file);
      tree.remove(tree.find(testing::keyOf("old" + std::to_string(1000 + i))));
    }
    for (int i = 0; i < 200; ++i) put(file, "new" + std::to_string(1000 + i), std::string(60, 'n'));
    ASSERT_EQ(CommitLog::commitPrepare(file), 0);
    if (finish) {
      ASSERT_EQ(CommitLog::commitFinish(file), 0);
    } else {
      file.discardChanges();  // the process dies: nothing more reaches the disk
    }
    file.close();
  }

  static std::vector<std::string> oldKeys(bool afterCommit) {
    std::vector<std::string> result;
    for (int i = 0; i < 300; ++i) {
      if (!afterCommit || i % 2 == 1) result.push_back("old" + std::to_string(1000 + i));
    }
    return result;
  }
  static std::vector<std::string> newKeys() {
    std::vector<std::string> result;
    for (int i = 0; i < 200; ++i) result.push_back("new" + std::to_string(1000 + i));
    std::vector<std::string> all = oldKeys(true);
    result.insert(result.begin(), all.begin(), all.end());
    std::sort(result.begin(), result.end());
    return result;
  }

  TempFolder folder_;
  std::string base_, crashed_, committed_;
  Bytes baseBytes_, crashedBytes_;
};

TEST_F(PendingLog, TheNextWriterRedoesItIntoExactlyTheCommittedFile) {
  {
    StoreFile file;
    ASSERT_EQ(file.open(crashed_, kShared), 0);
    EXPECT_EQ(keys(file), newKeys());
    file.close();
  }
  const Bytes redone = readBytes(crashed_);
  EXPECT_FALSE(FileHeader::decode(redone.data()).logPending());
  EXPECT_EQ(redone, readBytes(committed_));
  const IntegrityReport report = checkIntegrity(crashed_);
  EXPECT_TRUE(report.ok()) << report.describe();
}

TEST_F(PendingLog, AReaderReadsTheCommittedStateThroughItAndWritesNothing) {
  {
    StoreFile reader;
    ASSERT_EQ(reader.open(crashed_, kSharedRead), 0);
    EXPECT_EQ(keys(reader), newKeys());
    EXPECT_EQ(get(reader, "new1005"), std::string(60, 'n'));
    EXPECT_EQ(get(reader, "old1000"), "<none>");
    reader.endOperation();
    // Later operations go on reading through the log.
    EXPECT_EQ(get(reader, "old1001"), std::string(40, 'o'));
    reader.close();
  }
  EXPECT_EQ(readBytes(crashed_), crashedBytes_);

  // The next writer finishes it.
  StoreFile writer;
  ASSERT_EQ(writer.open(crashed_, kShared), 0);
  writer.close();
  EXPECT_EQ(readBytes(crashed_), readBytes(committed_));
}

TEST_F(PendingLog, AReaderOpenWhileAnotherOpeningRedoesSeesTheSameRecords) {
  StoreFile reader(100);
  ASSERT_EQ(reader.open(crashed_, kSharedRead), 0);
  EXPECT_EQ(keys(reader), newKeys());
  reader.endOperation();
  StoreFile writer(200);
  ASSERT_EQ(writer.open(crashed_, kShared), 0);  // redoes the log
  writer.close();
  EXPECT_EQ(keys(reader), newKeys());
  reader.close();
}

TEST_F(PendingLog, ASingleFileCommitFlushesExactlyFourTimes) {
  StoreFile file;
  ASSERT_EQ(file.open(base_, kShared), 0);
  file.beginWriting();
  const std::uint64_t before = file.osFile().flushCount();
  for (int i = 0; i < 100; ++i) {
    // Named, not a temporary: GCC 12 misreads "x" + temporary (-Wrestrict) at -O3.
    const std::string number = std::to_string(i);
    put(file, "x" + number, std::string(200, 'x'));
  }
  ASSERT_EQ(file.endOperation(), 0);
  EXPECT_EQ(file.osFile().flushCount() - before, 4u);
  // An operation that changed nothing flushes nothing.
  EXPECT_EQ(get(file, "x1"), std::string(200, 'x'));
  ASSERT_EQ(file.endOperation(), 0);
  EXPECT_EQ(file.osFile().flushCount() - before, 4u);
}

}  // namespace
}  // namespace vellico::store

namespace vellico::store {
namespace {

// The flush that makes the pending header durable (counted from 1): the one
// after the header write at offset 0 that comes behind the log's flush.
std::uint64_t commitPointOf(const std::vector<std::int64_t>& journal) {
  bool logFlushed = false;
  for (std::size_t i = 0; i + 1 < journal.size(); ++i) {
    if (journal[i] == -1 && i > 0 && journal[i - 1] != 0) logFlushed = true;
    if (logFlushed && journal[i] == 0 && journal[i + 1] == -1) return i + 2;
  }
  return 0;
}

// A failure at every write and flush of a commit, once and from then on: a
// reported failure before the commit point leaves the old state, a success
// the new one, and a later opening finds the file intact either way. After
// the commit point the commit is finished once more from its log; a disk
// that fails for good keeps it pending, which is reported, and the next
// opening finishes it. And when the disk fails for good at the flush of the
// pending header, that header is written and cannot be taken back, so the
// commit comes true though it failed.
TEST(CommitWriteFailures, EachFailureLeavesExactlyTheOldOrTheNewState) {
  for (const bool secondCommit : {false, true}) {
    std::uint64_t commitPoint = 0;
    std::uint64_t total = 0;
    for (const bool always : {false, true}) {
      // Round 0 fails nothing: it finds the commit point and the count.
      for (std::uint64_t at = 0;; ++at) {
        SCOPED_TRACE(std::string(secondCommit ? "second" : "first") + " commit, failure " +
                     (always ? "from " : "at ") + std::to_string(at));
        TempFolder folder;
        const std::string path = folder.file("F.VDB");
        writeBytes(path, {});
        std::uint64_t counted = 0;
        int result = 0;
        {
          testing::FailingFileSystem layer;
          StoreFile file;
          ASSERT_EQ(file.open(path, kShared), 0);
          file.beginWriting();
          put(file, "id", "");
          if (secondCommit) {
            ASSERT_EQ(file.endOperation(), 0);
            BTree tree(file);
            tree.remove(tree.find(testing::keyOf("id")));
            put(file, "other", "x");
          }
          layer.failAt(at, always);
          result = file.endOperation();
          counted = layer.counted();
          if (at == 0) {
            commitPoint = commitPointOf(layer.journal());
            total = counted;
          }
          ASSERT_GT(commitPoint, 0u);
          layer.failAt(0, false);
          // The same opening goes on with what the disk holds.
          const std::vector<std::string> seen = keys(file);
          const bool committed = (always && at == commitPoint) || at > commitPoint;
          if (result != 0) {
            const std::vector<std::string> old =
                secondCommit ? std::vector<std::string>{"id"} : std::vector<std::string>{};
            const std::vector<std::string> added =
                secondCommit ? std::vector<std::string>{"other"} : std::vector<std::string>{"id"};
            EXPECT_EQ(seen, committed ? added : old);
            if (at > commitPoint) {
              EXPECT_TRUE(always);
            }
          }
          file.close();
        }
        std::vector<std::string> expectedOld, expectedNew = {"id"};
        if (secondCommit) {
          expectedOld = {"id"};
          expectedNew = {"other"};
        }
        StoreFile reopened;
        ASSERT_EQ(reopened.open(path, kShared), 0);
        const bool committed = (always && at == commitPoint) || at > commitPoint;
        EXPECT_EQ(keys(reopened), result != 0 && !committed ? expectedOld : expectedNew)
            << "result " << result;
        reopened.close();
        const IntegrityReport report = checkIntegrity(path);
        EXPECT_TRUE(report.ok()) << report.describe();
        if (::testing::Test::HasFailure() || at >= total) break;
      }
      if (::testing::Test::HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace vellico::store

namespace vellico::store {
namespace {

TEST_F(PendingLog, ARedoThatCannotWriteReadsThroughAndRefusesCommitsUntilItIsDone) {
  testing::FailingFileSystem layer;
  StoreFile file;
  layer.failAt(1, /*always=*/true);
  ASSERT_EQ(file.open(crashed_, kShared), 0);
  // The committed state, read through the log that could not be finished.
  EXPECT_EQ(keys(file), newKeys());
  file.beginWriting();
  put(file, "later", "x");
  // A new log would overwrite the unfinished one.
  EXPECT_EQ(file.endOperation(), platform::errorCodeOf(testing::FailingFileSystem::kIoError));
  EXPECT_EQ(get(file, "later"), "<none>");
  file.endOperation();
  EXPECT_EQ(readBytes(crashed_), crashedBytes_);

  // With a working disk the next operation finishes the log, then commits.
  layer.failAt(0, false);
  EXPECT_EQ(keys(file), newKeys());
  put(file, "later", "x");
  EXPECT_EQ(file.endOperation(), 0);
  file.close();
  StoreFile reopened;
  ASSERT_EQ(reopened.open(crashed_, kSharedRead), 0);
  EXPECT_EQ(get(reopened, "later"), "x");
  EXPECT_EQ(keys(reopened).size(), newKeys().size() + 1);
  reopened.close();
  const IntegrityReport report = checkIntegrity(crashed_);
  EXPECT_TRUE(report.ok()) << report.describe();
}

}  // namespace
}  // namespace vellico::store

namespace vellico::store {
namespace {

// A writer that died while writing pages home leaves some new pages at home
// and the old header at 0, with the log pending and the old changeCount. A
// reader whose copy of the header is up to date must still read the
// committed state through the log, not a mix of old and new pages.
TEST_F(PendingLog, AReaderWithACurrentCopyNoticesALogLeftMidwayHome) {
  writeBytes(crashed_, baseBytes_);
  StoreFile reader(7);
  ASSERT_EQ(reader.open(crashed_, kSharedRead), 0);  // copy taken, no page cached

  Bytes midway = crashedBytes_;
  const Bytes done = readBytes(committed_);
  const std::uint32_t dataEnd = FileHeader::decode(baseBytes_.data()).dataEnd();
  const std::size_t half = 512 + (dataEnd - 512) / 2 / 256 * 256;
  std::copy(done.begin() + 512, done.begin() + static_cast<long>(half), midway.begin() + 512);
  ASSERT_NE(midway, crashedBytes_);
  writeBytes(crashed_, midway);

  EXPECT_EQ(keys(reader), newKeys());
  reader.endOperation();
  EXPECT_EQ(keys(reader), newKeys());  // decided once, then read through
  reader.close();
  EXPECT_EQ(readBytes(crashed_), midway);
}

// An opening that read a crashed writer's log through as a reader and then
// writes must finish that log first: the committed pages are still only in
// it, and a new log would go over it.
TEST_F(PendingLog, AReaderThatReadItThroughFinishesItBeforeWriting) {
  StoreFile file(9);
  ASSERT_EQ(file.open(base_, kShared), 0);
  file.endWriting();
  writeBytes(base_, crashedBytes_);  // another process died after its first phase
  EXPECT_EQ(keys(file), newKeys());
  file.beginWriting();
  put(file, "zzz", "added");
  ASSERT_EQ(file.endOperation(), 0);
  file.close();

  std::vector<std::string> expected = newKeys();
  expected.push_back("zzz");
  StoreFile reader;
  ASSERT_EQ(reader.open(base_, kSharedRead), 0);
  EXPECT_EQ(keys(reader), expected);
  reader.close();
  const IntegrityReport report = checkIntegrity(base_);
  EXPECT_TRUE(report.ok()) << report.describe();
}

// The redo writes every logged image at its home; an image whose home no
// commit writes marks the log as damaged, and the file is refused before
// anything is written.
TEST_F(PendingLog, ALoggedImageWithAHomeNoCommitWritesIsRefusedAndWritesNothing) {
  const FileHeader pending = FileHeader::decode(crashedBytes_.data());
  // The header logged last holds the committed blocks.
  const FileHeader logged = FileHeader::decode(crashedBytes_.data() + pending.logEnd - 512);
  const std::uint32_t dataEnd = static_cast<std::uint32_t>(logged.dataEnd());
  struct Case {
    const char* what;
    std::uint32_t home;
  };
  const Case cases[] = {
      {"far beyond the data", 0x7FFFFF00},
      {"just past the data end", dataEnd},
      {"off the slot grid", 512 + 256 + 17},
      {"inside the header", 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes damaged = crashedBytes_;
    ASSERT_NE(damaged[pending.logStart] | damaged[pending.logStart + 1], 0);  // not the header
    for (int i = 0; i < 4; ++i) {
      damaged[pending.logStart + i] = static_cast<std::uint8_t>(c.home >> (8 * i));
    }
    writeBytes(crashed_, damaged);
    for (const std::uint32_t mode : {kShared, kSharedRead}) {
      StoreFile file;
      EXPECT_EQ(file.open(crashed_, mode), ErrorCode::kInvalidDataFile);
    }
    EXPECT_EQ(readBytes(crashed_), damaged);
  }
}

}  // namespace
}  // namespace vellico::store
