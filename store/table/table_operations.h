// The store's operations by code: one handler per operation, run by the
// entry once the operation's rules have let it through.
//
// A handler reads its arguments from the call (the key, the number, the
// texts in argument order), leaves a text result in `call.textResult` and a
// numeric one in `result`, and returns 0 or the error code.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "store/declarations/table_state.h"
#include "store/driver_call.h"

namespace vellico::store {

inline constexpr int kFirstOperationCode = 0x01;
inline constexpr int kLastOperationCode = 0x50;
inline constexpr int kNothingCode = 0x4A;  // answers 0 at once, no rule applied

using OperationHandler = std::int32_t (*)(TableState& state, DriverCall& call,
                                          std::int32_t& result);

struct TableOperations {
  // By operation code; nullptr answers 80.
  OperationHandler handlers[kLastOperationCode + 1] = {};
  // Runs after every operation on an open table: commits the file unless a
  // transaction or streaming holds the commit back. Returns the commit's error.
  std::int32_t (*commitAfterOperation)(TableState& state) = nullptr;
  // "PNM=" on an open table: the first table name of the file after `after`
  // in key order, or "" when there is none. Returns 0 or an error.
  std::int32_t (*tableNameAfter)(TableState& state, std::string_view after,
                                 std::string& name) = nullptr;
};

// The table the entry dispatches through, made by the entry
// (store/entry/operation_table.cpp) from the handlers each layer registers.
// Tests may replace entries and must put them back.
TableOperations& tableOperations();

// The text argument at `index`, "" when the caller gave fewer.
inline std::string_view textArgument(const DriverCall& call, std::size_t index) {
  return index < call.texts.size() ? std::string_view(call.texts[index]) : std::string_view();
}

}  // namespace vellico::store
