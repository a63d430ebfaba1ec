/*
 * Checks the conversions between single-byte Windows-1252 text and Unicode, through QString and
 * through UTF-8, which have to agree with each other.
 */
#include "platform/desktop/ansi_text.h"

#include <gtest/gtest.h>

namespace vellico::platform {
namespace {

TEST(AnsiTextTest, EveryByteRoundTripsThroughUnicodeAndUtf8) {
  std::string all;
  // Starts at 0, so an embedded NUL has to survive too.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(qStringToAnsi(ansiToQString(all)), all);
  EXPECT_EQ(utf8ToAnsi(ansiToUtf8(all)), all);
}

// A character outside the code page becomes one question mark, even where UTF-16 needs two units
// for it.
TEST(AnsiTextTest, MapsTheWindowsBlockAndReplacesWhatItCannotHold) {
  struct Case {
    const char* utf8;
    const char* ansi;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"\u20ac \u2019 \u0178", "\x80 \x92 \x9f"},
      {"caf\u00e9 \u00ff", "caf\xe9 \xff"},
      {"\u4e2d\U0001F600x", "??x"},
      {"bad \xc3 \xff \xe2\x82 end", "bad ? ? ?? end"},  // one per stray byte
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8ToAnsi(c.utf8), c.ansi) << c.utf8;
    EXPECT_EQ(qStringToAnsi(QString::fromUtf8(c.utf8)), c.ansi) << c.utf8;
  }
  // 0x81 has no character in the code page and maps to the control of the same number, which keeps
  // the round trip lossless.
  EXPECT_EQ(ansiToQString("\x80\x81"), QString::fromUtf8("\u20ac\u0081"));
}

}  // namespace
}  // namespace vellico::platform
