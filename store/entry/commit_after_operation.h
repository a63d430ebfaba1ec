// The commit that follows every operation on an open table.
#pragma once

#include <cstdint>

#include "store/declarations/table_state.h"

namespace vellico::store {

// Streaming defers commits until this many pages of the file are changed.
inline constexpr std::size_t kStreamingPageLimit = 40;

// Nothing while streaming with fewer than 40 changed pages, nothing inside
// a transaction, nothing for a read whose batch goes on (store/read_pass.h),
// else commits the table's file and ends writing. Returns the
// commit's error; 0 for a table without an open file.
std::int32_t commitAfterOperation(TableState& state);

}  // namespace vellico::store
