#include "store/file/store_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "runtime/error_codes.h"
#include "store/file/commit_log.h"
#include "store/integrity/integrity_check.h"
#include "tests/platform/manual_clock.h"
#include "tests/store/file/internal_error_probe.h"
#include "tests/store/file/store_test_support.h"

namespace vellico::store {
namespace {

using testing::Bytes;
using testing::get;
using testing::internalErrorOf;
using testing::keys;
using testing::put;
using testing::readBytes;
using testing::TempFolder;
using testing::writeBytes;

constexpr std::uint32_t kCreate = 0x142;     // create, read and write
constexpr std::uint32_t kShared = 0x42;      // read and write, deny none
constexpr std::uint32_t kSharedRead = 0x40;  // read, deny none

void expectIntact(const std::string& path) {
  const IntegrityReport report = checkIntegrity(path);
  EXPECT_TRUE(report.ok()) << report.describe();
}

TEST(StoreFile, NewFileAfterItsFirstCommitHoldsHeaderRootAndLoggedHeader) {
  TempFolder folder;
  const std::string path = folder.file("NEW.VDB");
  {
    StoreFile file;
    ASSERT_EQ(file.open(path, kCreate), 0);
    EXPECT_EQ(readBytes(path).size(), 0u);  // nothing is written before the first commit
    ASSERT_NE(BTree(file).fetchRoot(), nullptr);
    EXPECT_EQ(file.header().rootPage, -1);
    EXPECT_EQ(file.endOperation(), 0);
    // Four for the commit, one for the empty header put down before it.
    EXPECT_EQ(file.osFile().flushCount(), 5u);
  }
  const Bytes bytes = readBytes(path);
  ASSERT_EQ(bytes.size(), 1280u);

  FileHeader header = FileHeader::newFile();
  header.logStart = header.logEnd = 768;
  header.changeCount = 2;  // 1 when the root was made, raised by the commit
  header.rootPage = 0;
  header.blockEnd[1] = 1;
  for (int c = 2; c <= kSizeClasses; ++c) header.blockStart[c] = header.blockEnd[c] = 1;
  const FileHeader::Bytes expectedHeader = header.encoded();
  EXPECT_TRUE(std::equal(expectedHeader.begin(), expectedHeader.end(), bytes.begin()));

  // The root: home 512, 18 bytes stored and expanded, size bound 18, one
  // record, leaf; the empty record carries both lengths (0, 0); then fill.
  Bytes root = {0x00, 0x02, 0x00, 0x00, 0x12, 0x00, 0x12, 0x00, 0x12,
                0x00, 0x01, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00};
  root.resize(256, 0xB0);
  EXPECT_TRUE(std::equal(root.begin(), root.end(), bytes.begin() + 512));

  // The logged copy of the header names the log it closed.
  header.logStart = 768;
  header.logEnd = 1280;
  const FileHeader::Bytes logged = header.encoded();
  EXPECT_TRUE(std::equal(logged.begin(), logged.end(), bytes.begin() + 768));
  expectIntact(path);
}

TEST(StoreFile, OpenRefusesShortAndForeignHeadersAndReportsMissingFiles) {
  TempFolder folder;
  Bytes foreign(512, 0);
  foreign[14] = 'v';
  foreign[15] = 'e';
  foreign[16] = 'l';
  foreign[17] = 'c';
  struct Case {
    const char* name;
    Bytes content;
    bool create;
    int error;
  };
  const Case cases[] = {
      {"EMPTY.VDB", {}, true, 0},
      {"ONE.VDB", Bytes(1, 0x76), true, 36},
      {"SHORT.VDB", Bytes(511, 0), true, 36},
      {"FOREIGN.VDB", foreign, true, 36},
      {"MISSING.VDB", {}, false, 2},
      {"nofolder/X.VDB", {}, false, 3},
  };
  for (const Case& c : cases) {
    const std::string path = folder.file(c.name);
    if (c.create) writeBytes(path, c.content);
    StoreFile file;
    EXPECT_EQ(file.open(path, kShared), c.error) << c.name;
    EXPECT_EQ(file.isOpen(), c.error == 0) << c.name;
    file.close();
    if (c.create) {
      EXPECT_EQ(readBytes(path), c.content) << c.name << " was changed";
    }
  }
}

// A header whose blocks end past the file's bytes: the first commit would
// put its log at that far data end.
TEST(StoreFile, OpenRefusesBlocksThatEndPastTheFileAndWritesNothing) {
  TempFolder folder;
  auto headerEndingAt = [](std::int32_t blockEnd, std::size_t size) {
    FileHeader header = FileHeader::newFile();
    header.logStart = header.logEnd = 512;
    header.blockStart[kSizeClasses] = blockEnd - kSizeClasses;
    header.blockEnd[kSizeClasses] = blockEnd;
    Bytes bytes(size, 0xB0);
    header.encode(bytes.data());
    return bytes;
  };
  struct Case {
    const char* name;
    Bytes content;
    int error;
  };
  const Case cases[] = {
      // The file the fuzzer found: 557 bytes, class 59 ending at page 3,866,625.
      {"FAR.VDB", headerEndingAt(3866625, 557), 36},
      // One slot of class 59 exactly held, then one byte short of it.
      {"HELD.VDB", headerEndingAt(59, 512 + 59 * 256), 0},
      {"SHORT.VDB", headerEndingAt(59, 512 + 59 * 256 - 1), 36},
  };
  for (const Case& c : cases) {
    const std::string path = folder.file(c.name);
    for (const std::uint32_t mode : {kSharedRead, kShared, kCreate, 0x12u}) {
      writeBytes(path, c.content);
      StoreFile file;
      EXPECT_EQ(file.open(path, mode), c.error) << c.name << " mode " << mode;
      EXPECT_EQ(file.isOpen(), c.error == 0) << c.name;
      file.close();
      EXPECT_EQ(readBytes(path), c.content) << c.name << " mode " << mode << " was changed";
    }
  }
}

// The file is deleted, or another takes its name, under an opening that has
// committed before. A second name keeps the first file reachable, to show
// that nothing reaches it either.
TEST(StoreFile, ACommitToAFileDeletedOrReplacedUnderItFailsWith2AndWritesNothing) {
  for (const bool replace : {false, true}) {
    SCOPED_TRACE(replace ? "replaced" : "deleted");
    TempFolder folder;
    const std::string path = folder.file("DATA.VDB");
    const std::string kept = folder.file("KEPT.VDB");
    const std::string other = folder.file("OTHER.VDB");
    {
      StoreFile make;
      ASSERT_EQ(make.open(other, kCreate), 0);
      put(make, "other", "o");
      ASSERT_EQ(make.close(), 0);
    }
    StoreFile file;
    ASSERT_EQ(file.open(path, kCreate), 0);
    put(file, "before", "b");
    ASSERT_EQ(file.endOperation(), 0);
    std::filesystem::create_hard_link(path, kept);
    const Bytes keptBytes = readBytes(kept);
    const Bytes otherBytes = readBytes(other);
    if (replace) {
      std::filesystem::rename(other, path);
    } else {
      std::filesystem::remove(path);
    }

    for (const char* key : {"after", "again"}) {
      put(file, key, "a");
      EXPECT_EQ(file.endOperation(), ErrorCode::kFileNotFound) << key;
      EXPECT_FALSE(file.changed());
    }
    EXPECT_EQ(keys(file), std::vector<std::string>{"before"});
    EXPECT_EQ(file.close(), 0);
    EXPECT_EQ(readBytes(kept), keptBytes);
    EXPECT_EQ(std::filesystem::exists(path), replace);
    if (replace) {
      EXPECT_EQ(readBytes(path), otherBytes);
    }
    expectIntact(kept);
  }
}

TEST(StoreFile, CommitAndReopenKeepTheRecordsAndTheFileStaysIntact) {
  TempFolder folder;
  const std::string path = folder.file("DATA.VDB");
  std::vector<std::string> expected;
  for (int round = 0; round < 6; ++round) {
    StoreFile file;
    ASSERT_EQ(file.open(path, round == 0 ? kCreate : kShared), 0);
    file.beginWriting();
    for (int i = 0; i < 400; ++i) {
      // Named, not a temporary: GCC 12 misreads "x" + temporary (-Wrestrict) at -O3.
      const std::string number = std::to_string(round);
      const std::string key = "k" + number + "-" + std::to_string(1000 + i);
      put(file, key, std::string(static_cast<std::size_t>(i % 97), static_cast<char>('a' + round)));
      expected.push_back(key);
    }
    // Remove some of the earlier rounds' records as well.
    if (round > 0) {
      for (int i = 0; i < 400; i += 3) {
        const std::string number = std::to_string(round - 1);
        const std::string key = "k" + number + "-" + std::to_string(1000 + i);
        BTree tree(file);
        RecordNode* record = tree.find(testing::keyOf(key));
        ASSERT_NE(record, nullptr) << key;
        tree.remove(record);
        std::erase(expected, key);
      }
    }
    ASSERT_EQ(file.endOperation(), 0);
    ASSERT_EQ(file.close(), 0);
    expectIntact(path);
  }
  std::sort(expected.begin(), expected.end());
  StoreFile file;
  ASSERT_EQ(file.open(path, kSharedRead), 0);
  EXPECT_EQ(keys(file), expected);
  EXPECT_EQ(get(file, "k5-1001"), std::string(1, 'f'));
  file.close();
  const FileHeader header = FileHeader::decode(readBytes(path).data());
  EXPECT_FALSE(header.logPending());
}

TEST(StoreFile, DiscardChangesForgetsEverythingSinceTheLastCommit) {
  TempFolder folder;
  const std::string path = folder.file("DATA.VDB");
  StoreFile file;
  ASSERT_EQ(file.open(path, kCreate), 0);
  put(file, "kept", "1");
  ASSERT_EQ(file.endOperation(), 0);
  const Bytes committed = readBytes(path);

  put(file, "dropped", "2");
  BTree tree(file);
  tree.remove(tree.find(testing::keyOf("kept")));
  EXPECT_TRUE(file.changed());
  file.discardChanges();
  EXPECT_FALSE(file.changed());
  EXPECT_EQ(file.cache().residentCount(), 0u);
  EXPECT_EQ(get(file, "kept"), "1");
  EXPECT_EQ(get(file, "dropped"), "<none>");
  EXPECT_EQ(file.endOperation(), 0);
  EXPECT_EQ(readBytes(path), committed);
}

TEST(StoreFile, DiscardingTheFirstChangesOfANewFileLeavesItNew) {
  TempFolder folder;
  const std::string path = folder.file("DATA.VDB");
  StoreFile file;
  ASSERT_EQ(file.open(path, kCreate), 0);
  put(file, "a", "1");
  file.discardChanges();
  EXPECT_EQ(get(file, "a"), "<none>");
  EXPECT_EQ(file.header().changeCount, 1);  // the root made again
  put(file, "b", "2");
  ASSERT_EQ(file.endOperation(), 0);
  EXPECT_EQ(keys(file), std::vector<std::string>{"b"});
  file.close();
  expectIntact(path);
}

TEST(StoreFile, AnotherOpeningsCommitIsSeenByTheNextOperation) {
  TempFolder folder;
  const std::string path = folder.file("DATA.VDB");
  {
    StoreFile create;
    ASSERT_EQ(create.open(path, kCreate), 0);
    put(create, "a", "1");
    ASSERT_EQ(create.close(), 0);
  }
  StoreFile writer;
  StoreFile reader(500);
  ASSERT_EQ(writer.open(path, kShared), 0);
  ASSERT_EQ(writer.endOperation(), 0);
  ASSERT_EQ(reader.open(path, kSharedRead), 0);
  EXPECT_EQ(get(reader, "a"), "1");
  ASSERT_EQ(reader.endOperation(), 0);
  const std::size_t resident = reader.cache().residentCount();
  EXPECT_GT(resident, 0u);

  // Nothing committed in between: the reader keeps its pages.
  EXPECT_EQ(get(reader, "a"), "1");
  EXPECT_EQ(reader.cache().residentCount(), resident);
  ASSERT_EQ(reader.endOperation(), 0);

  put(writer, "b", "2");
  ASSERT_EQ(writer.endOperation(), 0);
  EXPECT_TRUE(reader.checkHeader());
  EXPECT_EQ(reader.cache().residentCount(), 0u);  // another commit: every page dropped
  EXPECT_EQ(reader.header().changeCount, writer.header().changeCount);
  EXPECT_EQ(get(reader, "b"), "2");
  ASSERT_EQ(reader.endOperation(), 0);
}

// A reader that read through the pending log of a crashed writer, after a
// writer has finished that log and cut the file back: the log it mapped is
// gone though the change count did not rise, so it reads the homes again.
TEST(StoreFile, AReaderLetsGoOfALogThatAWriterFinishedAndCut) {
  TempFolder folder;
  const std::string path = folder.file("LOG.VDB");
  Bytes crashed;
  {
    StoreFile file;
    ASSERT_EQ(file.open(path, kCreate), 0);
    file.beginWriting();
    for (int i = 0; i < 40; ++i) {
      // Named, not a temporary: GCC 12 misreads "x" + temporary (-Wrestrict) at -O3.
      const std::string number = std::to_string(100 + i);
      put(file, "k" + number, std::string(100, 'o'));
    }
    ASSERT_EQ(file.endOperation(), 0);
    file.truncate();
    file.endOperation();
    BTree tree(file);
    tree.remove(tree.find(testing::keyOf("k100")));
    put(file, "k100", std::string(100, 'n'));
    // The first phase only: what a writer killed there leaves.
    ASSERT_EQ(CommitLog::commitPrepare(file), 0);
    crashed = readBytes(path);
    file.discardChanges();
    file.close();
  }
  writeBytes(path, crashed);

  StoreFile reader;
  // Its open reads through the log (and maps it), but not yet the page of "k100".
  ASSERT_EQ(reader.open(path, kSharedRead), 0);
  {
    StoreFile writer;
    ASSERT_EQ(writer.open(path, kShared), 0);  // redoes the log
    writer.beginWriting();
    writer.truncate();  // as table Close does
    writer.endOperation();
    writer.close();
  }
  ASSERT_LT(std::filesystem::file_size(path), crashed.size());
  int error = -1;
  std::string seen;
  error = internalErrorOf([&] { seen = get(reader, "k100"); });
  EXPECT_EQ(error, 0);
  EXPECT_EQ(seen, std::string(100, 'n'));
  EXPECT_EQ(keys(reader).size(), 40u);
}

// A writer that holds the file and does not go on (stopped with SIGSTOP in
// the middle of an operation): the others wait for the store's lock wait,
// then give up saying why, and never hang.
TEST(StoreFile, AFileHeldByAStoppedWriterIsGivenUpAfterTheLockWait) {
  TempFolder folder;
  const std::string path = folder.file("HELD.VDB");
  {
    StoreFile file;
    ASSERT_EQ(file.open(path, kCreate), 0);
    file.beginWriting();
    put(file, "a", "1");
    ASSERT_EQ(file.close(), 0);
  }
  StoreFile reader;  // opened while nobody holds the file
  ASSERT_EQ(reader.open(path, kSharedRead), 0);

  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t writer = ::fork();
  if (writer == 0) {
    StoreFile file;
    if (file.open(path, kShared) != 0) ::_exit(3);
    file.beginWriting();
    put(file, "b", "2");  // takes the writer range until the operation ends
    if (::write(ready[1], "x", 1) != 1) ::_exit(4);
    ::raise(SIGSTOP);
    ::_exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  const auto previousWait = OsFile::lockWait();
  OsFile::setLockWait(std::chrono::milliseconds(300));

  StoreFile late;
  EXPECT_EQ(late.open(path, kSharedRead), ErrorCode::kFileAlreadyLocked);
  EXPECT_EQ(late.open(path, kShared), ErrorCode::kFileAlreadyLocked);
  const IntegrityReport report = checkIntegrity(path);
  EXPECT_FALSE(report.findings.empty());
  EXPECT_NE(report.describe().find("another Vellico process holds the data files"),
            std::string::npos)
      << report.describe();
  EXPECT_EXIT(get(reader, "a"), ::testing::ExitedWithCode(2),
              "Data files held: another Vellico process holds the data files: " + path);

  OsFile::setLockWait(previousWait);
  ::kill(writer, SIGKILL);
  int status = 0;
  ::waitpid(writer, &status, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  EXPECT_EQ(get(reader, "a"), "1");  // free again
}

// A wait that lasts tells once that it waits, then gives up at its bound.
TEST(StoreFile, ALongWaitForALockIsToldOnce) {
  TempFolder folder;
  const std::string path = folder.file("WAIT.VDB");
  writeBytes(path, {});
  StoreFile holder(1);
  ASSERT_EQ(holder.open(path, kShared), 0);
  holder.beginWriting();
  put(holder, "a", "1");  // holds the writer range

  vellico::testing::ManualClock clock;
  int notices = 0;
  OsFile::setLockWaitNotice([&] { ++notices; });
  StoreFile waiter(2);
  EXPECT_EQ(waiter.open(path, kSharedRead), ErrorCode::kFileAlreadyLocked);
  EXPECT_EQ(notices, 1);
  EXPECT_GE(clock.milliseconds(), OsFile::lockWait().count());
  OsFile::setLockWaitNotice({});
  holder.endOperation();
  EXPECT_EQ(waiter.open(path, kSharedRead), 0);
  EXPECT_EQ(notices, 1);
}

TEST(StoreFile, NextRecordNumberCountsBigEndianAndStopsBelowFE) {
  TempFolder folder;
  StoreFile file;
  ASSERT_EQ(file.open(folder.file("NUM.VDB"), kCreate), 0);
  using Number = std::array<std::uint8_t, 4>;
  EXPECT_EQ(file.nextRecordNumber(), (Number{0, 0, 0, 1}));
  EXPECT_TRUE(file.changed());
  file.setRecordNumber({0x00, 0x00, 0x01, 0xFF});
  EXPECT_EQ(file.nextRecordNumber(), (Number{0, 0, 2, 0}));
  file.setRecordNumber({0xFD, 0xFF, 0xFF, 0xFE});
  EXPECT_EQ(file.nextRecordNumber(), (Number{0xFD, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(internalErrorOf([&] { file.nextRecordNumber(); }), 1178);
  file.discardChanges();
  file.endWriting();
  EXPECT_EQ(internalErrorOf([&] { file.nextRecordNumber(); }), 1168);
}

TEST(StoreFile, RecordNumbersSurviveACommit) {
  TempFolder folder;
  const std::string path = folder.file("NUM.VDB");
  {
    StoreFile file;
    ASSERT_EQ(file.open(path, kCreate), 0);
    file.setRecordNumber({0, 0, 0x12, 0x34});
    file.nextRecordNumber();
    ASSERT_EQ(file.close(), 0);
  }
  const Bytes bytes = readBytes(path);
  EXPECT_EQ(Bytes(bytes.begin() + 20, bytes.begin() + 24), (Bytes{0, 0, 0x12, 0x35}));
}

TEST(StoreFile, OwnerStringEnciphersEverythingAndAWrongOneGives36) {
  TempFolder folder;
  const std::string path = folder.file("SECRET.VDB");
  {
    StoreFile file;
    ASSERT_EQ(file.open(path, kCreate, "owner"), 0);
    put(file, "visible?", "plain text data");
    ASSERT_EQ(file.close(), 0);
  }
  const Bytes bytes = readBytes(path);
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_EQ(text.find("vElC"), std::string::npos);
  EXPECT_EQ(text.find("plain text"), std::string::npos);

  struct Case {
    const char* owner;
    int error;
  };
  const Case cases[] = {{"owner", 0}, {"Owner", 36}, {"", 36}, {"owner2", 36}};
  for (const Case& c : cases) {
    StoreFile file;
    EXPECT_EQ(file.open(path, kSharedRead, c.owner), c.error) << c.owner;
    if (c.error == 0) {
      EXPECT_EQ(get(file, "visible?"), "plain text data");
    }
    file.close();
  }
  EXPECT_EQ(readBytes(path), bytes);
}

TEST(StoreFile, ReadersChangeNothingInANewFile) {
  TempFolder folder;
  const std::string path = folder.file("EMPTY.VDB");
  writeBytes(path, {});
  StoreFile file;
  ASSERT_EQ(file.open(path, kSharedRead), 0);
  EXPECT_EQ(keys(file), std::vector<std::string>{});
  EXPECT_EQ(file.close(), 0);
  EXPECT_EQ(readBytes(path).size(), 0u);
}

TEST(StoreFile, WritingThroughAReadOnlyHandleFailsTheCommitWith5AndKeepsTheDisk) {
  TempFolder folder;
  const std::string path = folder.file("DATA.VDB");
  {
    StoreFile file;
    ASSERT_EQ(file.open(path, kCreate), 0);
    put(file, "a", "1");
    ASSERT_EQ(file.close(), 0);
  }
  const Bytes before = readBytes(path);
  StoreFile file;
  ASSERT_EQ(file.open(path, kSharedRead), 0);
  file.beginWriting();
  put(file, "b", "2");
  EXPECT_EQ(file.endOperation(), 5);
  EXPECT_FALSE(file.changed());
  EXPECT_EQ(get(file, "b"), "<none>");
  EXPECT_EQ(get(file, "a"), "1");
  file.close();
  EXPECT_EQ(readBytes(path), before);
}

TEST(StoreFile, TruncateCutsWhatOldLogsLeftBehindAndRemoveFileDeletes) {
  TempFolder folder;
  const std::string path = folder.file("DATA.VDB");
  {
    StoreFile create;
    ASSERT_EQ(create.open(path, kCreate), 0);
    ASSERT_EQ(create.close(), 0);
  }
  StoreFile file;
  ASSERT_EQ(file.open(path, kShared), 0);
  put(file, "a", "1");
  ASSERT_EQ(file.endOperation(), 0);
  EXPECT_EQ(readBytes(path).size(), 1280u);
  file.truncate();
  ASSERT_EQ(file.endOperation(), 0);
  EXPECT_EQ(readBytes(path).size(), 768u);
  expectIntact(path);
  EXPECT_EQ(get(file, "a"), "1");

  put(file, "b", "2");
  EXPECT_EQ(file.removeFile(), 0);
  EXPECT_FALSE(file.changed());
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace vellico::store

namespace vellico::store {
namespace {

TEST(StoreFile, EveryOpenModeCommitsAndReopens) {
  // Deny-write takes the writer lock only around the writes at home; write-only
  // access (0x41, 0x11) still reads the pages it changes.
  const std::uint32_t modes[] = {0x42, 0x02, 0x12, 0x22, 0x32, 0x41, 0x11};
  TempFolder folder;
  for (const std::uint32_t mode : modes) {
    // Named, not a temporary: GCC 12 misreads "x" + temporary (-Wrestrict) at -O3.
    const std::string number = std::to_string(mode);
    const std::string path = folder.file("M" + number + ".VDB");
    writeBytes(path, {});
    for (int round = 0; round < 3; ++round) {
      StoreFile file;
      ASSERT_EQ(file.open(path, mode), 0) << std::hex << mode;
      file.beginWriting();
      for (int i = 0; i < 50; ++i)
        put(file, std::to_string(round * 100 + i), std::string(300, 'v'));
      EXPECT_EQ(file.close(), 0) << std::hex << mode;
    }
    StoreFile reader;
    ASSERT_EQ(reader.open(path, 0x40), 0);
    EXPECT_EQ(keys(reader).size(), 150u) << std::hex << mode;
    reader.close();
    const IntegrityReport report = checkIntegrity(path);
    EXPECT_TRUE(report.ok()) << std::hex << mode << "\n" << report.describe();
  }
}

TEST(StoreFile, AReaderWaitsForAWritersOperationAndThenSeesItsCommit) {
  TempFolder folder;
  const std::string path = folder.file("DATA.VDB");
  writeBytes(path, {});
  StoreFile writer(1);
  StoreFile reader(2);
  ASSERT_EQ(writer.open(path, kShared), 0);
  ASSERT_EQ(reader.open(path, kSharedRead), 0);
  writer.beginWriting();
  put(writer, "a", "1");  // the writer range is held from here to endOperation
  EXPECT_EQ(reader.osFile().lock(0, true, false),
            platform::errorCodeOf(platform::FileError::kLockViolation));
  std::atomic<bool> committed{false};
  std::string seen;
  bool sawCommit = false;
  std::thread reading([&] {
    seen = get(reader, "a");
    sawCommit = committed.load();
    reader.endOperation();
  });
  committed = true;
  ASSERT_EQ(writer.endOperation(), 0);
  reading.join();
  EXPECT_TRUE(sawCommit);
  EXPECT_EQ(seen, "1");
  // Readers share: two readers hold their slots at once, and keep a writer
  // out. The second is given the first one's slot and moves on.
  const std::uint32_t taken = reader.osFile().readerSlot();
  StoreFile second(taken);
  ASSERT_EQ(second.open(path, kSharedRead), 0);
  EXPECT_EQ(get(reader, "a"), "1");
  EXPECT_EQ(get(second, "a"), "1");
  EXPECT_EQ(reader.osFile().readerSlot(), taken);
  EXPECT_EQ(second.osFile().readerSlot(), taken + 1);
  EXPECT_EQ(writer.osFile().lock(0, false, false),
            platform::errorCodeOf(platform::FileError::kLockViolation));
  reader.endOperation();
  second.endOperation();
  EXPECT_EQ(writer.osFile().lock(0, false, false), 0);
  writer.osFile().unlock(0, false);
}

TEST(StoreFile, MovingPagesFixesTheRootOrTheParentEntry) {
  TempFolder folder;
  const std::string path = folder.file("MOVE.VDB");
  writeBytes(path, {});
  StoreFile file;
  ASSERT_EQ(file.open(path, kShared), 0);
  file.beginWriting();
  for (int i = 0; i < 400; ++i) put(file, "key" + std::to_string(1000 + i), std::string(100, 'm'));
  ASSERT_EQ(file.endOperation(), 0);
  const std::vector<std::string> before = keys(file);

  // The root moves: the header follows it.
  const std::int32_t root = file.header().rootPage;
  file.movePage(root, -50);
  EXPECT_EQ(file.header().rootPage, -50);
  // A child moves: its parent entry follows it.
  CachedPage* rootPage = file.fetchPage(-50);
  ASSERT_GT(rootPage->level, 0);
  RecordNode* entry = rootPage->records.last();
  const std::int32_t child = entry->child;
  file.movePage(child, -51);
  EXPECT_EQ(entry->child, -51);
  EXPECT_TRUE(file.fetchPage(-51)->changed);
  EXPECT_EQ(keys(file), before);
  // Renumbering alone leaves the slots behind: only a commit's relocation
  // may use it, so give the changes up.
  file.setChanged();
  file.discardChanges();
  EXPECT_EQ(keys(file), before);
  EXPECT_EQ(file.header().rootPage, root);
}

TEST(StoreFile, MovingAnEmptyPageOrOneWithoutAParentIsAnInternalError) {
  TempFolder folder;
  const std::string path = folder.file("MOVE.VDB");
  writeBytes(path, {});
  StoreFile file;
  ASSERT_EQ(file.open(path, kShared), 0);
  file.beginWriting();
  for (int i = 0; i < 400; ++i) put(file, "key" + std::to_string(1000 + i), std::string(100, 'm'));
  CachedPage* empty = file.newPage(0);
  EXPECT_EQ(testing::internalErrorOf([&] { file.movePage(empty->pageNumber, -90); }), 1896);
  CachedPage* orphan = file.newPage(0);
  orphan->records.insert(RecordNode::make(testing::keyOf("key1200x"), {}));
  EXPECT_EQ(testing::internalErrorOf([&] { file.movePage(orphan->pageNumber, -91); }), 1899);
  file.discardChanges();
}

}  // namespace
}  // namespace vellico::store
