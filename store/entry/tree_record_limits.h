// Declarations this store cannot hold although they keep the general limits.
//
// Every data record and every key entry is one B-tree record, and a page must
// be able to hold any one of them alone: a declaration whose records or key
// images are too large for that would end the program at its first Add. The
// store refuses such a declaration when it first meets it, as it refuses any
// other declaration that breaks a limit (47).
#pragma once

#include <cstddef>
#include <cstdint>

#include "store/declarations/declaration_parser.h"

namespace vellico::store {

// The largest B-tree record a page holds alone: the split bound less the page
// header and the record's own lengths.
inline constexpr std::size_t kLargestTreeRecord = 15094 - 13 - 5;
// The longest key that can become a separator: an index page must hold any
// two of them beside its header, each entry also keeping its lengths and a
// child page number. With longer separators every split page would split
// again, level after level.
inline constexpr std::size_t kLargestSeparatorKey = (15094 - 13) / 2 - (5 + 4);
// Table number, kind byte and record number around a record's bytes or a key image.
inline constexpr std::size_t kTreeRecordOverhead = 4 + 1 + 4;

// 0, or 47 when a data record or a key entry of `table` cannot be stored:
// data records are limited by the page, key entries, whose keys become
// separators, by the index page.
std::int32_t checkTreeRecordLimits(const ParsedDeclaration& table);

}  // namespace vellico::store
