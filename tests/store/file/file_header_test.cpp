/*
 * Checks the fixed 512-byte header in memory, with no file involved. Each test starts from
 * newFile(), sets a few fields and compares the encoded bytes, the computed data end or the
 * verdict on the block bounds. Bounds count 256-byte units from the end of the header, so unit n
 * lies at byte n * 256 + 512.
 */
#include "store/file/file_header.h"

#include <gtest/gtest.h>

namespace vellico::store {
namespace {

TEST(FileHeader, FieldsSitAtTheirOffsets) {
  FileHeader h = FileHeader::newFile();
  h.logStart = 0x11223344;
  h.logEnd = 0x55667788;
  h.lastRecordNumber = {0x00, 0x00, 0x01, 0x02};
  h.changeCount = 7;
  h.rootPage = 3;
  h.blockStart[1] = 0;
  h.blockEnd[1] = 4;
  h.blockStart[59] = 0x0A0B0C0D;
  // Negative, to show that the sign survives: -2 is stored as FE FF FF FF in bytes 508 to 511, the
  // last of the header.
  h.blockEnd[59] = -2;
  const FileHeader::Bytes b = h.encoded();

  EXPECT_EQ(b[0] | b[1] | b[2] | b[3], 0);
  EXPECT_EQ(b[4], 0x00);
  EXPECT_EQ(b[5], 0x02);  // 512
  EXPECT_EQ(b[6], 0x44);
  EXPECT_EQ(b[9], 0x11);
  EXPECT_EQ(b[10], 0x88);
  EXPECT_EQ(b[13], 0x55);
  EXPECT_EQ(std::string(b.begin() + 14, b.begin() + 18), "vElC");
  EXPECT_EQ(b[18] | b[19], 0);
  EXPECT_EQ(b[22], 0x01);
  EXPECT_EQ(b[23], 0x02);  // big-endian, unlike everything else
  EXPECT_EQ(b[24], 7);
  EXPECT_EQ(b[28], 3);
  EXPECT_EQ(b[32 + 4], 0);   // blockStart[1]
  EXPECT_EQ(b[272 + 4], 4);  // blockEnd[1]
  EXPECT_EQ(b[32 + 4 * 59], 0x0D);
  EXPECT_EQ(b[32 + 4 * 59 + 3], 0x0A);
  EXPECT_EQ(b[272 + 4 * 59], 0xFE);
  EXPECT_EQ(b[511], 0xFF);

  const FileHeader back = FileHeader::decode(b.data());
  EXPECT_EQ(back.encoded(), b);
  EXPECT_TRUE(back.known());
  EXPECT_TRUE(back.logPending());
}

TEST(FileHeader, DataEndIsTheEndOfTheHighestNonEmptyBlock) {
  struct Case {
    int cls;
    std::int32_t start, end;
    std::uint32_t dataEnd;
  };
  const Case cases[] = {
      {0, 0, 0, 512},  // all blocks empty
      {1, 0, 1, 768},  // one root page
      {5, 10, 20, 20 * 256 + 512},
      {59, 100, 159, 159 * 256 + 512},
  };
  for (const Case& c : cases) {
    // An empty block counted by mistake would show up as 300 * 256 + 512 = 77312.
    FileHeader h = FileHeader::newFile();
    // Empty blocks above the one under test must not count.
    for (int k = 1; k <= kSizeClasses; ++k) h.blockStart[k] = h.blockEnd[k] = 300;
    if (c.cls != 0) {
      h.blockStart[c.cls] = c.start;
      h.blockEnd[c.cls] = c.end;
    }
    EXPECT_EQ(h.dataEnd(), c.dataEnd) << "class " << c.cls;
  }
}

TEST(FileHeader, DataEndOfDamagedBoundsDoesNotWrap) {
  FileHeader h = FileHeader::newFile();
  // In 32 bits this end would wrap to 256, a place inside the header.
  h.blockEnd[59] = 0x7FFFFFFF;
  EXPECT_EQ(h.dataEnd(), std::uint64_t{0x7FFFFFFF} * 256 + 512);
}

TEST(FileHeader, BlockBoundsNoCommitWritesAreNotSound) {
  struct Case {
    const char* what;
    int cls;
    std::int32_t start, end;
    bool sound;
  };
  // Each unsound row breaks one rule only. Units 10 to 305 are 59 whole slots of class 5, so just
  // the overlap with 300 is wrong. End 16777213 lies at byte 2^32 - 256; one unit more would reach
  // 2^32.
  const Case cases[] = {
      {"all empty", 0, 0, 0, true},
      {"one page in class 1", 1, 0, 1, true},
      {"two pages of class 5 after a gap", 5, 10, 20, true},
      {"class 0 not empty", 0, 0, 1, false},
      {"negative start", 7, -7, 0, false},
      {"end below start", 7, 14, 7, false},
      {"not whole slots", 5, 10, 13, false},
      {"overlaps the block above", 5, 10, 305, false},
      {"beyond 32-bit offsets", 59, 16777213, 16777213 + 59, false},
      {"up to the last unit of 32-bit offsets", 59, 16777213 - 59, 16777213, true},
  };
  for (const Case& c : cases) {
    // Empty blocks at 0 below the one under test, at 300 above it.
    FileHeader h = FileHeader::newFile();
    for (int k = c.cls + 1; k <= kSizeClasses; ++k) h.blockStart[k] = h.blockEnd[k] = 300;
    // Class 0 keeps start 0, so an end of 1 alone makes it non-empty.
    if (c.cls == 0) {
      h.blockEnd[0] = c.end;
    } else {
      h.blockStart[c.cls] = c.start;
      h.blockEnd[c.cls] = c.end;
    }
    EXPECT_EQ(h.blocksSound(), c.sound) << c.what;
  }
}

TEST(FileHeader, NewFileHeaderIsZerosWithLengthAndMagic) {
  const FileHeader::Bytes b = FileHeader::newFile().encoded();
  FileHeader::Bytes expected{};
  expected[5] = 0x02;
  expected[14] = 'v';
  expected[15] = 'E';
  expected[16] = 'l';
  expected[17] = 'C';
  EXPECT_EQ(b, expected);
  EXPECT_EQ(headerMagic(b.data()), kFileMagic);
  // A default-constructed header must not pass for one made by newFile().
  EXPECT_FALSE(FileHeader{}.known());
}

}  // namespace
}  // namespace vellico::store
