// Copy and Rename of a closed table.
//
// When neither name has a table part, the whole data file is copied or
// moved. Otherwise (or when that fails) the table is copied record by record
// into the target table (in the same file or another one) under a new table
// number, its record numbers moved past every number the target file has
// issued; Rename removes the source records as it goes, or, within one file,
// only gives the table its new name record.
#pragma once

#include <cstdint>

#include "store/declarations/table_state.h"
#include "store/driver_call.h"

namespace vellico::store {

std::int32_t copyOperation(TableState& state, DriverCall& call, std::int32_t& result);
std::int32_t renameOperation(TableState& state, DriverCall& call, std::int32_t& result);

}  // namespace vellico::store
