/*
 * Checks the in-memory layer through its public calls: opening and sharing, locks, durability,
 * fault plans and restarts, and at the end a counting layer stacked on top of it. Tests build
 * their own layer, and the table-driven ones build a new one for each row, so no state passes
 * between cases. The crash tests share one order: set the file, open it, arm the plan, write and
 * flush, close, restart, then compare the content. Arming comes after the setup so that the count
 * starts at the first write under test.
 */
#include "tests/store/integrity/fault_file_system.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/store/integrity/counting_file_system.h"

namespace vellico::testing {
namespace {

using platform::File;
using platform::FileError::kDiskFull;
using platform::FileError::kLockViolation;
using platform::FileError::kNone;
using platform::FileError::kSharingViolation;
namespace OpenMode = platform::OpenMode;

// Denies nothing, so several Files can hold the same path at once, as the lock and restart tests
// need.
constexpr std::uint32_t kShared = OpenMode::kReadWrite | OpenMode::kDenyNone;
// A plan's error must have a positive code, since write and flush recognise a failure by a verdict
// above 0.
constexpr platform::FileError kIoError = static_cast<platform::FileError>(29);

Bytes filled(std::size_t n, std::uint8_t value) {
  return Bytes(n, value);
}

// The error starts at -1 so that an open which forgets to set it is noticed. EXPECT does not end
// the test, so after a failed open the caller receives null.
std::unique_ptr<File> openOrFail(FaultFileSystem& fs, const std::string& path, std::uint32_t mode) {
  platform::FileError error = static_cast<platform::FileError>(-1);
  auto file = fs.open(path, mode, &error);
  EXPECT_EQ(error, kNone) << path;
  return file;
}

// Compares the error alone, not the number of bytes written, so the same helper serves writes that
// are meant to be refused.
void writeBytes(File& file, std::uint64_t offset, const Bytes& bytes,
                platform::FileError expectError = kNone) {
  const auto result = file.write(offset, bytes.data(), bytes.size());
  EXPECT_EQ(result.error, expectError);
}

TEST(FaultFileSystem, OpensExistingAndCreatesOnlyWithTheCreateBit) {
  FaultFileSystem fs;
  platform::FileError error = platform::FileError::kNone;
  EXPECT_EQ(fs.open("A.VDB", kShared, &error), nullptr);
  EXPECT_EQ(error, platform::FileError::kFileNotFound);
  // The returned File is a temporary that closes at the end of this statement, while the file it
  // created stays in the layer.
  EXPECT_NE(fs.open("A.VDB", kShared | OpenMode::kCreate, &error), nullptr);
  EXPECT_EQ(error, kNone);
  EXPECT_TRUE(fs.exists("A.VDB"));
  EXPECT_EQ(fs.remove("A.VDB"), kNone);
  EXPECT_FALSE(fs.exists("A.VDB"));
  EXPECT_EQ(fs.remove("A.VDB"), platform::FileError::kFileNotFound);
}

// Runs pairs of modes against one file. The outcome depends on both sides: each opener's access
// has to be allowed by the other's sharing.
TEST(FaultFileSystem, SharingModesRefuseWhatTheyDeny) {
  struct Case {
    std::uint32_t first;
    std::uint32_t second;
    platform::FileError expected;
  };
  // In the row with kWrite and kDenyRead followed by kWrite and kDenyNone, neither side asks to
  // read, so the denial has nothing to refuse and the expected error is kNone.
  const Case cases[] = {
      {OpenMode::kReadWrite | OpenMode::kDenyNone, OpenMode::kReadWrite | OpenMode::kDenyNone,
       kNone},
      {OpenMode::kReadWrite | OpenMode::kCompatible, OpenMode::kRead | OpenMode::kDenyNone, kNone},
      {OpenMode::kReadWrite | OpenMode::kDenyAll, OpenMode::kRead | OpenMode::kDenyNone,
       kSharingViolation},
      {OpenMode::kRead | OpenMode::kDenyWrite, OpenMode::kRead | OpenMode::kDenyWrite, kNone},
      {OpenMode::kRead | OpenMode::kDenyWrite, OpenMode::kReadWrite | OpenMode::kDenyNone,
       kSharingViolation},
      {OpenMode::kWrite | OpenMode::kDenyRead, OpenMode::kRead | OpenMode::kDenyNone,
       kSharingViolation},
      {OpenMode::kWrite | OpenMode::kDenyRead, OpenMode::kWrite | OpenMode::kDenyNone, kNone},
      // The newcomer's own sharing must allow what the first opener does.
      {OpenMode::kReadWrite | OpenMode::kDenyNone, OpenMode::kRead | OpenMode::kDenyWrite,
       kSharingViolation},
  };
  for (const auto& c : cases) {
    FaultFileSystem fs;
    fs.setFile("F", {});
    platform::FileError error = static_cast<platform::FileError>(-1);
    auto first = fs.open("F", c.first, &error);
    // Stops the test here, because a missing first opener would make the second open succeed for
    // the wrong reason.
    ASSERT_NE(first, nullptr);
    auto second = fs.open("F", c.second, &error);
    EXPECT_EQ(error, c.expected) << std::hex << c.first << " then " << c.second;
    EXPECT_EQ(second == nullptr, c.expected != kNone);
    // Once the first opener is gone the second may open.
    first.reset();
    // Closes the second File too where it was opened, so the last open meets no opener and has to
    // succeed in every row.
    second.reset();
    EXPECT_NE(fs.open("F", c.second, &error), nullptr);
  }
}

TEST(FaultFileSystem, AccessModeLimitsReadsAndWrites) {
  FaultFileSystem fs;
  fs.setFile("F", filled(64, 1));
  auto reader = openOrFail(fs, "F", OpenMode::kRead | OpenMode::kDenyNone);
  // Both Files may be open together because neither denies anything; what limits them below is
  // their own access mode.
  auto writer = openOrFail(fs, "F", OpenMode::kWrite | OpenMode::kDenyNone);
  Bytes buffer(64);
  // The write is refused before any byte is stored, which is why the last read but one still finds
  // 64 bytes to return.
  writeBytes(*reader, 0, buffer, platform::FileError::kAccessDenied);
  EXPECT_EQ(writer->read(0, buffer.data(), 64).error, platform::FileError::kAccessDenied);
  EXPECT_EQ(reader->read(0, buffer.data(), 64).bytes, 64u);
  // A read past the end is short, not an error.
  EXPECT_EQ(reader->read(32, buffer.data(), 64).bytes, 32u);
}

// Follows one range through two openers. Locks belong to the File that took them, yet a second
// request for the same range fails even from that File.
TEST(FaultFileSystem, LocksConflictBetweenOpenersAndAreNotReentrant) {
  FaultFileSystem fs;
  fs.setFile("F", {});
  auto a = openOrFail(fs, "F", kShared);
  auto b = openOrFail(fs, "F", kShared);
  const std::uint64_t base = 0x80000000u;
  EXPECT_EQ(a->lock(base, 0x3FF, false), kNone);
  EXPECT_EQ(a->lock(base, 0x3FF, false), kLockViolation);
  EXPECT_EQ(b->lock(base + 5, 1, false), kLockViolation);
  // The first range covers base up to base + 0x3FE, so base + 0x3FF is the first free byte. The
  // wait flag is true here and the call still returns at once.
  EXPECT_EQ(b->lock(base + 0x3FF, 1, true), kNone) << "just past the range is free";
  EXPECT_NE(b->unlock(base, 0x3FF), kNone) << "not b's lock";
  EXPECT_EQ(a->unlock(base, 0x3FF), kNone);
  // Possible now that the wide range is released. It lies inside that range, so it would block the
  // last lock of this test if closing `b` did not drop it.
  EXPECT_EQ(b->lock(base + 5, 1, false), kNone);
  // Closing an opener drops its locks.
  b.reset();
  EXPECT_EQ(a->lock(base, 0x3FF, false), kNone);
}

TEST(FaultFileSystem, FlushMakesWritesDurable) {
  FaultFileSystem fs;
  fs.setFile("F", filled(512, 0));
  auto file = openOrFail(fs, "F", kShared);
  writeBytes(*file, 0, filled(64, 7));
  EXPECT_EQ(fs.content("F")[0], 7);
  // Between write and flush the two images differ: the process reads 7 while the disk still holds
  // 0.
  EXPECT_EQ(fs.durableContent("F")[0], 0);
  ASSERT_EQ(fs.pendingWrites().size(), 1u);
  EXPECT_EQ(file->flush(), kNone);
  EXPECT_EQ(fs.durableContent("F")[0], 7);
  EXPECT_TRUE(fs.pendingWrites().empty());
  EXPECT_EQ(fs.counts().writes, 1u);
  EXPECT_EQ(fs.counts().flushes, 1u);
}

// Pending writes of both files share one list, so a flush has to pick out its own by path and
// leave the rest.
TEST(FaultFileSystem, FlushOfOneFileLeavesTheOthersPending) {
  FaultFileSystem fs;
  auto a = openOrFail(fs, "A", kShared | OpenMode::kCreate);
  auto b = openOrFail(fs, "B", kShared | OpenMode::kCreate);
  writeBytes(*a, 0, filled(64, 1));
  writeBytes(*b, 0, filled(64, 2));
  EXPECT_EQ(a->flush(), kNone);
  ASSERT_EQ(fs.pendingWrites().size(), 1u);
  EXPECT_EQ(fs.pendingWrites()[0].path, "B");
  a.reset();
  b.reset();
  // With no fate function the pending writes are lost, and B's write is the one still pending.
  fs.restart();
  EXPECT_EQ(fs.content("A"), filled(64, 1));
  // B itself comes back, since its creation reached the layer's file map at once; its 64 bytes do
  // not.
  EXPECT_TRUE(fs.content("B").empty());
}

// Runs the same six operations against different crash points and compares what is left after the
// power loss.
TEST(FaultFileSystem, CrashStopsTheCountedOperationAndEverythingAfter) {
  struct Case {
    FaultTarget target;
    std::uint64_t at;
    Bytes expectedDurable;
  };
  // The sequence is: write 1, flush, write 2, flush, write 3, flush.
  const Case cases[] = {
      {FaultTarget::kWritesAndFlushes, 1, filled(64, 0)},
      {FaultTarget::kWritesAndFlushes, 2, filled(64, 0)},
      {FaultTarget::kWritesAndFlushes, 3, filled(64, 1)},
      {FaultTarget::kWrites, 3, filled(64, 2)},
      {FaultTarget::kFlushes, 3, filled(64, 2)},
      {FaultTarget::kFlushes, 4, filled(64, 3)},  // never reached
  };
  // With both kinds counted, position 3 is the second write: write 1 and its flush are through, so
  // the disk holds 1. With flushes counted, position 3 is the last flush: write 3 is pending and
  // then lost, so the disk holds 2.
  for (const auto& c : cases) {
    FaultFileSystem fs;
    fs.setFile("F", filled(64, 0));
    auto file = openOrFail(fs, "F", kShared);
    // The plan's error is left at its default, as a crash does not report one.
    fs.arm({FaultKind::kCrash, c.target, c.at});
    for (std::uint8_t v = 1; v <= 3; ++v) {
      writeBytes(*file, 0, filled(64, v));
      EXPECT_EQ(file->flush(), kNone) << "a crashed process notices nothing";
    }
    // The dead process still reads what it wrote.
    EXPECT_EQ(fs.content("F"), filled(64, 3));
    file.reset();
    fs.restart();
    EXPECT_EQ(fs.content("F"), c.expectedDurable) << "at " << c.at;
  }
}

// Two writes of 512 bytes stand side by side in a 1024-byte file, so the content shows which of
// them arrived and how much of it.
TEST(FaultFileSystem, PowerLossAppliesTheChosenFateOfEachPendingWrite) {
  struct Case {
    WriteFate first;
    WriteFate second;
    Bytes expected;
  };
  Bytes tornHeader = filled(1024, 0);
  // Half of the 512-byte first write arrives, so 256 bytes hold 2 and the rest stays 0.
  std::fill_n(tornHeader.begin(), 256, 2);
  Bytes bothApplied = filled(1024, 0);
  std::fill_n(bothApplied.begin(), 512, 2);
  std::fill_n(bothApplied.begin() + 512, 512, 3);
  Bytes onlySecond = filled(1024, 0);
  std::fill_n(onlySecond.begin() + 512, 512, 3);
  const Case cases[] = {
      {WriteFate::kLost, WriteFate::kLost, filled(1024, 0)},
      {WriteFate::kApplied, WriteFate::kApplied, bothApplied},
      {WriteFate::kLost, WriteFate::kApplied, onlySecond},
      {WriteFate::kTorn, WriteFate::kLost, tornHeader},
  };
  for (const auto& c : cases) {
    FaultFileSystem fs;
    fs.setFile("F", filled(1024, 0));
    auto file = openOrFail(fs, "F", kShared);
    // Crashing at the flush lets both writes through to the pending list; the flush is then
    // dropped and leaves them there for the restart.
    fs.arm({FaultKind::kCrash, FaultTarget::kFlushes, 1});
    writeBytes(*file, 0, filled(512, 2));
    writeBytes(*file, 512, filled(512, 3));
    EXPECT_EQ(file->flush(), kNone);
    ASSERT_EQ(fs.pendingWrites().size(), 2u);
    file.reset();
    // Pending writes are numbered oldest first, so index 0 is the write at offset 0.
    fs.restart([&](std::size_t i, const PendingWrite&) { return i == 0 ? c.first : c.second; });
    EXPECT_EQ(fs.content("F"), c.expected);
    // A restart ends with both images equal, so the durable one must match as well.
    EXPECT_EQ(fs.durableContent("F"), c.expected);
    EXPECT_TRUE(fs.pendingWrites().empty());
  }
}

TEST(FaultFileSystem, WriteFailuresOnceOrFromThenOn) {
  struct Case {
    FaultKind kind;
    FaultTarget target;
    platform::FileError error;
    // Results of: write 1, flush 1, write 2, flush 2.
    platform::FileError results[4];
  };
  const Case cases[] = {
      {FaultKind::kFailOnce, FaultTarget::kWrites, kDiskFull, {kDiskFull, kNone, kNone, kNone}},
      {FaultKind::kFailOnce,
       FaultTarget::kWritesAndFlushes,
       kIoError,
       {kNone, kIoError, kNone, kNone}},
      {FaultKind::kFailAlways,
       FaultTarget::kWrites,
       kDiskFull,
       {kDiskFull, kNone, kDiskFull, kNone}},
      {FaultKind::kFailAlways, FaultTarget::kFlushes, kIoError, {kNone, kIoError, kNone, kIoError}},
  };
  for (const auto& c : cases) {
    FaultFileSystem fs;
    fs.setFile("F", filled(64, 0));
    auto file = openOrFail(fs, "F", kShared);
    // The row that counts both kinds needs position 2 to strike flush 1, as write 1 is counted
    // first. The other rows count one kind and strike its first operation.
    fs.arm({c.kind, c.target,
            c.kind == FaultKind::kFailOnce && c.target != FaultTarget::kWrites ? 2u : 1u, c.error});
    platform::FileError got[4];
    // The temporary buffer lives until the end of the statement, which is long enough because
    // write copies the bytes.
    got[0] = file->write(0, filled(64, 1).data(), 64).error;
    got[1] = file->flush();
    got[2] = file->write(0, filled(64, 2).data(), 64).error;
    got[3] = file->flush();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(got[i], c.results[i]) << "step " << i;
    // A failed write changes nothing, in the process's view or on the disk.
    if (got[0] != kNone && got[2] != kNone) {
      EXPECT_EQ(fs.content("F"), filled(64, 0));
    }
    // A failing plan reports errors but leaves the process running, unlike a crash.
    EXPECT_FALSE(fs.crashed());
  }
}

TEST(FaultFileSystem, FilesOfTheCrashedProcessCannotTouchTheDiskAfterRestart) {
  FaultFileSystem fs;
  fs.setFile("F", filled(64, 0));
  auto stale = openOrFail(fs, "F", OpenMode::kReadWrite | OpenMode::kDenyAll);
  EXPECT_EQ(stale->lock(0x80000000u, 0x3FF, false), kNone);
  // A restart needs no crash before it; the power can fail at any moment.
  fs.restart();
  // Its lock and its exclusive sharing died with it.
  auto fresh = openOrFail(fs, "F", kShared);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->lock(0x80000000u, 0x3FF, false), kNone);
  // Succeeds on the old node that `stale` still holds, so the caller sees no error although the
  // new file stays as it was.
  writeBytes(*stale, 0, filled(64, 9));
  EXPECT_EQ(stale->flush(), kNone);
  // Closing removes the opener and lock from the old node; those of `fresh` are kept in the new
  // one.
  stale.reset();
  EXPECT_EQ(fs.content("F"), filled(64, 0));
  EXPECT_TRUE(fs.pendingWrites().empty());
}

TEST(FaultFileSystem, TruncationIsPendingUntilFlushed) {
  FaultFileSystem fs;
  fs.setFile("F", filled(1024, 5));
  auto file = openOrFail(fs, "F", kShared);
  EXPECT_EQ(file->truncate(512), kNone);
  // The process sees the new size at once.
  EXPECT_EQ(file->size(), 512);
  file.reset();
  fs.restart();
  // The truncation was still pending and is lost, so the file has its old length again.
  EXPECT_EQ(fs.content("F").size(), 1024u);
}

TEST(CountingFileSystem, CountsEveryCallAndPassesItOn) {
  FaultFileSystem disk;
  // Stacked on the fault layer, so what arrives below can be checked separately from what was
  // counted above.
  CountingFileSystem counting(&disk);
  platform::FileError error = static_cast<platform::FileError>(-1);
  auto file = counting.open("F", kShared | OpenMode::kCreate, &error);
  ASSERT_NE(file, nullptr);
  writeBytes(*file, 0, filled(64, 4));
  EXPECT_EQ(file->flush(), kNone);
  Bytes back(64);
  EXPECT_EQ(file->read(0, back.data(), 64).bytes, 64u);
  EXPECT_EQ(file->lock(0x80000000u, 1, false), kNone);
  EXPECT_EQ(file->unlock(0x80000000u, 1), kNone);
  EXPECT_EQ(file->size(), 64);
  const IoCounts& c = counting.counts();
  EXPECT_EQ(c.opens, 1u);
  EXPECT_EQ(c.writes, 1u);
  EXPECT_EQ(c.flushes, 1u);
  EXPECT_EQ(c.reads, 1u);
  EXPECT_EQ(c.locks, 1u);
  EXPECT_EQ(c.unlocks, 1u);
  EXPECT_EQ(c.sizes, 1u);
  // One open, write, flush, read, lock, unlock and size call make 7. The sum is taken before the
  // failing open below, so it does not depend on whether that one counts.
  EXPECT_EQ(c.total(), 7u);
  EXPECT_EQ(back, filled(64, 4));
  EXPECT_EQ(disk.durableContent("F"), filled(64, 4)) << "the calls reached the layer below";
  EXPECT_EQ(counting.open("MISSING", kShared, &error), nullptr);
  EXPECT_EQ(error, platform::FileError::kFileNotFound);
}

}  // namespace
}  // namespace vellico::testing
