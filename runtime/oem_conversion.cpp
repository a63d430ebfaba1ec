/*
 * Converts text between the two code pages one byte at a time through a 256-entry table for each
 * direction. Each table is built on first use: a byte is turned into its Unicode character, and
 * that character, or failing that a look-alike, is searched for in the other page. After that a
 * conversion is one table look-up per byte, so the length never changes. The string functions
 * allocate the result and pass it to the buffer functions.
 */
#include "runtime/oem_conversion.h"

#include <array>
#include <cstdint>

namespace vellico::runtime {

namespace {

// Marks bytes without a character. No look-alike entry starts from it, so such a byte ends up as
// '?'.
constexpr char16_t kUndefined = 0xFFFF;

// Code page 437, bytes 0x80-0xFF, as Unicode.
constexpr char16_t kOemHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// Windows-1252, bytes 0x80-0x9F, as Unicode; 0xA0-0xFF are Latin-1 itself.
constexpr char16_t kAnsiC1[32] = {
    0x20AC,     kUndefined, 0x201A, 0x0192, 0x201E, 0x2026,     0x2020, 0x2021,      // 80
    0x02C6,     0x2030,     0x0160, 0x2039, 0x0152, kUndefined, 0x017D, kUndefined,  // 88
    kUndefined, 0x2018,     0x2019, 0x201C, 0x201D, 0x2022,     0x2013, 0x2014,      // 90
    0x02DC,     0x2122,     0x0161, 0x203A, 0x0153, kUndefined, 0x017E, 0x0178,      // 98
};

char16_t oemToUnicode(std::uint8_t b) {
  return b < 0x80 ? b : kOemHigh[b - 0x80];
}

char16_t ansiToUnicode(std::uint8_t b) {
  if (b < 0x80 || b >= 0xA0) return b;
  return kAnsiC1[b - 0x80];
}

// Look-alikes for characters that the other code page lacks.
struct LookAlike {
  char16_t from;
  char16_t to;
};
// Consulted only when the target page lacks the character. Entries may chain, as 0x2022 to 0x2219
// to 0x00B7 does, but must never form a cycle: buildTable follows them until a character is found,
// and would not end if the target page had none of the cycle's characters.
constexpr LookAlike kLookAlikes[] = {
    // Typographic punctuation of the ANSI page.
    {0x201A, ','},
    {0x201E, '"'},
    {0x2026, '.'},
    {0x2020, '+'},
    {0x2021, '+'},
    {0x02C6, '^'},
    {0x2030, '%'},
    {0x2039, '<'},
    {0x203A, '>'},
    {0x2018, '\''},
    {0x2019, '\''},
    {0x201C, '"'},
    {0x201D, '"'},
    {0x2022, 0x2219},
    {0x2013, '-'},
    {0x2014, '-'},
    {0x02DC, '~'},
    {0x00A6, '|'},
    {0x00AD, '-'},
    {0x00AF, '-'},
    {0x00B4, '\''},
    {0x00B8, ','},
    {0x00B9, '1'},
    {0x00B3, '3'},
    {0x00D7, 'x'},
    {0x00A9, 'C'},
    {0x00AE, 'R'},
    // Letters with accents that code page 437 lacks.
    {0x00C0, 'A'},
    {0x00C1, 'A'},
    {0x00C2, 'A'},
    {0x00C3, 'A'},
    {0x00C8, 'E'},
    {0x00CA, 'E'},
    {0x00CB, 'E'},
    {0x00CC, 'I'},
    {0x00CD, 'I'},
    {0x00CE, 'I'},
    {0x00CF, 'I'},
    {0x00D0, 'D'},
    {0x00D2, 'O'},
    {0x00D3, 'O'},
    {0x00D4, 'O'},
    {0x00D5, 'O'},
    {0x00D8, 'O'},
    {0x00D9, 'U'},
    {0x00DA, 'U'},
    {0x00DB, 'U'},
    {0x00DD, 'Y'},
    {0x00E3, 'a'},
    {0x00F0, 'd'},
    {0x00F5, 'o'},
    {0x00F8, 'o'},
    {0x00FD, 'y'},
    {0x0160, 'S'},
    {0x0161, 's'},
    {0x017D, 'Z'},
    {0x017E, 'z'},
    {0x0178, 'Y'},
    // Signs of the OEM page.
    {0x2219, 0x00B7},
    {0x2261, '='},
    {0x2264, '<'},
    {0x2265, '>'},
    {0x2248, '~'},
    {0x207F, 'n'},
    {0x2310, 0x00AC},
    {0x20A7, 'P'},
    {0x2500, '-'},
    {0x2550, '-'},
    {0x2502, '|'},
    {0x2551, '|'},
};

char16_t lookAlike(char16_t c) {
  for (const LookAlike& entry : kLookAlikes) {
    if (entry.from == c) return entry.to;
  }
  // The plain horizontal and vertical lines have entries of their own above, so they return before
  // this range is tested; 0x2554, a double corner, gets here and becomes '+'.
  if (c >= 0x2500 && c <= 0x257F) return '+';  // corners and junctions of boxes
  if (c >= 0x2580 && c <= 0x25A0) return '#';  // blocks and shades
  return '?';
}

using Table = std::array<char, 256>;

// Maps every byte of one page through Unicode into the other page.
template <typename FromPage, typename ToPage>
Table buildTable(FromPage from, ToPage to) {
  // For example, OEM byte 0xF9 is 0x2219, which the ANSI page lacks; its look-alike 0x00B7 is
  // there at 0xB7, so table[0xF9] is 0xB7. The way back gives 0xFA, since the OEM page has 0x00B7
  // itself: replaced characters need not survive a round trip.
  Table table{};
  for (int b = 0; b < 256; ++b) {
    const char16_t c = from(static_cast<std::uint8_t>(b));
    int target = -1;
    // A look-alike may itself need one more look-up in the target page.
    for (char16_t wanted = c; target < 0; wanted = lookAlike(wanted)) {
      for (int t = 0; t < 256 && target < 0; ++t) {
        // kUndefined is barred from matching, so that a gap in one page can never pair with a gap
        // in the other.
        if (wanted != kUndefined && to(static_cast<std::uint8_t>(t)) == wanted) target = t;
      }
      if (wanted == '?') break;
    }
    // Both pages hold '?' at 0x3F, so the search for a character without a look-alike ends there.
    table[b] = static_cast<char>(target < 0 ? '?' : target);
  }
  return table;
}

const Table& ansiToOemTable() {
  static const Table table = buildTable(ansiToUnicode, oemToUnicode);
  return table;
}

const Table& oemToAnsiTable() {
  static const Table table = buildTable(oemToUnicode, ansiToUnicode);
  return table;
}

// Each byte is read before its place is written and is not read again, which is why both buffers
// may be the same. A target that starts inside the source, further on, would feed converted bytes
// back in.
void convert(const Table& table, const char* source, char* target, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    // Plain char may be signed: without the cast, byte 0xF9 would index the table at -7.
    target[i] = table[static_cast<unsigned char>(source[i])];
  }
}

}  // namespace

// Only the length ends the conversion: a NUL is converted like any other byte, to NUL, and no
// terminator is added.
void CharToOemBuffA(const char* source, char* target, std::size_t length) {
  convert(ansiToOemTable(), source, target, length);
}

void OemToCharBuffA(const char* source, char* target, std::size_t length) {
  convert(oemToAnsiTable(), source, target, length);
}

std::string ansiToOem(std::string_view text) {
  std::string result(text.size(), '\0');
  CharToOemBuffA(text.data(), result.data(), text.size());
  return result;
}

std::string oemToAnsi(std::string_view text) {
  std::string result(text.size(), '\0');
  OemToCharBuffA(text.data(), result.data(), text.size());
  return result;
}

}  // namespace vellico::runtime
