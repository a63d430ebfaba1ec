#include "ui/ansi_text.h"

#include <array>

namespace vellico::ui {
namespace {

// Code page 1252 differs from Latin-1 only in 0x80..0x9F; 0 marks the five
// bytes that have no character there.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char16_t unicodeOf(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0x9F) {
    char16_t mapped = kHighControls[byte - 0x80];
    // Undefined bytes pass through as their C1 control, so nothing is lost.
    return mapped != 0 ? mapped : char16_t{byte};
  }
  return char16_t{byte};
}

char ansiOf(char16_t code) {
  if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return static_cast<char>(code);
  for (std::size_t i = 0; i < kHighControls.size(); ++i) {
    if (kHighControls[i] == code || (kHighControls[i] == 0 && code == 0x80 + i)) {
      return static_cast<char>(0x80 + i);
    }
  }
  return '?';
}

}  // namespace

QString fromAnsi(std::string_view bytes) {
  QString text;
  text.reserve(static_cast<qsizetype>(bytes.size()));
  for (char byte : bytes) text.append(QChar(unicodeOf(static_cast<unsigned char>(byte))));
  return text;
}

std::string toAnsi(const QString& text) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(text.size()));
  for (QChar ch : text) bytes.push_back(ansiOf(ch.unicode()));
  return bytes;
}

}  // namespace vellico::ui
