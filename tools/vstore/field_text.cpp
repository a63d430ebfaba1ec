/*
 * Turns the bytes of a stored field into readable text, either for plain output or for JSON. Both
 * forms take the same path: joined cuts the field into elements through fieldElements,
 * elementValue classes each as text, number or raw bytes, and displayOf or jsonOf writes that
 * value in its form. Bytes that cannot be read as the field type asks are shown as hex instead of
 * raising an error. What counts as valid UTF-8 is decided in utf8SequenceAt, for quoted and
 * jsonText alike. The functions share no state and need no order of calls.
 */
#include "tools/vstore/field_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "store/table_declaration.h"

namespace vellico::tools::vstore {
namespace {

using store::FieldType::kDecimal;
using store::FieldType::kDecimal2;
using store::FieldType::kFixedText;
using store::FieldType::kFloat4;
using store::FieldType::kFloat8;
using store::FieldType::kLengthText;
using store::FieldType::kSigned16;
using store::FieldType::kSigned32;
using store::FieldType::kUnsigned16;
using store::FieldType::kUnsigned32;
using store::FieldType::kUnsigned8;
using store::FieldType::kZeroText;

// Length of the valid UTF-8 sequence starting at `at`, 0 when there is none.
std::size_t utf8SequenceAt(std::string_view s, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  std::uint32_t value = 0;
  // 0xC0 and 0xC1 are left out because they could only encode values below 0x80, which must take
  // one byte. They end in the last branch, together with continuation bytes that have no lead.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is invalid; this test also keeps the loop below
  // within the text.
  if (at + length > s.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC starts as 2, becomes 0x82 and ends as 0x20AC.
    value = (value << 6) | (byte(at + i) & 0x3F);
  }
  // Overlong forms, surrogates and values past the last code point.
  if ((length == 3 && value < 0x800) || (length == 4 && value < 0x10000)) return 0;
  if (value >= 0xD800 && value <= 0xDFFF) return 0;
  // F4 is an accepted lead byte, yet F4 90 80 80 decodes to 0x110000, so the range of the lead
  // alone is not enough.
  if (value > 0x10FFFF) return 0;
  return length;
}

// Steps from one whole sequence to the next, so `i` is always at a place where a sequence has to
// start. An empty text is valid.
bool validUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = utf8SequenceAt(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

void appendHexByte(std::string& out, unsigned char b) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out.push_back(kDigits[b >> 4]);
  out.push_back(kDigits[b & 0x0F]);
}

// Copies the bytes because a field may start at an offset that is not aligned for T. They are
// taken in the host's byte order. REQUIRES: sizeof(T) readable bytes, which elementValue tests
// before each call.
template <typename T>
T readLittle(const std::uint8_t* bytes) {
  T value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

// The three names returned for non-finite values are the ones jsonOf compares with to put them in
// quotes; change them in both places.
std::string floatText(double value, bool single) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buffer[64];
  // The overload decides the shortest form: a stored float of 0.1 prints as 0.1, while the same
  // value formatted as a double would print as 0.10000000149011612. The buffer is larger than any
  // shortest form, so the result needs no error test.
  const auto result = single
                          ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(value))
                          : std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// Packed decimal: the first byte's high half is the sign (0 positive), then
// 2 * size - 1 digits, the last `places` of them after the point. Nothing
// when a digit is not 0-9.
std::optional<std::string> decimalText(std::span<const std::uint8_t> bytes, std::uint8_t places) {
  if (bytes.empty()) return std::nullopt;
  std::string digits;
  // The first byte gives one digit, its low half, and each later byte gives two. F0 12 50 yields 0
  // 1 2 5 0; with two places this is split into 012 and 50 and ends as -12.50.
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) digits.push_back(static_cast<char>(bytes[i] >> 4));
    digits.push_back(static_cast<char>(bytes[i] & 0x0F));
  }
  // Up to here `digits` holds the values 0 to 15, not characters; this pass refuses those above 9
  // and converts the others.
  for (char& d : digits) {
    if (d > 9) return std::nullopt;
    d = static_cast<char>('0' + d);
  }
  // With at least as many places as digits nothing stays before the point, and the fraction is
  // filled with zeros at its front: digits 005 with five places give 0.00005.
  const std::size_t point = places < digits.size() ? digits.size() - places : 0;
  std::string whole = digits.substr(0, point);
  std::string fraction = digits.substr(point);
  fraction.insert(0, places - fraction.size(), '0');
  const std::size_t firstDigit = whole.find_first_not_of('0');
  // Leading zeros go, but one 0 stays when there is no other digit. JSON allows neither leading
  // zeros nor a number that starts with the point.
  whole = firstDigit == std::string::npos ? "0" : whole.substr(firstDigit);
  const bool negative = (bytes[0] & 0xF0) != 0;
  // A zero is written without its sign, so -0.00 does not appear.
  const bool zero = whole == "0" && fraction.find_first_not_of('0') == std::string::npos;
  std::string text = (negative && !zero) ? "-" + whole : whole;
  if (!fraction.empty()) text += "." + fraction;
  return text;
}

// Returns a view into `bytes`, which lives no longer than the record; elementValue copies it into
// a string at once. Blanks are trimmed after the end given by the type has been found.
std::string_view textOf(std::uint8_t type, std::span<const std::uint8_t> bytes) {
  const char* begin = reinterpret_cast<const char*>(bytes.data());
  std::size_t length = bytes.size();
  if (type == kZeroText) {
    length = static_cast<std::size_t>(std::find(begin, begin + length, '\0') - begin);
  } else if (type == kLengthText) {
    if (length == 0) return {};
    // The length byte may claim more than the field holds: 05 'a' 'b' ' ' gives min(5, 3) = 3, and
    // with the blank trimmed the text is ab.
    length = std::min<std::size_t>(bytes[0], length - 1);
    ++begin;
  }
  while (length > 0 && begin[length - 1] == ' ') --length;
  return {begin, length};
}

bool isText(std::uint8_t type) {
  return type == kFixedText || type == kZeroText || type == kLengthText;
}

struct ElementValue {
  enum Kind { kText, kNumber, kRaw } kind = kRaw;
  std::string text;  // the text, the number's text or the raw bytes
};

// An element too short for its type, a decimal that decimalText refuses and a type without a case
// all leave the switch and end as raw bytes. An element longer than its number type is read from
// its first bytes.
ElementValue elementValue(const store::StoredField& field, std::span<const std::uint8_t> bytes) {
  const std::uint8_t* b = bytes.data();
  const std::size_t size = bytes.size();
  auto number = [](std::string text) {
    return ElementValue{ElementValue::kNumber, std::move(text)};
  };
  if (isText(field.type)) return {ElementValue::kText, std::string(textOf(field.type, bytes))};
  switch (field.type) {
    case kUnsigned8:
      if (size >= 1) return number(std::to_string(b[0]));
      break;
    case kSigned16:
      if (size >= 2) return number(std::to_string(readLittle<std::int16_t>(b)));
      break;
    case kUnsigned16:
      if (size >= 2) return number(std::to_string(readLittle<std::uint16_t>(b)));
      break;
    case kSigned32:
      if (size >= 4) return number(std::to_string(readLittle<std::int32_t>(b)));
      break;
    case kUnsigned32:
      if (size >= 4) return number(std::to_string(readLittle<std::uint32_t>(b)));
      break;
    case kFloat4:
      if (size >= 4) return number(floatText(readLittle<float>(b), true));
      break;
    case kFloat8:
      if (size >= 8) return number(floatText(readLittle<double>(b), false));
      break;
    case kDecimal:
    case kDecimal2: {
      if (auto text = decimalText(bytes, field.decimalPlaces)) return number(std::move(*text));
      break;
    }
    default:
      break;
  }
  return {ElementValue::kRaw, std::string(reinterpret_cast<const char*>(b), size)};
}

std::vector<ElementValue> fieldElements(const store::StoredField& field,
                                        std::span<const std::uint8_t> record) {
  // A stored count of 0 is treated as one element, which also keeps the division below from having
  // a zero divisor.
  const std::size_t count = field.elementCount == 0 ? 1 : field.elementCount;
  // The division rounds down: 10 bytes for 3 elements give 3 bytes each and the last byte is not
  // read, so no slice reaches past the field.
  const std::size_t elementSize = field.totalSize / count;
  std::vector<ElementValue> values;
  for (std::size_t i = 0; i < count; ++i) {
    values.push_back(
        elementValue(field, record.subspan(field.offset + i * elementSize, elementSize)));
  }
  return values;
}

std::string displayOf(const ElementValue& v) {
  switch (v.kind) {
    case ElementValue::kText:
      return quoted(v.text);
    case ElementValue::kNumber:
      return v.text;
    case ElementValue::kRaw:
      break;
  }
  return "x\"" + hexOfText(v.text) + "\"";
}

std::string jsonOf(const ElementValue& v) {
  switch (v.kind) {
    case ElementValue::kText:
      return jsonText(v.text);
    case ElementValue::kNumber:
      // JSON has no number for these.
      if (v.text == "nan" || v.text == "inf" || v.text == "-inf") return jsonString(v.text);
      return v.text;
    case ElementValue::kRaw:
      break;
  }
  return "{\"hex\":\"" + hexOfText(v.text) + "\"}";
}

template <typename Format>
std::string joined(const store::StoredField& field, std::span<const std::uint8_t> record,
                   Format format, const char* open, const char* close) {
  const std::vector<ElementValue> values = fieldElements(field, record);
  // fieldElements returns at least one value, so `values[0]` exists. A single value is written
  // without brackets.
  if (values.size() == 1) return format(values[0]);
  std::string out = open;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ",";
    out += format(values[i]);
  }
  return out + close;
}

}  // namespace

std::string fieldDisplay(const store::StoredField& field, std::span<const std::uint8_t> record) {
  return joined(field, record, displayOf, "[", "]");
}

std::string fieldJson(const store::StoredField& field, std::span<const std::uint8_t> record) {
  return joined(field, record, jsonOf, "[", "]");
}

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const std::size_t n = utf8SequenceAt(text, i);
    // Doubling the backslash keeps the output unambiguous: a \x in it is an escaped byte, not two
    // characters of the text.
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (n == 0 || c < 0x20 || c == 0x7F) {
      // Just one byte is escaped before the scan goes on, so a broken sequence does not swallow
      // what follows it: E2 82 41 becomes \xe2\x82A.
      out += "\\x";
      appendHexByte(out, c);
    } else {
      out.append(text.substr(i, n));
      i += n;
      continue;
    }
    ++i;
  }
  return out + "\"";
}

std::string jsonString(std::string_view text) {
  std::string out = "\"";
  for (const char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\u00";
          appendHexByte(out, c);
        } else {
          out.push_back(ch);
        }
    }
  }
  return out + "\"";
}

std::string jsonText(std::string_view text) {
  if (validUtf8(text)) return jsonString(text);
  return "{\"hex\":\"" + hexOfText(text) + "\"}";
}

std::string hexOf(std::span<const std::uint8_t> bytes) {
  std::string out;
  for (const std::uint8_t b : bytes) appendHexByte(out, b);
  return out;
}

std::string hexOfText(std::string_view bytes) {
  return hexOf({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

std::string typeName(std::uint8_t type) {
  switch (type) {
    case kUnsigned8:
      return "uint8";
    case kSigned16:
      return "int16";
    case kUnsigned16:
      return "uint16";
    case kSigned32:
      return "int32";
    case kUnsigned32:
      return "uint32";
    case kFloat4:
      return "float32";
    case kFloat8:
      return "float64";
    case kDecimal:
      return "decimal";
    case kDecimal2:
      return "decimal2";
    case store::FieldType::kValue4a:
    case store::FieldType::kValue4b:
    case store::FieldType::kValue4c:
      return "value4";
    case store::FieldType::kValue8:
      return "value8";
    case kFixedText:
      return "text";
    case kZeroText:
      return "cstring";
    case kLengthText:
      return "pstring";
    case store::FieldType::kGroup:
      return "group";
    default: {
      std::string out = "type-0x";
      appendHexByte(out, type);
      return out;
    }
  }
}

}  // namespace vellico::tools::vstore
