#include "runtime/fixed_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "runtime/locale_tables.h"

namespace vellico::runtime {

namespace {

template <typename Map>
int compareMapped(std::string_view a, std::string_view b, Map map) {
  a = trimTrailingBlanks(a);
  b = trimTrailingBlanks(b);
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    // Without the cast, bytes from 128 up could be negative and sort before the ASCII letters.
    const int x = map(static_cast<unsigned char>(a[i]));
    const int y = map(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  // When the common part is equal, the shorter trimmed text comes first: "AB" sorts before "ABC".
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace

std::string_view trimTrailingBlanks(std::string_view text) {
  // Eight blanks at a time: the wide fields (5,000 characters of notes) are
  // mostly padding, and every read of them ends here.
  constexpr std::uint64_t kEightBlanks = 0x2020202020202020ULL;
  std::size_t end = text.size();
  // Long runs through the library's compare, which uses the widest vectors
  // the processor has: every load trims every bookmark's 6,500 bytes of
  // fields, mostly blanks.
  static constexpr std::size_t kRun = 256;
  static const std::array<char, kRun> kBlankRun = [] {
    std::array<char, kRun> blanks;
    blanks.fill(' ');
    return blanks;
  }();
  while (end >= kRun && std::memcmp(text.data() + end - kRun, kBlankRun.data(), kRun) == 0)
    end -= kRun;
  // Then sixty-four at a time, in four 16-byte vectors.
  using Bytes16 = std::uint8_t __attribute__((vector_size(16)));
  constexpr Bytes16 kBlanks16 = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                 ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  while (end >= 64) {
    Bytes16 parts[4];
    std::memcpy(parts, text.data() + end - 64, sizeof parts);
    const Bytes16 differs = (parts[0] ^ kBlanks16) | (parts[1] ^ kBlanks16) |
                            (parts[2] ^ kBlanks16) | (parts[3] ^ kBlanks16);
    std::uint64_t halves[2];
    std::memcpy(halves, &differs, sizeof halves);
    if ((halves[0] | halves[1]) != 0) break;
    end -= 64;
  }
  while (end >= 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + end - 8, sizeof word);
    if (word != kEightBlanks) break;
    end -= 8;
  }
  while (end > 0 && text[end - 1] == ' ') --end;
  return text.substr(0, end);
}

int compareText(std::string_view a, std::string_view b) {
  return compareMapped(a, b, [](unsigned char c) { return c; });
}

int compareTextUpper(std::string_view a, std::string_view b) {
  return compareMapped(a, b, [](unsigned char c) { return toUpper(c); });
}

void assignString(std::span<char> field, std::string_view text) {
  const std::size_t n = std::min(field.size(), text.size());
  if (n > 0) std::memmove(field.data(), text.data(), n);  // the text may lie in the field
  std::fill(field.begin() + static_cast<std::ptrdiff_t>(n), field.end(), ' ');
}

void assignCString(std::span<char> field, std::string_view text) {
  // Holds one byte back for the NUL: a field of 5 keeps "ABCD" of "ABCDEFG". With an empty field
  // the subtraction would wrap around.
  const std::size_t n = std::min(field.size() - 1, text.size());
  if (n > 0) std::memmove(field.data(), text.data(), n);
  std::fill(field.begin() + static_cast<std::ptrdiff_t>(n), field.end(), '\0');
}

std::string_view cstringText(std::span<const char> field) {
  if (field.empty()) return {};
  const auto* end = static_cast<const char*>(std::memchr(field.data(), '\0', field.size()));
  return {field.data(),
          end != nullptr ? static_cast<std::size_t>(end - field.data()) : field.size()};
}

}  // namespace vellico::runtime
