// Puts the handlers of the operations on tables and records into the
// entry's handler table.
#pragma once

#include "store/table/table_operations.h"

namespace vellico::store {

void registerTableHandlers(TableOperations& operations);

}  // namespace vellico::store
