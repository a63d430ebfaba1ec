// Name and Send: the operations on a table as a whole that need no file.
#pragma once

#include <cstdint>

#include "store/declarations/table_state.h"
#include "store/driver_call.h"

namespace vellico::store {

// The full path of the data file while open, else the name as declared.
std::int32_t nameOperation(TableState& state, DriverCall& call, std::int32_t& result);

// "REGISTER" (exactly): the registration block's address as decimal text.
// "TCF=name": the transaction control file from now on. "PNM=name": the next
// table name of the open table's file. Anything else: "SEND arg not
// recognised". Always succeeds.
std::int32_t sendOperation(TableState& state, DriverCall& call, std::int32_t& result);

}  // namespace vellico::store
