/*
 * Turns a field's stored bytes into the number or text that a filter works with. recordFieldLookup
 * joins the steps: for each name it is asked about, it finds the field by name and converts that
 * field's bytes at that moment. One lookup therefore follows a buffer whose contents change
 * between calls.
 */
#include "store/key/record_field_value.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace vellico::store {
namespace {

template <typename T>
double readAs(const char* bytes) {
  T value;
  // A field may start at any offset, so its bytes are copied out instead of being read through a
  // possibly misaligned pointer.
  std::memcpy(&value, bytes, sizeof value);
  return static_cast<double>(value);
}

// Packed decimal: the first byte's high half is the sign (0 positive), then
// 2 * size - 1 digits, the last `places` of them after the decimal point.
double packedDecimal(const std::uint8_t* bytes, std::size_t size, std::uint8_t places) {
  double value = 0;
  for (std::size_t i = 0; i < size; ++i) {
    // The first byte adds only its low digit, as its high half is the sign. Bytes 01 23 45 with
    // two places give 1, 123, 12345 and then about 123.45; 11 23 45 gives the negative of that.
    if (i > 0) value = value * 10 + (bytes[i] >> 4);
    value = value * 10 + (bytes[i] & 0x0F);
  }
  for (std::uint8_t i = 0; i < places; ++i) value /= 10;
  return (size > 0 && (bytes[0] & 0xF0) != 0) ? -value : value;
}

bool equalNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

}  // namespace

runtime::FilterValue fieldValue(const FieldInfo& field, const char* record) {
  const char* bytes = record + field.offset;
  const std::size_t size = field.totalSize;
  switch (field.type) {
    case FieldType::kUnsigned8:
      return runtime::FilterValue::ofNumber(static_cast<std::uint8_t>(bytes[0]));
    case FieldType::kSigned16:
      return runtime::FilterValue::ofNumber(readAs<std::int16_t>(bytes));
    case FieldType::kUnsigned16:
      return runtime::FilterValue::ofNumber(readAs<std::uint16_t>(bytes));
    case FieldType::kSigned32:
      return runtime::FilterValue::ofNumber(readAs<std::int32_t>(bytes));
    case FieldType::kUnsigned32:
      return runtime::FilterValue::ofNumber(readAs<std::uint32_t>(bytes));
    case FieldType::kFloat4:
      return runtime::FilterValue::ofNumber(readAs<float>(bytes));
    case FieldType::kFloat8:
      return runtime::FilterValue::ofNumber(readAs<double>(bytes));
    case FieldType::kDecimal:
      // A decimalSize of 0 means the whole field; a larger one than the field is cut, so no byte
      // beyond it is read.
      return runtime::FilterValue::ofNumber(packedDecimal(
          reinterpret_cast<const std::uint8_t*>(bytes),
          field.decimalSize == 0 ? size : std::min<std::size_t>(field.decimalSize, size),
          field.decimalPlaces));
    case FieldType::kZeroText: {
      // Without a NUL the search ends at the field's end and the text is the whole field.
      const char* end = std::find(bytes, bytes + size, '\0');
      return runtime::FilterValue::ofText(std::string(bytes, end));
    }
    case FieldType::kLengthText: {
      if (size == 0) return runtime::FilterValue::ofText("");
      // The length byte is capped by the room after it: 200 in a field of 21 bytes gives 20. The
      // check above keeps size - 1 from wrapping.
      const std::size_t length =
          std::min<std::size_t>(static_cast<std::uint8_t>(bytes[0]), size - 1);
      return runtime::FilterValue::ofText(std::string(bytes + 1, length));
    }
    default:
      return runtime::FilterValue::ofText(std::string(bytes, size));
  }
}

std::optional<std::size_t> findFieldByName(const std::vector<FieldInfo>& fields,
                                           std::string_view name) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (equalNoCase(fields[i].name, name)) return i;
  }
  return std::nullopt;
}

runtime::FilterFieldLookup recordFieldLookup(const std::vector<FieldInfo>& fields,
                                             const char* record) {
  return [&fields, record](std::string_view name) -> std::optional<runtime::FilterValue> {
    const std::optional<std::size_t> index = findFieldByName(fields, name);
    if (!index) return std::nullopt;
    return fieldValue(fields[*index], record);
  };
}

}  // namespace vellico::store
