#include "runtime/oem_conversion.h"

#include <gtest/gtest.h>

#include <string>

namespace vellico::runtime {
namespace {

std::string byte(int b) {
  return std::string(1, static_cast<char>(b));
}

TEST(OemConversionTest, KnownCharacters) {
  struct Case {
    int oem;
    int ansi;
  } cases[] = {
      {0x80, 0xC7},  // C cedilla
      {0x81, 0xFC},  // u diaeresis
      {0x8E, 0xC4},  // A diaeresis
      {0x9C, 0xA3},  // pound sign
      {0x9F, 0x83},  // f with hook
      {0xA4, 0xF1},  // n tilde
      {0xE1, 0xDF},  // sharp s
      {0xE6, 0xB5},  // micro sign
      {0xF8, 0xB0},  // degree sign
      {0xFA, 0xB7},  // middle dot
      {0xFF, 0xA0},  // no-break space
  };
  for (const Case& c : cases) {
    EXPECT_EQ(oemToAnsi(byte(c.oem)), byte(c.ansi)) << std::hex << c.oem;
    EXPECT_EQ(ansiToOem(byte(c.ansi)), byte(c.oem)) << std::hex << c.ansi;
  }
}

TEST(OemConversionTest, AsciiIsUnchanged) {
  std::string ascii;
  for (int b = 0; b < 0x80; ++b) ascii += static_cast<char>(b);
  EXPECT_EQ(oemToAnsi(ascii), ascii);
  EXPECT_EQ(ansiToOem(ascii), ascii);
}

TEST(OemConversionTest, RoundTripsOnTheCommonSet) {
  // Every byte whose character exists in the other page converts there and back.
  int oemCommon = 0;
  int ansiCommon = 0;
  for (int b = 0x80; b < 0x100; ++b) {
    const std::string ansi = oemToAnsi(byte(b));
    if (ansi != "?" && static_cast<unsigned char>(ansi[0]) >= 0x80 && ansiToOem(ansi) == byte(b)) {
      ++oemCommon;
    }
    const std::string oem = ansiToOem(byte(b));
    if (static_cast<unsigned char>(oem[0]) >= 0x80 && oemToAnsi(oem) == byte(b)) ++ansiCommon;
  }
  // Code page 437 and Windows-1252 share 54 characters above 0x7F: 45 letters
  // and signs at 0x80-0xAF, and sharp s, micro, plus-minus, division, degree,
  // middle dot, superscript two and no-break space.
  EXPECT_EQ(oemCommon, 54);
  EXPECT_EQ(ansiCommon, 54);
}

TEST(OemConversionTest, LookAlikesAndSubstitutes) {
  struct Case {
    int from;
    char to;
  } oemToAnsiCases[] = {
      {0xC4, '-'}, {0xB3, '|'}, {0xC5, '+'}, {0xDA, '+'}, {0xBA, '|'},
      {0xB0, '#'}, {0xDB, '#'}, {0xFE, '#'}, {0xF2, '>'}, {0xE0, '?'},
  };
  for (const Case& c : oemToAnsiCases) {
    EXPECT_EQ(oemToAnsi(byte(c.from)), std::string(1, c.to)) << std::hex << c.from;
  }
  const Case ansiToOemCases[] = {
      {0xC0, 'A'}, {0xE3, 'a'}, {0x8A, 'S'}, {0x93, '"'}, {0x92, '\''},
      {0x96, '-'}, {0x85, '.'}, {0x80, '?'}, {0x81, '?'}, {0xBE, '?'},
  };
  for (const Case& c : ansiToOemCases) {
    EXPECT_EQ(ansiToOem(byte(c.from)), std::string(1, c.to)) << std::hex << c.from;
  }
  EXPECT_EQ(ansiToOem(byte(0x95)), byte(0xF9)) << "a bullet becomes the bullet operator";
}

TEST(OemConversionTest, BuffersConvertInPlace) {
  char text[] =
      "Gr\xFC\xDF"
      "e";  // ANSI
  CharToOemBuffA(text, text, 5);
  EXPECT_EQ(std::string(text, 5),
            "Gr\x81\xE1"
            "e");
  OemToCharBuffA(text, text, 5);
  EXPECT_EQ(std::string(text, 5),
            "Gr\xFC\xDF"
            "e");
}

}  // namespace
}  // namespace vellico::runtime
