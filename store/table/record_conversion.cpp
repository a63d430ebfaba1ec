/*
 * Copies a record between the program's buffer and its stored form, converting text fields in the
 * target when the table asks for it. Both directions share convertTexts and differ only in the
 * conversion function they pass.
 */
#include "store/table/record_conversion.h"

#include <cstring>

#include "runtime/oem_conversion.h"

namespace vellico::store {
namespace {

bool isText(std::uint8_t type) {
  return type == FieldType::kFixedText || type == FieldType::kZeroText ||
         type == FieldType::kLengthText;
}

template <typename Convert>
void convertTexts(const TableState& state, const char* from, char* to, Convert convert) {
  if (from != to) std::memmove(to, from, state.recordLength);
  if (!(state.attributes & TableAttribute::kConvertOem)) return;
  for (const FieldInfo& field : state.fields) {
    // A field over another would be converted twice.
    if (!isText(field.type) || field.overlay) continue;
    // A field that reaches past the record's end is left as it is, since converting it would write
    // outside the target.
    if (field.offset + field.totalSize > state.recordLength) continue;
    convert(to + field.offset, to + field.offset, field.totalSize);
  }
}

}  // namespace

void toStoredRecord(const TableState& state, const char* from, char* to) {
  convertTexts(state, from, to, runtime::CharToOemBuffA);
}

void fromStoredRecord(const TableState& state, const char* from, char* to) {
  convertTexts(state, from, to, runtime::OemToCharBuffA);
}

}  // namespace vellico::store
