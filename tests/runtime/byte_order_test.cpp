/*
 * Holds the load, store, append and to-bytes helpers for 16- and 32-bit integers to written-out
 * byte layouts in both byte orders. The static_asserts settle part of this while compiling, and
 * the tests repeat it at run time over edge values and over buffers of uint8_t, char and
 * std::byte.
 */
#include "runtime/byte_order.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vellico::runtime {
namespace {

// Checked by the compiler: the header serves constant initialisers.
static_assert(littleBytes32(0x11223344) == std::array<std::uint8_t, 4>{0x44, 0x33, 0x22, 0x11});
static_assert(bigBytes32(0x11223344) == std::array<std::uint8_t, 4>{0x11, 0x22, 0x33, 0x44});
static_assert(loadLittle32(littleBytes32(0xDEADBEEF).data()) == 0xDEADBEEF);
static_assert(loadBig32(bigBytes32(0xDEADBEEF).data()) == 0xDEADBEEF);
// Storing into a char buffer must itself work in a constant expression. 0xA1B2 is laid down as A1
// B2, so reading it low byte first gives 0xB2A1.
static_assert([] {
  std::array<char, 2> text{};
  storeBig16(text.data(), 0xA1B2);
  return loadBig16(text.data()) == 0xA1B2 && loadLittle16(text.data()) == 0xB2A1;
}());

TEST(ByteOrder, BothOrdersLayTheBytesOutAsTheFilesHoldThem) {
  struct Case {
    std::uint32_t value;
    std::array<std::uint8_t, 4> little;
    std::array<std::uint8_t, 4> big;
  };
  const Case cases[] = {
      {0, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {1, {1, 0, 0, 0}, {0, 0, 0, 1}},
      {0x80, {0x80, 0, 0, 0}, {0, 0, 0, 0x80}},
      {0x01020304, {4, 3, 2, 1}, {1, 2, 3, 4}},
      {0xFFFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF}},
      {0x80000001, {0x01, 0, 0, 0x80}, {0x80, 0, 0, 0x01}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    std::array<std::uint8_t, 4> bytes{};
    storeLittle32(bytes.data(), c.value);
    EXPECT_EQ(bytes, c.little);
    // The load reads the table's bytes, not those just stored, so matching mistakes in store and
    // load cannot cancel out.
    EXPECT_EQ(loadLittle32(c.little.data()), c.value);
    storeBig32(bytes.data(), c.value);
    EXPECT_EQ(bytes, c.big);
    EXPECT_EQ(loadBig32(c.big.data()), c.value);

    std::vector<std::uint8_t> appended;
    appendLittle32(appended, c.value);
    appendBig32(appended, c.value);
    // The cast keeps the low half: 0x01020304 becomes 0x0304, appended as 04 03 and then 03 04.
    appendLittle16(appended, static_cast<std::uint16_t>(c.value));
    appendBig16(appended, static_cast<std::uint16_t>(c.value));
    const std::vector<std::uint8_t> expected = {c.little[0], c.little[1], c.little[2], c.little[3],
                                                c.big[0],    c.big[1],    c.big[2],    c.big[3],
                                                c.little[0], c.little[1], c.big[2],    c.big[3]};
    EXPECT_EQ(appended, expected);
  }
}

TEST(ByteOrder, SixteenBitValuesRoundTripInBothOrders) {
  // The counter is wider than 16 bits so that the loop can end: 0xFFFF + 0x0101 is 0x10100, where
  // a 16-bit counter would wrap.
  for (std::uint32_t v = 0; v <= 0xFFFF; v += 0x0101) {
    std::uint8_t bytes[2] = {};
    storeLittle16(bytes, static_cast<std::uint16_t>(v));
    EXPECT_EQ(loadLittle16(bytes), v);
    EXPECT_EQ(loadBig16(bytes), static_cast<std::uint16_t>((v & 0xFF) << 8 | v >> 8));
    storeBig16(bytes, static_cast<std::uint16_t>(v));
    EXPECT_EQ(loadBig16(bytes), v);
  }
}

// Text and raw buffers hold signed chars or std::byte: a byte above 0x7F
// must not sign-extend into the higher bytes.
TEST(ByteOrder, SignedCharAndStdByteBuffersReadHighBytesUnsigned) {
  std::string text(4, '\0');
  storeBig32(text.data(), 0xFF80FE7F);
  EXPECT_EQ(static_cast<unsigned char>(text[0]), 0xFF);
  EXPECT_EQ(loadBig32(text.data()), 0xFF80FE7Fu);
  EXPECT_EQ(loadLittle32(text.data()), 0x7FFE80FFu);
  // Starts at an odd offset, so the load may not count on alignment; the bytes 80 FE read as
  // 0xFE80.
  EXPECT_EQ(loadLittle16(text.data() + 1), 0xFE80u);

  std::byte raw[4] = {};
  storeLittle32(raw, 0x89ABCDEF);
  EXPECT_EQ(raw[0], std::byte{0xEF});
  EXPECT_EQ(loadLittle32(raw), 0x89ABCDEFu);
}

}  // namespace
}  // namespace vellico::runtime
