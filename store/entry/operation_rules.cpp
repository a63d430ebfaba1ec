/*
 * Holds one rule per operation code and decides whether an operation may run on a table in its
 * present state. The rows are written as a list in code order, and turned at compile time into an
 * array indexed by code. The entry fetches a rule with operationRule, tests it with
 * checkOperationRule before the handler runs, and afterwards applies the row's flag changes and
 * after-effects itself. Nothing here alters a table's state.
 */
#include "store/entry/operation_rules.h"

#include <array>

#include "runtime/error_codes.h"
#include "store/declarations/table_state.h"

namespace vellico::store {
namespace {

using namespace StateFlag;
// The rule fields are one byte wide, so each flag has to lie in the low eight bits; a higher one
// would be cut to 0 and never be checked.
constexpr std::uint8_t O = kIsOpen, C = kHasCurrent, T = kInTransaction, S = kStreaming,
                       L = kTableLocked, Q = kSequenceSet, W = kWritable, X = kExclusive;
constexpr std::uint8_t R = AfterEffect::kResetError, D = AfterEffect::kDiscard;

struct Row {
  int code;
  OperationRule rule;
};

// A refusal by the check counts as a failure too: Next without a set sequence answers 33 and,
// through clearsFail, also drops the current record.
constexpr OperationRule op(std::uint8_t needs, std::uint8_t refused, std::uint8_t sets,
                           std::uint8_t clears, std::uint8_t clearsFail, std::uint8_t after,
                           std::uint8_t texts = 0) {
  return OperationRule{true, needs, refused, sets, clears, clearsFail, after, texts};
}
// A row without an operation: its rule is checked, then the code is refused.
constexpr OperationRule none(std::uint8_t needs, std::uint8_t texts = 0) {
  // Code 0x33 thus answers 37 on a closed table and 80 on an open one.
  return OperationRule{false, needs, 0, 0, 0, 0, 0, texts};
}

// Open and Share set only O, because the entry takes Writable and Exclusive from the open mode.
// Build, BuildKey and Pack need W and X but not O, so the check passes them on a closed table and
// demands both flags on an open one.
constexpr Row kRows[] = {
    {0x01, op(O | W, 0, C, 0, 0, R)},          // Add
    {0x02, op(O | Q, 0, 0, 0, 0, 0)},          // Bof
    {0x03, op(W | X, T, 0, 0, 0, R)},          // Build
    {0x04, op(O | W, 0, 0, 0, 0, R)},          // Append
    {0x05, op(O, T, 0, 0, 0, R, 1)},           // BuildIndex
    {0x06, op(W | X, T, 0, 0, 0, R)},          // BuildKey
    {0x07, op(O, T, 0, O, 0, R | D)},          // Close
    {0x08, op(O | T, 0, 0, T, 0, R)},          // Commit
    {0x09, op(0, O, 0, 0, 0, R | D, 1)},       // Copy
    {0x0A, op(0, O, 0, 0, 0, R | D)},          // Create
    {0x0B, op(O | C | W, 0, 0, C, 0, R)},      // Delete
    {0x0C, op(O | W, 0, 0, 0, 0, R)},          // Duplicate
    {0x0D, op(O | W | X, T, 0, 0, 0, R)},      // Empty
    {0x0E, op(O | Q, 0, 0, 0, 0, 0)},          // Eof
    {0x0F, op(O, 0, C, 0, C, R)},              // GetByKey
    {0x10, op(O, 0, C, 0, C, R)},              // GetByPointer
    {0x11, op(O, 0, C, 0, C, R)},              // GetByKeyPointer
    {0x12, op(O, 0, 0, 0, 0, R)},              // Hold
    {0x13, op(O, 0, 0, 0, 0, R)},              // HoldFor
    {0x14, op(O, L, L | X, 0, 0, R)},          // Lock
    {0x15, op(O, L, L | X, 0, 0, R)},          // LockFor
    {0x16, op(O, T, T, 0, 0, R)},              // Logout
    {0x17, op(0, 0, 0, 0, 0, 0)},              // Name
    {0x18, op(O | Q, 0, C, 0, C, R)},          // Next
    {0x19, op(0, O, O, 0, 0, R)},              // Open
    {0x1A, op(W | X, T, 0, C | Q, C | Q, R)},  // Pack
    {0x1B, op(O | C, 0, 0, 0, 0, 0)},          // Pointer
    {0x1C, op(O | C, 0, 0, 0, 0, 0)},          // KeyPointer
    {0x1D, op(O | S, 0, 0, S, 0, R)},          // Flush
    {0x1E, op(O | C | W, 0, 0, 0, 0, R)},      // Put
    {0x1F, op(O | Q, 0, C, 0, C, R)},          // Previous
    {0x20, op(O, 0, 0, 0, 0, 0)},              // Records
    {0x21, op(O, 0, 0, 0, 0, 0)},              // KeyRecords
    {0x22, op(O, T, 0, 0, 0, R, 2)},           // BuildIndexFiltered
    {0x23, none(0)},
    {0x24, op(O, 0, 0, 0, 0, R)},         // Release
    {0x25, op(0, O, 0, 0, 0, R | D)},     // Remove
    {0x26, op(0, O, 0, 0, 0, R | D, 1)},  // Rename
    {0x27, none(0)},
    {0x28, op(O | T, 0, 0, T, 0, R)},  // Rollback
    {0x29, op(O, 0, Q, 0, Q, R)},      // SetFile
    {0x2A, op(O, 0, Q, 0, Q, R)},      // SetFileByKey
    {0x2B, op(O, 0, Q, 0, Q, R)},      // SetFileAt
    {0x2C, op(O, 0, Q, 0, Q, R)},      // SetKey
    {0x2D, op(O, 0, Q, 0, Q, R)},      // SetKeyAtValue
    {0x2E, op(O, 0, Q, 0, Q, R)},      // SetKeyAt
    {0x2F, op(O, 0, Q, 0, Q, R)},      // SetKeyAtValueAndPointer
    {0x30, op(0, O, O, 0, 0, R)},      // Share
    {0x31, op(O | Q, 0, 0, C, C, R)},  // Skip
    {0x32, op(O | L, T, 0, L, 0, R)},  // Unlock
    {0x33, none(O)},
    {0x34, op(O, 0, 0, 0, 0, R)},  // Bytes
    {0x35, none(O)},
    {0x36, op(O | W, 0, 0, 0, C, R)},  // PutAt
    {0x37, none(O | W)},
    {0x38, op(O, S, S, 0, 0, R)},  // Stream
    {0x39, op(O, 0, 0, 0, 0, R)},  // KeyDuplicate
    {0x3A, op(O, 0, 0, 0, 0, R)},  // Watch
    {0x3B, none(O | W)},
    {0x3C, op(0, 0, 0, 0, 0, R, 1)},   // Send
    {0x3D, op(O | C, 0, 0, 0, 0, R)},  // Position
    {0x3E, op(O | C, 0, 0, 0, 0, R)},  // KeyPosition
    {0x3F, op(O, 0, Q, 0, Q, R, 1)},   // ResetFile
    {0x40, op(O, 0, Q, 0, Q, R, 1)},   // ResetKey
    {0x41, op(O, 0, 0, 0, 0, 0)},      // NoMemo
    {0x42, op(O, 0, C, 0, 0, R, 1)},   // Reget
    {0x43, op(O, 0, C, 0, 0, R, 1)},   // KeyReget
    {0x44, none(O)},
    {0x45, none(O)},
    {0x46, none(O)},
    {0x47, none(0, 2)},
    {0x48, none(0, 2)},
    {0x49, op(O, 0, 0, 0, 0, 0)},     // CurrentKey
    {0x4A, none(0)},                  // answered before any rule
    {0x4B, op(O, 0, 0, 0, 0, R)},     // LargeFieldRead
    {0x4C, op(O, 0, 0, 0, 0, R, 1)},  // LargeFieldWrite
    {0x4D, op(O, 0, 0, 0, 0, 0)},     // LargeFieldSize
    {0x4E, op(O, 0, 0, 0, 0, R, 2)},  // LargeFieldSetProperty
    {0x4F, op(O, 0, 0, 0, 0, R, 1)},  // LargeFieldGetProperty
    {0x50, none(O)},
};

// Slot 0 belongs to no row and keeps the default, unlisted rule; the extra element lets a code
// index the array directly.
constexpr auto kRules = [] {
  std::array<OperationRule, kLastOperationCode + 1> rules{};
  for (const Row& row : kRows) rules[row.code] = row.rule;
  return rules;
}();

static_assert(std::size(kRows) == kLastOperationCode, "one row per code from 0x01 to 0x50");
// The count alone would miss a code entered twice in place of another; holding row i to code i + 1
// rules out duplicates, gaps and swapped rows.
static_assert([] {
  for (std::size_t i = 0; i < std::size(kRows); ++i) {
    if (kRows[i].code != static_cast<int>(i) + 1) return false;
  }
  return true;
}());

}  // namespace

// There is no bounds check here: storeEntry turns away codes outside the range before it calls
// this.
const OperationRule& operationRule(int code) {
  return kRules[code];
}

std::int32_t checkOperationRule(const OperationRule& rule, std::uint8_t flags) {
  const std::uint8_t missing = rule.needs & ~flags;
  if (missing & O) return ErrorCode::kFileNotOpen;
  if (!(flags & O)) return 0;  // the operation opens the table itself where it needs to
  if (missing & (C | Q)) return ErrorCode::kRecordNotAvailable;
  // Exclusive is tested before Writable, so Pack on an open table with neither flag answers 63,
  // not 5.
  if (missing & X) return ErrorCode::kExclusiveAccessRequired;
  if (missing & W) return ErrorCode::kAccessDenied;
  // Only T, S or L can be left, as for Commit outside a transaction. The entry posts no error for
  // -1 but still treats the call as failed.
  if (missing) return -1;
  const std::uint8_t present = rule.refused & flags;
  if (present & O) return ErrorCode::kFileAlreadyOpen;
  if (present & T) return ErrorCode::kLogoutAlreadyActive;
  if (present) return -1;
  return 0;
}

}  // namespace vellico::store
