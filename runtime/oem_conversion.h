// Conversion between the OEM code page (437) and the ANSI code page
// (Windows-1252).
//
// Bytes below 0x80 are the same in both. A character that exists in both
// code pages converts exactly, so such texts survive a round trip. A
// character without a counterpart becomes its closest ASCII look-alike where
// one is obvious (box-drawing lines become '-', '|' and '+', shades and blocks
// '#', accented letters their base letter, typographic quotes and dashes the
// plain ones) and '?' otherwise.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vellico::runtime {

// Converts `length` bytes from ANSI to OEM; `source` and `target` may be the same buffer.
void CharToOemBuffA(const char* source, char* target, std::size_t length);
// Converts `length` bytes from OEM to ANSI; `source` and `target` may be the same buffer.
void OemToCharBuffA(const char* source, char* target, std::size_t length);

std::string ansiToOem(std::string_view text);
std::string oemToAnsi(std::string_view text);

}  // namespace vellico::runtime
