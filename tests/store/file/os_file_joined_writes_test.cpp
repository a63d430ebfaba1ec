// Writes that continue each other reach the file as one write, and nothing
// can tell the difference: reads, flushes, truncation, locks and the write
// error all see every write made before them, and the bytes on the disk are
// the same as when each write goes to the file by itself.
#include <gtest/gtest.h>

#include <functional>
#include <numeric>

#include "store/file/os_file.h"
#include "tests/store/file/failing_file_system.h"
#include "tests/store/file/store_test_support.h"

namespace vellico::store {
namespace {

using testing::Bytes;
using testing::FailingFileSystem;
using testing::readBytes;
using testing::TempFolder;

constexpr std::uint32_t kLayerShared =
    platform::OpenMode::kReadWrite | platform::OpenMode::kDenyNone;
constexpr std::int64_t kFlush = -1;

Bytes filled(std::size_t length, std::uint8_t first) {
  Bytes bytes(length);
  std::iota(bytes.begin(), bytes.end(), first);
  return bytes;
}

struct Write {
  std::uint64_t offset;
  Bytes bytes;
};

// Runs, touches and rewrites, in one sequence.
std::vector<Write> sampleWrites() {
  return {{0, filled(512, 1)},    {512, filled(256, 2)},  {768, filled(64, 3)},
          {4096, filled(128, 4)}, {64, filled(64, 5)},    {128, filled(1024, 6)},
          {1152, filled(192, 7)}, {8192, filled(320, 8)}, {8512, filled(64, 9)}};
}

TEST(OsFileJoinedWrites, ConsecutiveWritesReachTheFileAsOneWhenSomethingElseComes) {
  TempFolder folder;
  const std::string path = folder.file("JOINED.VDB");
  FailingFileSystem layer;
  OsFile file(1);
  ASSERT_EQ(file.open(path, kLayerShared | platform::OpenMode::kCreate, {}), 0);
  layer.failAt(0, false);
  Bytes a = filled(512, 1), b = filled(256, 2), c = filled(64, 3);
  file.write(0, a.data(), a.size());
  file.write(512, b.data(), b.size());
  file.write(768, c.data(), c.size());
  EXPECT_TRUE(layer.journal().empty());

  // A read sees them, so they go first, as one.
  Bytes back(832);
  ASSERT_EQ(file.read(0, back.data(), back.size()), back.size());
  EXPECT_EQ(Bytes(back.begin(), back.begin() + 512), a);
  EXPECT_EQ(layer.journal(), (std::vector<std::int64_t>{0}));

  // A write elsewhere hands on the run before it; a flush hands on the rest.
  Bytes d = filled(128, 4);
  file.write(4096, d.data(), d.size());
  file.write(4224, d.data(), d.size());
  file.write(64, c.data(), c.size());
  file.flush();
  EXPECT_EQ(layer.journal(), (std::vector<std::int64_t>{0, 4096, 64, kFlush}));
  // So do the size, truncation, locks and closing.
  for (const auto& [what, step] : std::vector<std::pair<const char*, std::function<void()>>>{
           {"size", [&] { EXPECT_EQ(file.size(), 4352); }},
           {"truncate", [&] { file.truncateAt(4352); }},
           {"lock", [&] { EXPECT_EQ(file.lock(0, false, false), 0); }},
           {"unlock", [&] { file.unlock(0, false); }},
           {"close", [&] { file.close(); }}}) {
    SCOPED_TRACE(what);
    if (!file.isOpen()) {
      ASSERT_EQ(file.open(path, kLayerShared, {}), 0);
    }
    layer.failAt(0, false);
    file.write(2048, d.data(), d.size());
    step();
    EXPECT_EQ(layer.journal(), (std::vector<std::int64_t>{2048}));
  }
}

// The same writes, joined or each followed by a flush (which hands it on at
// once), leave the same bytes, with and without an owner string.
TEST(OsFileJoinedWrites, TheDiskHoldsTheSameBytesAsWithEveryWriteOnItsOwn) {
  for (const std::string owner : {"", "Owner!"}) {
    SCOPED_TRACE("owner '" + owner + "'");
    TempFolder folder;
    Bytes image[2];
    for (const bool alone : {false, true}) {
      const std::string path = folder.file(alone ? "ALONE.VDB" : "JOINED.VDB");
      OsFile file(1);
      ASSERT_EQ(file.open(path, kLayerShared | platform::OpenMode::kCreate, owner), 0);
      for (Write& write : sampleWrites()) {
        const Bytes given = write.bytes;
        file.write(write.offset, write.bytes.data(), write.bytes.size());
        EXPECT_EQ(write.bytes, given) << "the caller's buffer is left as it was";
        if (alone) file.flush();
      }
      Bytes back(8576);
      ASSERT_EQ(file.read(0, back.data(), back.size()), back.size());
      EXPECT_EQ(Bytes(back.begin() + 128, back.begin() + 1152), filled(1024, 6));
      EXPECT_EQ(Bytes(back.begin() + 8512, back.end()), filled(64, 9));
      file.close();
      image[alone] = readBytes(path);
    }
    EXPECT_EQ(image[0], image[1]);
  }
}

TEST(OsFileJoinedWrites, AFailedJoinedWriteIsTheWriteErrorAndLaterWritesAreSkipped) {
  TempFolder folder;
  const std::string path = folder.file("FAILED.VDB");
  FailingFileSystem layer;
  OsFile file(1);
  ASSERT_EQ(file.open(path, kLayerShared | platform::OpenMode::kCreate, {}), 0);
  Bytes a = filled(512, 1);
  layer.failAt(1, false);
  file.write(0, a.data(), a.size());
  file.write(512, a.data(), a.size());
  EXPECT_EQ(file.writeError(), platform::errorCodeOf(FailingFileSystem::kIoError));
  file.write(4096, a.data(), a.size());
  file.flush();
  EXPECT_EQ(layer.journal(), (std::vector<std::int64_t>{0, kFlush}));
  EXPECT_EQ(file.size(), 0);

  // Cleared, writes go through again; a clear hands on what came before it.
  file.clearWriteError();
  file.write(0, a.data(), a.size());
  file.clearWriteError();
  EXPECT_EQ(file.writeError(), 0);
  EXPECT_EQ(file.size(), 512);
}

}  // namespace
}  // namespace vellico::store
