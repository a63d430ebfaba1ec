/*
 * Drives OsFile and StoreFile against real files in a temporary folder, with two or three objects
 * open on the same path standing in for separate openers. Most tests share a fixture that lays
 * down a file of 1024 zero bytes, and the expected sizes and short reads follow from that length.
 * They cover region locks, number locks, checks on misuse, kept write errors and growth ahead of
 * the data. The last test leaves the fixture and pairs StoreFile open modes.
 */
#include "store/file/os_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "store/file/store_file.h"
#include "tests/store/file/internal_error_probe.h"
#include "tests/store/file/store_test_support.h"

namespace vellico::store {
namespace {

using testing::internalErrorOf;
using testing::TempFolder;
using testing::writeBytes;

constexpr std::uint32_t kLayerShared =
    platform::OpenMode::kReadWrite | platform::OpenMode::kDenyNone;
// What lock() and lockNumber() return when someone else holds the region; 0 means it was granted.
constexpr int kHeld = platform::errorCodeOf(platform::FileError::kLockViolation);

class OsFileLocks : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = folder_.file("LOCKS.VDB");
    writeBytes(path_, std::vector<std::uint8_t>(1024, 0));
  }
  // A failed ASSERT here ends only this helper, so the calling test still runs on with the failure
  // recorded.
  void open(OsFile& file) { ASSERT_EQ(file.open(path_, kLayerShared, {}), 0); }

  TempFolder folder_;
  std::string path_;
};

// A reader takes one slot and a writer the range over the slots. Readers on slots 5 and 6
// therefore don't meet, while a pairing with a writer in it does.
TEST_F(OsFileLocks, WriterExcludesWritersAndReadersAndReadersShare) {
  struct Case {
    bool firstReader;
    bool secondReader;
    int second;
  };
  const Case cases[] = {
      {false, false, kHeld},  // writer, writer
      {false, true, kHeld},   // writer, reader
      {true, false, kHeld},   // reader, writer
      {true, true, 0},        // reader, reader on other slots
  };
  for (const Case& c : cases) {
    OsFile first(5);
    OsFile second(6);
    open(first);
    open(second);
    ASSERT_EQ(first.lock(0, c.firstReader, false), 0);
    EXPECT_EQ(second.lock(0, c.secondReader, false), c.second)
        << c.firstReader << "," << c.secondReader;
    first.unlock(0, c.firstReader);
    // Once released, the second gets it.
    if (c.second != 0) {
      EXPECT_EQ(second.lock(0, c.secondReader, false), 0);
      second.unlock(0, c.secondReader);
    } else {
      second.unlock(0, c.secondReader);
    }
  }
}

// The third argument of lock() asks to wait. A waiting reader that finds its slot taken tries the
// next one instead, so 5 becomes 6, and 1022, the last slot, wraps to 0.
TEST_F(OsFileLocks, AReaderMeetingATakenSlotMovesOnAndStaysInsideTheWriterRange) {
  struct Case {
    std::uint32_t slot;
    std::uint32_t movedTo;
  };
  const Case cases[] = {{5, 6}, {1021, 1022}, {1022, 0}};
  for (const Case& c : cases) {
    OsFile first(c.slot);
    OsFile second(c.slot);
    open(first);
    open(second);
    ASSERT_EQ(first.lock(0, true, false), 0);
    EXPECT_EQ(second.lock(0, true, false), kHeld);  // without waiting it just fails
    EXPECT_EQ(second.readerSlot(), c.slot);
    EXPECT_EQ(second.lock(0, true, true), 0);
    EXPECT_EQ(second.readerSlot(), c.movedTo);
    // The moved slot is still covered by the writer range.
    OsFile writer(0);
    open(writer);
    // With the first reader gone, only the moved slot can still stop the writer, so the refusal
    // below proves that the writer range reaches it.
    first.unlock(0, true);
    EXPECT_EQ(writer.lock(0, false, false), kHeld);
    second.unlock(0, true);
    EXPECT_EQ(writer.lock(0, false, false), 0);
    writer.unlock(0, false);
  }
  // Without a given slot the object picks its own, which must be in range; a given 1023 is one
  // past the last and wraps to 0.
  EXPECT_LT(OsFile().readerSlot(), kReaderSlots);
  EXPECT_EQ(OsFile(1023).readerSlot(), 0u);
}

TEST_F(OsFileLocks, LockNumbersNeverWaitAndLieOutsideTheWriterRange) {
  writeBytes(path_, {});
  StoreFile first(3);
  StoreFile second(4);
  ASSERT_EQ(first.open(path_, 0x42), 0);
  ASSERT_EQ(second.open(path_, 0x42), 0);
  first.endOperation();
  second.endOperation();
  ASSERT_EQ(first.lockNumber(7), 0);
  EXPECT_EQ(second.lockNumber(7), kHeld);
  EXPECT_EQ(second.lockNumber(8), 0);
  // The writer range is another region.
  EXPECT_EQ(second.osFile().lock(0, false, false), 0);
  second.osFile().unlock(0, false);
  second.unlockNumber(8);
  first.unlockNumber(7);
  EXPECT_EQ(second.lockNumber(7), 0);
  second.unlockNumber(7);
}

TEST_F(OsFileLocks, AWaitingWriterGetsTheRangeOnlyWhenTheReaderLeaves) {
  OsFile reader(9);
  OsFile writer(10);
  open(reader);
  open(writer);
  ASSERT_EQ(reader.lock(0, true, false), 0);
  std::atomic<bool> released{false};
  std::atomic<bool> sawRelease{false};
  std::thread waiting([&] {
    EXPECT_EQ(writer.lock(0, false, true), 0);
    sawRelease = released.load();
    writer.unlock(0, false);
  });
  // Set before the unlock: the other way round, the writer could get the range and still read
  // false.
  released = true;
  reader.unlock(0, true);
  waiting.join();
  EXPECT_TRUE(sawRelease);
}

// The probe turns each failed check into an exception, so one open file can go through them all.
// Lengths 100 and 65 are refused because they aren't multiples of 64.
TEST_F(OsFileLocks, MisuseAndFailedReadsAreInternalErrors) {
  OsFile file(1);
  open(file);
  std::uint8_t buffer[512] = {};
  EXPECT_EQ(internalErrorOf([&] { file.read(0, buffer, 100); }), 2271);
  EXPECT_EQ(internalErrorOf([&] { file.write(0, buffer, 65); }), 2285);
  EXPECT_EQ(internalErrorOf([&] { file.lock(3, true, false); }), 2327);
  EXPECT_EQ(internalErrorOf([&] { file.unlock(3, true); }), 2351);
  // Only 256 bytes follow offset 768, and readExact() takes a short read as an error, where read()
  // just returns the smaller count.
  EXPECT_EQ(internalErrorOf([&] { file.readExact(768, buffer, 512); }), 2174);
  EXPECT_EQ(internalErrorOf([&] { file.unlock(0, false); }), 2360);  // never locked
  EXPECT_EQ(internalErrorOf([&] { file.readExact(512, buffer, 512); }), 0);
  EXPECT_EQ(file.read(1024, buffer, 64), 0u);  // at the end: nothing, no error
}

TEST_F(OsFileLocks, AFailedWriteIsKeptAndLaterWritesAreSkipped) {
  OsFile file(1);
  ASSERT_EQ(file.open(path_, platform::OpenMode::kRead | platform::OpenMode::kDenyNone, {}), 0);
  std::uint8_t buffer[64] = {1};
  // A write may be held back to be joined with the next, so the failure on this read-only handle
  // is certain to show only once writeError() asks for it.
  file.write(0, buffer, sizeof buffer);
  EXPECT_EQ(file.writeError(), 5);
  file.clearWriteError();
  EXPECT_EQ(file.writeError(), 0);
  OsFile closed(1);
  closed.write(0, buffer, sizeof buffer);  // no handle: skipped, no error
  EXPECT_EQ(closed.writeError(), 0);
  EXPECT_EQ(closed.read(0, buffer, sizeof buffer), 0u);
}

// The file holds 1024 bytes.
TEST_F(OsFileLocks, APadGrowsOnlyAFileThatHoldsItsData) {
  OsFile file(1);
  open(file);
  // A refused pad must leave the length alone, hence the size check that follows.
  EXPECT_FALSE(file.padAhead(4096, 8192, 16384));  // its data would end at 4096
  EXPECT_EQ(file.size(), 1024);
  // Here the data ends at 1024, exactly what the file holds, so it grows to the last argument,
  // 4096.
  EXPECT_TRUE(file.padAhead(1024, 2048, 4096));
  EXPECT_EQ(file.size(), 4096);
}

// In a mode, the low digit is the access (0 reads, 2 reads and writes), the next digit is what
// others are denied, and 0x100 creates. Each pair is opened in order, and the error is the second
// opener's.
TEST(StoreFileSharing, ModesRefuseWhatTheyDenyWith5) {
  struct Case {
    std::uint32_t first;
    std::uint32_t second;
    int error;
  };
  const Case cases[] = {
      {0x42, 0x42, 0},  {0x42, 0x40, 0}, {0x40, 0x40, 0},  // deny none shares
      {0x02, 0x00, 0},  {0x00, 0x42, 0},                   // compatible shares too
      {0x12, 0x40, 5},  {0x12, 0x10, 5},                   // deny all
      {0x22, 0x40, 5},  {0x32, 0x42, 5},                   // deny write and deny read share nothing
      {0x142, 0x40, 5},                                    // creating opens for one opener alone
      {0x42, 0x12, 5},                                     // cannot deny what another already does
  };
  TempFolder folder;
  int n = 0;
  for (const Case& c : cases) {
    // Named, not a temporary: GCC 12 misreads "x" + temporary (-Wrestrict) at -O3.
    const std::string number = std::to_string(n++);
    const std::string path = folder.file("S" + number + ".VDB");
    // The file must exist beforehand, since only 0x142 among these modes creates one.
    writeBytes(path, {});
    StoreFile first(1);
    StoreFile second(2);
    ASSERT_EQ(first.open(path, c.first), 0);
    first.endOperation();
    EXPECT_EQ(second.open(path, c.second), c.error) << std::hex << c.first << " then " << c.second;
    // Both are closed before the second mode is tried again, so a refusal there could not come
    // from a leftover opening.
    second.close();
    first.close();
    // After the first closes, the second mode is allowed.
    EXPECT_EQ(second.open(path, c.second), 0);
  }
}

}  // namespace
}  // namespace vellico::store
