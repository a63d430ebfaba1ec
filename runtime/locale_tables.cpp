#include "runtime/locale_tables.h"

#include <utility>

namespace vellico::runtime {

namespace {

// Windows-1252 case pairs outside the two ASCII-like alphabets.
constexpr std::pair<std::uint8_t, std::uint8_t> kExtraCasePairs[] = {
    {0x8A, 0x9A},  // S with caron
    {0x8C, 0x9C},  // ligature OE
    {0x8E, 0x9E},  // Z with caron
    {0x9F, 0xFF},  // Y with diaeresis
};

LocaleTables buildDefault() {
  LocaleTables t;
  for (int c = 0; c < 256; ++c) {
    const auto b = static_cast<std::uint8_t>(c);
    t.upper[c] = b;
    t.lower[c] = b;
    t.collation[c] = b;
    t.oemCollation[c] = b;
  }
  auto pair = [&t](int upper, int lower) {
    t.classes[upper] |= CharClass::kUpper;
    t.classes[lower] |= CharClass::kLower;
    t.upper[lower] = static_cast<std::uint8_t>(upper);
    t.lower[upper] = static_cast<std::uint8_t>(lower);
  };
  for (int c = 'A'; c <= 'Z'; ++c) pair(c, c + 0x20);
  // Latin-1 letters: 0xC0-0xDE pair with 0xE0-0xFE, except the signs at 0xD7/0xF7.
  for (int c = 0xC0; c <= 0xDE; ++c) {
    if (c != 0xD7) pair(c, c + 0x20);
  }
  for (const auto& [upper, lower] : kExtraCasePairs) pair(upper, lower);
  // Lower-case letters without an upper partner in the code page.
  for (int c : {0x83, 0xAA, 0xB5, 0xBA, 0xDF}) t.classes[c] |= CharClass::kLower;

  for (int c = '0'; c <= '9'; ++c) t.classes[c] |= CharClass::kDigit;
  for (int c : {0x20, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0xA0}) t.classes[c] |= CharClass::kSpace;
  for (int c = 0; c < 0x20; ++c) t.classes[c] |= CharClass::kControl;
  t.classes[0x7F] |= CharClass::kControl;
  for (int c = 0x21; c < 0x7F; ++c) {
    if ((t.classes[c] & (CharClass::kAlpha | CharClass::kDigit)) == 0) {
      t.classes[c] |= CharClass::kPunctuation;
    }
  }
  // Symbols of the upper half: everything defined that is neither a letter nor a blank.
  for (int c = 0x80; c < 0x100; ++c) {
    const bool undefined = c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
    if (!undefined && (t.classes[c] & (CharClass::kAlpha | CharClass::kSpace)) == 0) {
      t.classes[c] |= CharClass::kPunctuation;
    }
  }
  return t;
}

const LocaleTables* installed = nullptr;

}  // namespace

const LocaleTables& defaultLocaleTables() {
  static const LocaleTables tables = buildDefault();
  return tables;
}

const LocaleTables& localeTables() {
  return installed != nullptr ? *installed : defaultLocaleTables();
}

void installLocaleTables(const LocaleTables* tables) {
  installed = tables;
}

}  // namespace vellico::runtime
