// The program's texts are bytes in the ANSI code page (Windows-1252); the
// desktop speaks Unicode. These convert at the edge of the desktop calls.
// Every byte has a code point (the five bytes 1252 leaves unassigned map to
// the C1 controls of the same value), so ANSI -> Unicode -> ANSI is exact;
// a character without an ANSI byte becomes '?'.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace vellico::platform {

char32_t ansiToCodePoint(unsigned char byte);
// The ANSI byte for `codePoint`, or -1 when it has none.
int codePointToAnsi(char32_t codePoint);

QString ansiToQString(std::string_view text);
std::string qStringToAnsi(const QString& text);

// The same between ANSI and UTF-8, for files; invalid UTF-8 bytes become '?'.
std::string ansiToUtf8(std::string_view text);
std::string utf8ToAnsi(std::string_view text);

}  // namespace vellico::platform
