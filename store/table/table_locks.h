// The table lock (Lock, LockFor, Unlock) and a table's part in the
// process's transaction (Logout, Commit, Rollback).
//
// The table lock is the lock number equal to the table number; record holds
// use the record numbers, so the two never meet. Waiting retries the lock,
// letting the window system look at its queue between attempts (the hook of
// runtime/message_pump.h).
#pragma once

#include <cstdint>

#include "store/declarations/table_state.h"
#include "store/driver_call.h"

namespace vellico::store {

std::int32_t lockOperation(TableState& state, DriverCall& call, std::int32_t& result);
std::int32_t lockForOperation(TableState& state, DriverCall& call, std::int32_t& result);
std::int32_t unlockOperation(TableState& state, DriverCall& call, std::int32_t& result);
std::int32_t logoutOperation(TableState& state, DriverCall& call, std::int32_t& result);
std::int32_t commitOperation(TableState& state, DriverCall& call, std::int32_t& result);
std::int32_t rollbackOperation(TableState& state, DriverCall& call, std::int32_t& result);

}  // namespace vellico::store
