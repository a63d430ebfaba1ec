/*
 * Converts text between the single-byte 1252 code page and Unicode, as QString or UTF-8. All
 * conversions go one character at a time through ansiToCodePoint or codePointToAnsi, which share
 * one table for bytes 0x80 to 0x9F. Every byte has a code point, so going to Unicode loses
 * nothing; on the way back a character without a byte becomes a question mark.
 */
#include "platform/desktop/ansi_text.h"

#include <QList>
#include <array>

namespace vellico::platform {
namespace {

// Code points of bytes 0x80-0x9F; the rest of 1252 equals Latin-1.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Three bytes are the most needed, since the largest code point in the table is 0x2122. The euro
// sign, 0x20AC, becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

char toAnsiOrQuestionMark(char32_t c) {
  const int byte = codePointToAnsi(c);
  return static_cast<char>(byte < 0 ? '?' : byte);
}

}  // namespace

char32_t ansiToCodePoint(unsigned char byte) {
  return byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : char32_t{byte};
}

int codePointToAnsi(char32_t codePoint) {
  if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) {
    return static_cast<int>(codePoint);
  }
  // Five bytes, such as 0x81, stand for themselves in the table and are found here; other code
  // points from 0x80 to 0x9F give -1.
  for (std::size_t i = 0; i < kHighControls.size(); ++i) {
    if (kHighControls[i] == codePoint) return static_cast<int>(0x80 + i);
  }
  return -1;
}

QString ansiToQString(std::string_view text) {
  QString out;
  out.reserve(static_cast<qsizetype>(text.size()));
  for (const char c : text) {
    // Each code point fits in one UTF-16 unit, so no surrogate pairs arise.
    out += QChar(static_cast<char16_t>(ansiToCodePoint(static_cast<unsigned char>(c))));
  }
  return out;
}

std::string qStringToAnsi(const QString& text) {
  std::string out;
  out.reserve(static_cast<std::size_t>(text.size()));
  // Going through UCS-4 joins surrogate pairs first, so such a character gives one question mark,
  // not two.
  for (const char32_t c : text.toUcs4()) out += toAnsiOrQuestionMark(c);
  return out;
}

std::string ansiToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) appendUtf8(out, ansiToCodePoint(static_cast<unsigned char>(c)));
  return out;
}

std::string utf8ToAnsi(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The leading bits give the sequence length; 0 marks a byte that cannot start one, such as a
    // stray continuation byte.
    std::size_t length = lead < 0x80           ? 1
                         : (lead >> 5) == 0x6  ? 2
                         : (lead >> 4) == 0xE  ? 3
                         : (lead >> 3) == 0x1E ? 4
                                               : 0;
    char32_t c = length == 1   ? lead
                 : length == 2 ? lead & 0x1F
                 : length == 3 ? lead & 0x0F
                               : lead & 0x07;
    // Checked before the loop, so a sequence cut off by the end of the text is never read past it.
    bool valid = length != 0 && i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      valid = (next & 0xC0) == 0x80;
      c = (c << 6) | (next & 0x3F);
    }
    if (!valid) {
      out += '?';
      // Skips only the lead byte, so what follows is decoded afresh: C3 41 gives "?A".
      ++i;
      continue;
    }
    out += toAnsiOrQuestionMark(c);
    i += length;
  }
  return out;
}

}  // namespace vellico::platform
