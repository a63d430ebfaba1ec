// The values of a record's fields as the filter expression service sees
// them: numbers for the numeric types, texts for the text forms (as stored,
// blank padded; up to the NUL or the length byte's count for the other two)
// and for everything else (groups, raw values) their bytes.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "runtime/filter_expression.h"
#include "store/declarations/declaration_parser.h"

namespace vellico::store {

// REQUIRES: `record` holds the field (offset + total size within it).
runtime::FilterValue fieldValue(const FieldInfo& field, const char* record);

// A lookup over `fields` (names matched without regard to letter case) that
// reads from `record`. Both must outlive the lookup.
runtime::FilterFieldLookup recordFieldLookup(const std::vector<FieldInfo>& fields,
                                             const char* record);

// The index of the field called `name` (any letter case), if there is one.
std::optional<std::size_t> findFieldByName(const std::vector<FieldInfo>& fields,
                                           std::string_view name);

}  // namespace vellico::store
