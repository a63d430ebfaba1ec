// Padding ahead of the commits: once a file is no longer small, a commit
// that would grow it writes zeros well beyond its log, so that the next
// commits write in place. What any opening reads, a small file's exact size,
// the cut at the data end and a commit whose pad cannot be written stay as
// they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "store/file/store_file.h"
#include "store/integrity/integrity_check.h"
#include "tests/store/file/failing_file_system.h"
#include "tests/store/file/store_test_support.h"

namespace vellico::store {
namespace {

using testing::Bytes;
using testing::FailingFileSystem;
using testing::get;
using testing::keys;
using testing::put;
using testing::readBytes;
using testing::TempFolder;

constexpr std::uint32_t kShared = 0x42;
constexpr std::uint32_t kCreate = 0x142;
// Commits that end below this never pad; a pad reaches this far beyond them.
constexpr std::uint64_t kSmall = 16 * 1024;
constexpr std::uint64_t kLeastPad = 64 * 1024;

std::uint64_t physicalSize(const std::string& path) {
  return std::filesystem::file_size(path);
}

std::string keyName(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "r%05d", i);
  return name;
}

// Letters that do not compress, so every record takes room of its own.
std::string recordData(int i) {
  std::mt19937 random(static_cast<std::uint32_t>(i));
  std::string data(300, ' ');
  for (char& c : data) c = static_cast<char>('a' + random() % 26);
  return data;
}

// Puts records `from` .. `to` - 1, each committed on its own, and returns
// after how many commits the file's size changed.
int putEachCommitted(StoreFile& file, const std::string& path, int from, int to) {
  int growths = 0;
  for (int i = from; i < to; ++i) {
    const std::uint64_t before = physicalSize(path);
    put(file, keyName(i), recordData(i));
    EXPECT_EQ(file.endOperation(), 0);
    const std::uint64_t after = physicalSize(path);
    if (after != before) {
      ++growths;
      // Grown only by a pad: whole blocks, well beyond the commit's log.
      EXPECT_EQ(after % 4096, 0u) << "commit " << i;
      EXPECT_GE(after, file.header().logEnd + kLeastPad) << "commit " << i;
    }
    EXPECT_GE(after, file.header().logEnd) << "commit " << i;
  }
  return growths;
}

// Opens a new, empty file at `path` for writing, shared with other openers.
void openNew(StoreFile& file, const std::string& path, const std::string& owner = {}) {
  {
    StoreFile create;
    ASSERT_EQ(create.open(path, kCreate, owner), 0);
    ASSERT_EQ(create.close(), 0);
  }
  ASSERT_EQ(file.open(path, kShared, owner), 0);
  file.beginWriting();
}

std::vector<std::string> keysBelow(int count) {
  std::vector<std::string> result;
  for (int i = 0; i < count; ++i) result.push_back(keyName(i));
  return result;
}

TEST(CommitPadding, SmallFilesKeepExactlyTheSizeTheirLogsLeave) {
  TempFolder folder;
  const std::string path = folder.file("SMALL.VDB");
  StoreFile file;
  openNew(file, path);
  std::uint64_t farthestLogEnd = 0;
  int commits = 0;
  for (int i = 0; commits < 500; ++i, ++commits) {
    put(file, keyName(i), recordData(i));
    ASSERT_EQ(file.endOperation(), 0);
    if (file.header().logEnd >= kSmall) break;
    farthestLogEnd = std::max<std::uint64_t>(farthestLogEnd, file.header().logEnd);
    ASSERT_EQ(physicalSize(path), farthestLogEnd) << "commit " << i;
  }
  // Enough commits below the threshold to have grown the file many times.
  EXPECT_GT(commits, 20);
  EXPECT_LT(commits, 500);
}

// With and without an owner string: the zeros are never enciphered, and
// nothing reads them.
TEST(CommitPadding, ALargerFileIsPaddedAheadAndSeldomGrowsWhileEveryOpeningReadsTheSame) {
  for (const std::string owner : {"", "Owner!"}) {
    SCOPED_TRACE("owner '" + owner + "'");
    TempFolder folder;
    const std::string path = folder.file("LARGE.VDB");
    StoreFile file;
    openNew(file, path, owner);
    for (int i = 0; i < 300; ++i) put(file, keyName(i), recordData(i));
    ASSERT_EQ(file.endOperation(), 0);
    ASSERT_GT(file.header().logEnd, kSmall);
    EXPECT_GE(physicalSize(path), file.header().logEnd + kLeastPad);

    // About 350 bytes of new data a commit: without the pad most commits
    // would grow the file.
    EXPECT_LE(putEachCommitted(file, path, 300, 500), 3);
    EXPECT_GT(physicalSize(path), file.header().dataEnd());

    IntegrityOptions options;
    options.owner = owner;
    const IntegrityReport report = checkIntegrity(path, options);
    EXPECT_TRUE(report.ok()) << report.describe();
    EXPECT_EQ(report.records, 500u);
    StoreFile reader;
    ASSERT_EQ(reader.open(path, 0x40, owner), 0);
    EXPECT_EQ(keys(reader), keysBelow(500));
    EXPECT_EQ(get(reader, keyName(499)), recordData(499));
    reader.close();

    // The cut at the data end (table Close, Pack) drops the pad; the next
    // commit that needs room puts one down again.
    file.truncate();
    ASSERT_EQ(file.endOperation(), 0);
    EXPECT_EQ(physicalSize(path), file.header().dataEnd());
    EXPECT_EQ(putEachCommitted(file, path, 500, 501), 1);
    ASSERT_EQ(file.close(), 0);
  }
}

// A file cut at its data end, so that its next commit has to grow it.
class CutFile : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = folder_.file("CUT.VDB");
    StoreFile file;
    openNew(file, path_);
    for (int i = 0; i < 300; ++i) put(file, keyName(i), recordData(i));
    ASSERT_EQ(file.endOperation(), 0);
    file.truncate();
    ASSERT_EQ(file.close(), 0);
    oldBytes_ = readBytes(path_);
  }

  TempFolder folder_;
  std::string path_;
  Bytes oldBytes_;
};

TEST_F(CutFile, APadThatCannotBeWrittenIsCutBackAndTheCommitGoesThrough) {
  FailingFileSystem layer;
  StoreFile file;
  ASSERT_EQ(file.open(path_, kShared), 0);
  file.beginWriting();
  put(file, keyName(300), recordData(300));
  layer.failAt(1, false);  // the first write of the commit: its pad
  ASSERT_EQ(file.endOperation(), 0);
  ASSERT_FALSE(layer.journal().empty());
  // The pad starts at the old end of the file.
  EXPECT_EQ(layer.journal().front(), static_cast<std::int64_t>(oldBytes_.size()));
  // What the pad did not write, it does not keep either.
  EXPECT_EQ(physicalSize(path_), file.header().logEnd);
  ASSERT_EQ(file.close(), 0);

  const IntegrityReport report = checkIntegrity(path_);
  EXPECT_TRUE(report.ok()) << report.describe();
  StoreFile reader;
  ASSERT_EQ(reader.open(path_, 0x40), 0);
  EXPECT_EQ(keys(reader), keysBelow(301));
}

TEST_F(CutFile, ADiskThatFailsFromThePadOnFailsTheCommitAndChangesNoByte) {
  FailingFileSystem layer;
  StoreFile file;
  ASSERT_EQ(file.open(path_, kShared), 0);
  file.beginWriting();
  put(file, keyName(300), recordData(300));
  layer.failAt(1, true);
  EXPECT_EQ(file.endOperation(), platform::errorCodeOf(FailingFileSystem::kIoError));
  layer.failAt(0, false);
  ASSERT_EQ(file.close(), 0);
  EXPECT_EQ(readBytes(path_), oldBytes_);
  StoreFile reader;
  ASSERT_EQ(reader.open(path_, 0x40), 0);
  EXPECT_EQ(keys(reader), keysBelow(300));
}

}  // namespace
}  // namespace vellico::store
