// Locale tables of the ANSI code page (Windows-1252): character classes,
// case partners, collation weights and the OEM collation weights.
//
// The defaults follow the code page's letters; both collation tables are the
// identity, so texts sort byte by byte until a program installs others.
#pragma once

#include <array>
#include <cstdint>

namespace vellico::runtime {

namespace CharClass {
inline constexpr std::uint8_t kUpper = 0x01;
inline constexpr std::uint8_t kLower = 0x02;
inline constexpr std::uint8_t kDigit = 0x04;
inline constexpr std::uint8_t kSpace = 0x08;
inline constexpr std::uint8_t kPunctuation = 0x10;
inline constexpr std::uint8_t kControl = 0x20;
inline constexpr std::uint8_t kAlpha = kUpper | kLower;
}  // namespace CharClass

struct LocaleTables {
  std::array<std::uint8_t, 256> classes{};
  std::array<std::uint8_t, 256> upper{};
  std::array<std::uint8_t, 256> lower{};
  std::array<std::uint8_t, 256> collation{};
  std::array<std::uint8_t, 256> oemCollation{};
};

// The tables of the default locale.
const LocaleTables& defaultLocaleTables();
// The tables in use; the default ones unless a program installed others.
const LocaleTables& localeTables();
// Installs `tables` (not owned), or the default ones with nullptr.
void installLocaleTables(const LocaleTables* tables);

inline std::uint8_t toUpper(std::uint8_t c) {
  return localeTables().upper[c];
}
inline std::uint8_t toLower(std::uint8_t c) {
  return localeTables().lower[c];
}
inline bool isAlpha(std::uint8_t c) {
  return (localeTables().classes[c] & CharClass::kAlpha) != 0;
}
inline bool isDigit(std::uint8_t c) {
  return (localeTables().classes[c] & CharClass::kDigit) != 0;
}
inline bool isSpace(std::uint8_t c) {
  return (localeTables().classes[c] & CharClass::kSpace) != 0;
}

}  // namespace vellico::runtime
