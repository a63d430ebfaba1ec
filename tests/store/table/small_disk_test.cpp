// The tables on a real, small file system (a tmpfs mounted for the test):
// a commit that finds the disk full reports it and loses nothing, a commit
// finds room while some is left, and everything is there once the disk has
// room again. Mounting needs root; elsewhere the tests are skipped.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include "platform/file_system.h"
#include "store/file/store_file.h"
#include "store/integrity/integrity_check.h"
#include "tests/store/file/store_test_support.h"
#include "tests/store/table/table_fixture.h"

namespace vellico::store::testing {
namespace {

// Text that does not pack: `length` letters from a seed.
std::string varied(std::size_t length, unsigned seed) {
  std::string text(length, ' ');
  for (char& c : text) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>('a' + (seed >> 16) % 26);
  }
  return text;
}

class SmallDisk : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    std::filesystem::create_directory(disk_);
    if (::mount("tmpfs", disk_.c_str(), "tmpfs", 0, "size=512k") != 0) {
      GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno)
                   << "); it needs root";
    }
    mounted_ = true;
  }

  void TearDown() override {
    TableTest::TearDown();
    if (mounted_) ::umount2(disk_.c_str(), MNT_DETACH);
  }

  void remount(const char* options, unsigned long flags = 0) {
    ASSERT_EQ(::mount("tmpfs", disk_.c_str(), "tmpfs", MS_REMOUNT | flags, options), 0)
        << std::strerror(errno);
  }

  void resize(const char* size) {
    const std::string options = std::string("size=") + size;
    ASSERT_EQ(::mount("tmpfs", disk_.c_str(), "tmpfs", MS_REMOUNT, options.c_str()), 0)
        << std::strerror(errno);
  }

  // Fills the disk with a file of zeros, then gives `leave` bytes back.
  void fillLeaving(std::size_t leave) {
    const std::string filler = (disk_ / "filler").string();
    std::FILE* out = std::fopen(filler.c_str(), "ab");
    ASSERT_NE(out, nullptr);
    std::vector<char> zeros(4096);
    while (std::fwrite(zeros.data(), 1, zeros.size(), out) == zeros.size()) {
    }
    std::fclose(out);
    const auto size = std::filesystem::file_size(filler);
    ASSERT_GT(size, leave);
    std::filesystem::resize_file(filler, size - leave);
  }

  std::set<std::string> names(TestTable& t) {
    std::set<std::string> out;
    SetKey(t.keyBlocks[0]);
    for (Next(t.table); lastError() == 0; Next(t.table)) out.insert(plainName(t));
    return out;
  }

  void expectSound(const std::string& file) {
    const IntegrityReport report = checkIntegrity(file);
    EXPECT_TRUE(report.ok()) << report.describe();
    EXPECT_FALSE(report.logPending);
  }

  std::filesystem::path disk_ = folder_ / "disk";
  bool mounted_ = false;
  TestTable* t_ = &plainTable("disk/SMALL", {{1}}, {0});
};

TEST_F(SmallDisk, AFullDiskFailsTheAddsWithItsErrorAndLosesNothing) {
  Create(t_->table);
  Open(t_->table, 0x42);
  ASSERT_EQ(lastError(), 0);
  std::set<std::string> added;
  int failures = 0;
  for (int i = 0; failures < 20 && i < 100000; ++i) {
    fillPlain(*t_, numbered("n", i), i);
    Add(t_->table);
    if (lastError() == 0) {
      added.insert(numbered("n", i));
    } else {
      EXPECT_EQ(lastError(), platform::errorCodeOf(platform::FileError::kDiskFull));
      ++failures;
    }
  }
  ASSERT_EQ(failures, 20);
  ASSERT_GT(added.size(), 100u);
  // Closed on the full disk; the records that were reported are all there.
  Close(t_->table);
  Open(t_->table, 0x40);
  EXPECT_EQ(names(*t_), added);
  Close(t_->table);

  resize("2m");
  Open(t_->table, 0x42);
  fillPlain(*t_, "after", 1);
  Add(t_->table);
  EXPECT_EQ(lastError(), 0);
  added.insert("after");
  EXPECT_EQ(names(*t_), added);
  Close(t_->table);
  expectSound(path("disk/SMALL.VDB"));
}

// Data on a read-only mount (root ignores file modes, a mount it does not):
// read-only openings read it; a writer's opening is refused and changes
// nothing.
TEST_F(SmallDisk, ReadOnlyDataOpensForReading) {
  Create(t_->table);
  Open(t_->table, 0x42);
  for (const char* name : {"a", "b", "c"}) {
    fillPlain(*t_, name, 1);
    Add(t_->table);
  }
  Close(t_->table);
  const Bytes before = readBytes(path("disk/SMALL.VDB"));
  remount("size=512k", MS_RDONLY);

  for (int round = 0; round < 2; ++round) {
    Open(t_->table, 0x40);
    ASSERT_EQ(lastError(), 0);
    EXPECT_EQ(Records(t_->table), 3);
    EXPECT_EQ(names(*t_), (std::set<std::string>{"a", "b", "c"}));
    Close(t_->table);
    EXPECT_EQ(lastError(), 0);
  }
  Open(t_->table, 0x42);
  EXPECT_EQ(lastError(), platform::errorCodeOf(platform::FileError::kAccessDenied));
  EXPECT_EQ(readBytes(path("disk/SMALL.VDB")), before);
  remount("size=512k");
}

// A commit that grows the file pads it ahead of its log. With a little less
// room left than the log and the pad together, the pad must give way to the
// log, not take the room the log needs.
TEST_F(SmallDisk, ACommitFindsRoomForItsLogWhenThePadDoesNotFit) {
  resize("8m");
  const std::string name = path("disk/PAD.VDB");
  {
    StoreFile file;
    ASSERT_EQ(file.open(name, 0x142), 0);
    file.beginWriting();
    for (int i = 0; i < 400; ++i) put(file, numbered("k", 1000 + i), varied(300, i));
    ASSERT_EQ(file.endOperation(), 0);
    file.truncate();  // as table Close leaves it: cut at its data end
    ASSERT_EQ(file.close(), 0);
  }
  const Bytes old = readBytes(name);
  // Every other record grows: most pages go into the log.
  const auto commit = [&] {
    StoreFile file;
    EXPECT_EQ(file.open(name, 0x42), 0);
    file.beginWriting();
    for (int i = 0; i < 400; i += 2) {
      BTree tree(file);
      tree.remove(tree.find(keyOf(numbered("k", 1000 + i))));
      put(file, numbered("k", 1000 + i), varied(400, i));
    }
    const int error = file.endOperation();
    EXPECT_EQ(get(file, "k1000"), varied(400, 0));
    file.close();
    return error;
  };
  writeBytes(name, old);
  ASSERT_EQ(commit(), 0);
  const std::uint64_t padded = std::filesystem::file_size(name);
  // A pad of 64 KiB or more beyond a log of more than 24.
  ASSERT_GT(padded, old.size() + 96 * 1024);

  // Room for the log, not for the pad as well.
  writeBytes(name, old);
  fillLeaving(padded - old.size() - 24 * 1024);
  EXPECT_EQ(commit(), 0);
  expectSound(name);
}

}  // namespace
}  // namespace vellico::store::testing
