// The text forms of field values and of raw bytes in the tool's output.
//
// Display form (plain text output):
//   texts     "..." with \" and \\ escaped, valid UTF-8 kept, every other
//             byte below 0x20, 0x7F and every byte that is not part of a
//             valid UTF-8 sequence as \xNN (lower-case hex)
//   numbers   decimal; floats in their shortest exact form; packed decimals
//             as decimal text with their places ("-12.50")
//   raw       x"0a1b" (hex of the bytes), for types without a number or text
//             form and for packed decimals whose digits are not 0-9
//   arrays    [v,v,...] for fields with more than one element
// JSON form: texts that are valid UTF-8 as JSON strings, other texts and raw
// values as {"hex":"0a1b"}, numbers as JSON numbers (non-finite floats as
// the strings "nan", "inf", "-inf"), arrays as JSON arrays.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "store/table/definition_stream.h"

namespace vellico::tools::vstore {

// Texts lose their trailing blanks; a 0x13 text ends at its NUL, a 0x14 text
// after its length byte's count.
// REQUIRES: `record` holds the field (offset + total size within it).
std::string fieldDisplay(const store::StoredField& field, std::span<const std::uint8_t> record);
std::string fieldJson(const store::StoredField& field, std::span<const std::uint8_t> record);

// "..." in the display form.
std::string quoted(std::string_view text);
// A JSON string; bytes that are not valid UTF-8 are not allowed here.
std::string jsonString(std::string_view text);
// A JSON string when `text` is valid UTF-8, else {"hex":"..."}.
std::string jsonText(std::string_view text);
std::string hexOf(std::span<const std::uint8_t> bytes);
std::string hexOfText(std::string_view bytes);

// The name of a field type byte ("text", "int32", ...), "type-0xNN" when unknown.
std::string typeName(std::uint8_t type);

}  // namespace vellico::tools::vstore
