// Field values in the display and JSON forms.
#include "tools/vstore/field_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "store/table_declaration.h"

namespace vellico::tools::vstore {
namespace {

using store::StoredField;
namespace Type = store::FieldType;

// Builds small field descriptions and record bytes by hand and compares the text that fieldDisplay
// and fieldJson make of them. fieldOf describes the field, a bytesOf helper supplies the record,
// and no data file or open table takes part. The element size is the total divided by the count,
// so 6 bytes in 3 elements gives 2 bytes each; elements must not be zero. The later tests cover
// the field's offset, the UTF-8 rules of jsonText and the names of types.
StoredField fieldOf(std::uint8_t type, std::uint16_t size, std::uint16_t elements = 1,
                    std::uint8_t places = 0) {
  StoredField f;
  f.type = type;
  f.totalSize = size;
  f.elementCount = elements;
  f.decimalSize = static_cast<std::uint8_t>(size / elements);
  f.decimalPlaces = places;
  return f;
}

// Takes ints so that a row can mix characters with values such as 0xD0 without narrowing errors;
// the cast keeps the low 8 bits.
std::vector<std::uint8_t> bytesOf(std::initializer_list<int> values) {
  std::vector<std::uint8_t> out;
  for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

// Copies the value in the host's byte order, so T must be trivially copyable. The array row spells
// its bytes out low byte first instead.
template <typename T>
std::vector<std::uint8_t> bytesOfValue(T value) {
  std::vector<std::uint8_t> out(sizeof value);
  std::memcpy(out.data(), &value, sizeof value);
  return out;
}

std::vector<std::uint8_t> bytesOfText(const std::string& text) {
  return {text.begin(), text.end()};
}

// One row of the table. The two forms are held apart because they differ for NaN, infinities,
// escapes and raw bytes.
struct ValueCase {
  const char* what;
  StoredField field;
  std::vector<std::uint8_t> record;
  std::string display;
  std::string json;
};

TEST(FieldText, ValuesByType) {
  // Decimals hold two digits per byte: 00 00 12 50 with two places reads 12.50, and a leading D
  // makes the value negative. In the length text the first byte claims 200 characters, but the
  // field has room for 3. One stray byte turns the whole JSON value into hex, while the display
  // form escapes just that byte.
  const ValueCase cases[] = {
      {"decimal with places", fieldOf(Type::kDecimal, 4, 1, 2), bytesOf({0x00, 0x00, 0x12, 0x50}),
       "12.50", "12.50"},
      {"negative decimal", fieldOf(Type::kDecimal, 4, 1, 2), bytesOf({0xD0, 0x00, 0x00, 0x07}),
       "-0.07", "-0.07"},
      {"negative zero decimal", fieldOf(Type::kDecimal, 2, 1, 0), bytesOf({0xD0, 0x00}), "0", "0"},
      {"decimal without places", fieldOf(Type::kDecimal, 3, 1, 0), bytesOf({0x09, 0x87, 0x65}),
       "98765", "98765"},
      {"more places than digits", fieldOf(Type::kDecimal, 1, 1, 3), bytesOf({0x05}), "0.005",
       "0.005"},
      {"decimal with a digit above 9", fieldOf(Type::kDecimal, 2, 1, 1), bytesOf({0x00, 0x1A}),
       "x\"001a\"", "{\"hex\":\"001a\"}"},
      {"signed 16", fieldOf(Type::kSigned16, 2), bytesOfValue<std::int16_t>(-32768), "-32768",
       "-32768"},
      {"unsigned 32", fieldOf(Type::kUnsigned32, 4), bytesOfValue<std::uint32_t>(4294967295u),
       "4294967295", "4294967295"},
      {"float 64", fieldOf(Type::kFloat8, 8), bytesOfValue(0.1), "0.1", "0.1"},
      {"negative zero float", fieldOf(Type::kFloat8, 8), bytesOfValue(-0.0), "-0", "-0"},
      {"float not a number", fieldOf(Type::kFloat4, 4),
       bytesOfValue(std::numeric_limits<float>::quiet_NaN()), "nan", "\"nan\""},
      {"float infinite", fieldOf(Type::kFloat8, 8),
       bytesOfValue(-std::numeric_limits<double>::infinity()), "-inf", "\"-inf\""},
      {"fixed text loses trailing blanks", fieldOf(Type::kFixedText, 8), bytesOfText(" a b    "),
       "\" a b\"", "\" a b\""},
      {"NUL-ended text", fieldOf(Type::kZeroText, 8), bytesOf({'h', 'i', ' ', 0, 'x', 'y', 0, 0}),
       "\"hi\"", "\"hi\""},
      {"length text cut to its field", fieldOf(Type::kLengthText, 4), bytesOf({200, 'a', 'b', 'c'}),
       "\"abc\"", "\"abc\""},
      {"text with escapes", fieldOf(Type::kFixedText, 6),
       bytesOf({'"', '\\', '\t', 0x7F, 'x', ' '}), "\"\\\"\\\\\\x09\\x7fx\"",
       "\"\\\"\\\\\\t\\u007fx\""},
      {"UTF-8 kept, other bytes escaped", fieldOf(Type::kFixedText, 5),
       bytesOf({0xC3, 0xA9, 0xE9, 0xC3, ' '}), "\"\xC3\xA9\\xe9\\xc3\"", "{\"hex\":\"c3a9e9c3\"}"},
      {"an array of numbers", fieldOf(Type::kSigned16, 6, 3),
       bytesOf({0x01, 0x00, 0xFF, 0xFF, 0x00, 0x80}), "[1,-1,-32768]", "[1,-1,-32768]"},
      {"an array of texts", fieldOf(Type::kFixedText, 4, 2), bytesOfText("a b "), "[\"a\",\"b\"]",
       "[\"a\",\"b\"]"},
      {"a raw value", fieldOf(Type::kValue8, 8), bytesOf({1, 2, 3, 4, 5, 6, 7, 0xFF}),
       "x\"01020304050607ff\"", "{\"hex\":\"01020304050607ff\"}"},
  };
  for (const ValueCase& c : cases) {
    EXPECT_EQ(fieldDisplay(c.field, c.record), c.display) << c.what;
    EXPECT_EQ(fieldJson(c.field, c.record), c.json) << c.what;
  }
}

TEST(FieldText, FieldsAreReadAtTheirOffset) {
  StoredField f = fieldOf(Type::kUnsigned16, 2);
  // Three filler bytes come first; 34 12 then reads as 0x1234, which is 4660.
  f.offset = 3;
  EXPECT_EQ(fieldDisplay(f, bytesOf({9, 9, 9, 0x34, 0x12})), "4660");
}

TEST(FieldText, OverlongAndSurrogateFormsAreNotText) {
  // In order: an overlong slash in two and in three bytes, the surrogate U+D800, a value past
  // U+10FFFF, and a sequence cut short.
  for (const std::string bad :
       {"\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82"}) {
    // rfind with position 0 can match at the start alone, so this is a prefix test.
    EXPECT_EQ(jsonText(bad).rfind("{\"hex\":", 0), 0u) << hexOf(bytesOfText(bad));
  }
  EXPECT_EQ(jsonText("\xE2\x82\xAC\xF0\x9F\x98\x80"), "\"\xE2\x82\xAC\xF0\x9F\x98\x80\"");
}

TEST(FieldText, TypeNames) {
  EXPECT_EQ(typeName(Type::kFixedText), "text");
  EXPECT_EQ(typeName(Type::kDecimal), "decimal");
  // A type code without a name of its own is shown in hex.
  EXPECT_EQ(typeName(0x15), "type-0x15");
}

}  // namespace
}  // namespace vellico::tools::vstore
