/*
 * Describes WHOLE to the store and gives access to the fields of its one record buffer. The
 * descriptor bytes are built at compile time from kFields, which takes offsets and widths from the
 * same constants the field functions are called with, so a changed offset reaches both. The table
 * declaration ties descriptors, key and buffer together. What the field functions return belongs
 * to the row last loaded or prepared in that buffer.
 */
#include "repository/whole_table.h"

#include <cstddef>
#include <cstring>
#include <string_view>

#include "store/store_entry.h"

namespace vellico::repository {
namespace {

namespace FieldType = store::FieldType;
using data::FieldSpan;

struct FieldEntry {
  std::string_view name;
  FieldSpan span;
  std::uint8_t type;
};

// The order counts: kKeyLinkComponents names the first three entries, counted from 1, as the parts
// of the key.
constexpr FieldEntry kFields[] = {
    {"WHL:KIND", kWhlKind, FieldType::kFixedText},
    {"WHL:LINK", kWhlLink, FieldType::kUnsigned32},
    {"WHL:PIECE", kWhlPiece, FieldType::kUnsigned32},
    {"WHL:CHECK", kWhlCheck, FieldType::kFixedText},
    {"WHL:PARENT", kWhlParent, FieldType::kUnsigned32},
    {"WHL:PLACE", kWhlPlace, FieldType::kUnsigned32},
    {"WHL:ROOT", kWhlRoot, FieldType::kUnsigned8},
    {"WHL:FLAGS", kWhlFlags, FieldType::kUnsigned8},
    {"WHL:ADDED", kWhlAdded, FieldType::kFloat8},
    {"WHL:CHANGED", kWhlChanged, FieldType::kFloat8},
    {"WHL:LENGTH", kWhlLength, FieldType::kUnsigned32},
    {"WHL:TEXT", kWhlText, FieldType::kFixedText},
};

static_assert(kWhlText.offset + kWhlText.width == kWholeRecordLength);

// The record group; per field 0x18, offset, name, type and, for a text, its
// width and an empty picture; then the end of the group.
consteval std::size_t descriptorLength() {
  // The 2 are the group byte at the start and the zero at the end. WHL:KIND takes 1 + 4 + 8 + 1 +
  // 1 + 5 = 20 bytes; WHL:LINK, not being a text, takes 15. The sum must agree with what
  // descriptorText writes.
  std::size_t length = 2;
  for (const FieldEntry& field : kFields) {
    length += 1 + 4 + field.name.size() + 1 + 1;
    if (field.type == FieldType::kFixedText) length += 4 + 1;
  }
  return length;
}

consteval std::array<std::uint8_t, descriptorLength()> descriptorText() {
  std::array<std::uint8_t, descriptorLength()> text{};
  std::size_t at = 0;
  auto put32 = [&](std::uint32_t value) {
    // Lowest byte first: 200 becomes C8 00 00 00.
    for (int i = 0; i < 4; ++i) text[at++] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  text[at++] = FieldType::kGroup;
  for (const FieldEntry& field : kFields) {
    text[at++] = FieldType::kEntry;
    put32(field.span.offset);
    for (char c : field.name) text[at++] = static_cast<std::uint8_t>(c);
    text[at++] = 0;
    text[at++] = field.type;
    if (field.type == FieldType::kFixedText) {
      put32(field.span.width);
      text[at++] = 0;  // empty picture
    }
  }
  text[at++] = 0;
  return text;
}

constexpr auto kDescriptors = descriptorText();

constexpr store::DeclText text(std::string_view value) {
  return store::DeclText{value.data(), static_cast<std::int32_t>(value.size())};
}

constexpr std::int32_t kKeyLinkComponents[] = {1, 2, 3};
store::KeyDeclaration* const kKeys[] = {&whlKeyLink};

runtime::StringField fieldOf(FieldSpan span) {
  return runtime::StringField(std::span<char>(wholeRecord).subspan(span.offset, span.width));
}

}  // namespace

// Blanks only: the number fields hold no usable value until setWholeRowKey or a read has filled
// the buffer.
std::array<char, kWholeRecordLength> wholeRecord = [] {
  std::array<char, kWholeRecordLength> record;
  record.fill(' ');
  return record;
}();

// The key and the table point at each other; constinit has both filled in before any start-up code
// runs, so no order of initialisation can show one of them empty.
constinit store::KeyDeclaration whlKeyLink{text(""), text("WHL:KEYLINK"), nullptr,    0,
                                           3,        kKeyLinkComponents,  &wholeTable};

constinit store::TableDeclaration wholeTable{
    store::storeEntry,
    text("WHOLE"),
    text(""),
    text(""),
    store::TableAttribute::kMayCreate | store::TableAttribute::kPerThread,
    1,
    0,
    kWholeRecordLength,
    kDescriptors.data(),
    kKeys,
    nullptr,
    wholeRecord.data(),
    nullptr,
    0};

runtime::StringField whlKind() {
  return fieldOf(kWhlKind);
}
runtime::StringField whlCheck() {
  return fieldOf(kWhlCheck);
}
runtime::StringField whlText() {
  return fieldOf(kWhlText);
}

// Copied bytewise because the fields follow each other without gaps: WHL:LINK starts at byte 1,
// where a direct 32-bit read could be misaligned.
std::uint32_t whlNumber(FieldSpan span) {
  std::uint32_t value;
  std::memcpy(&value, wholeRecord.data() + span.offset, sizeof value);
  return value;
}
void setWhlNumber(FieldSpan span, std::uint32_t value) {
  std::memcpy(wholeRecord.data() + span.offset, &value, sizeof value);
}
std::uint8_t whlByte(FieldSpan span) {
  return static_cast<std::uint8_t>(wholeRecord[span.offset]);
}
void setWhlByte(FieldSpan span, std::uint8_t value) {
  wholeRecord[span.offset] = static_cast<char>(value);
}
double whlDate(FieldSpan span) {
  double value;
  std::memcpy(&value, wholeRecord.data() + span.offset, sizeof value);
  return value;
}
void setWhlDate(FieldSpan span, double value) {
  std::memcpy(wholeRecord.data() + span.offset, &value, sizeof value);
}

}  // namespace vellico::repository
