// The rule row of each operation code 0x01..0x50: the state flags an
// operation needs and refuses, the flags it changes, and its after-effects.
//
// Checking a row against the state flags (first match wins):
//   needed IsOpen missing                      37
//   table not open                             passes
//   needed HasCurrent or SequenceSet missing   33
//   needed Exclusive missing                   63
//   needed Writable missing                    5
//   anything else needed missing               -1 (error state left alone)
//   refused IsOpen present                     52
//   refused InTransaction present              56
//   anything else refused present              -1
#pragma once

#include <cstdint>

#include "store/table/table_operations.h"

namespace vellico::store {

struct OperationRule {
  bool listed = false;  // an operation of this store; other rows end with 80
  std::uint8_t needs = 0;
  std::uint8_t refused = 0;
  std::uint8_t setsOnSuccess = 0;
  std::uint8_t clearsOnSuccess = 0;
  std::uint8_t clearsOnFailure = 0;
  std::uint8_t afterEffects = 0;  // AfterEffect bits
  std::uint8_t textArguments = 0;
};

// REQUIRES: kFirstOperationCode <= code <= kLastOperationCode.
const OperationRule& operationRule(int code);

// 0 when the row lets the operation run, else the refusal (-1 or a code).
std::int32_t checkOperationRule(const OperationRule& rule, std::uint8_t flags);

}  // namespace vellico::store
