// One call of the entry, in this order:
//   1. code 0x4A: answer 0, touch nothing;
//   2. per-thread declarations: show the calling thread's own state;
//   3. (texts arrive in the call, in argument order);
//   4. no state yet: parse the declaration into one; a failure is the error;
//   5. codes outside 0x01..0x50: 80; else check the rule row;
//   6. run the operation (Open/Share refuse an empty name with 45 and take
//      Writable and Exclusive from the mode; Create without 0x04 is 54);
//   7. commit after the operation, if the table is open;
//   8. (the text result is left in the call);
//   9. apply the row: flags on success or failure, R resets the error state,
//      D (on success, on 37, or on a failure of a D row other than a refusal
//      of an open table) discards the state;
//  10. post the error unless it is 0 or -1; a failed Bof or Eof answers 1.
#include "store/store_entry.h"

#include <cstring>

#include "runtime/byte_order.h"
#include "runtime/error_codes.h"
#include "runtime/error_state.h"
#include "store/declarations/table_state.h"
#include "store/entry/open_tables.h"
#include "store/entry/operation_rules.h"
#include "store/entry/read_batches.h"
#include "store/entry/tree_record_limits.h"
#include "store/file/transaction.h"
#include "store/table/table_operations.h"

namespace vellico::store {
namespace {

constexpr std::int32_t kRefusedQuietly = -1;

constexpr std::int32_t kSharingDenyAllOrWrite = 0x30;  // deny all, deny write, deny read
constexpr std::int32_t kAccessBits = 0x03;

// Every operation of the rules table but CurrentKey, which is served all the
// same, and the two large-field property operations, which answer 80: no
// property of a large field is defined, and keeping one with the table would
// need a record kind that other copies' files do not have. Then the type
// bytes the store takes.
constexpr std::uint8_t kSupportedCodes[] = {
    0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10,
    0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F, 0x20,
    0x21, 0x22, 0x24, 0x25, 0x26, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32,
    0x34, 0x36, 0x38, 0x39, 0x3A, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x4B, 0x4C, 0x4D};
constexpr std::uint8_t kSupportedTypes[] = {0x01, 0x02, 0x03, 0x06, 0x07, 0x08, 0x09, 0x0A,
                                            0x12, 0x13, 0x14, 0x15, 0x1A, 0x16, 0x17};
static_assert(std::size(kSupportedCodes) == 64 && std::size(kSupportedTypes) == 15);

constexpr auto kSupportedList = makeSupportedCodeList(kSupportedCodes, kSupportedTypes);

template <std::size_t N>
void copyPadded(char (&out)[N], const char* text) {
  std::memset(out, 0, N);
  std::strncpy(out, text, N - 1);
}

DriverRegistration makeRegistration() {
  DriverRegistration block{};
  copyPadded(block.driverName, kStoreDriverName);
  copyPadded(block.libraryFile, "VSTORE.SO");
  copyPadded(block.attribution, "Vellico table store");
  copyPadded(block.description, "Paged B-tree tables 1.5");
  block.entry = storeEntry;
  // Limits, as u32 each: record length, keys, large fields, large-field
  // size, text field size, dimensions per field.
  const std::uint32_t limits[6] = {64000, 240, 255, 64000, 64000, 4};
  for (int i = 0; i < 6; ++i) runtime::storeLittle32(block.capabilityLimits + 4 * i, limits[i]);
  block.fieldInfoSize = kRegisteredFieldInfoSize;
  block.keyInfoSize = kRegisteredKeyInfoSize;
  block.largeFieldInfoSize = kRegisteredLargeFieldInfoSize;
  block.tableStateSize = kRegisteredTableStateSize;
  block.supportedCodes = kSupportedList.bytes();
  return block;
}

bool isOpenOrShare(int code) {
  return code == static_cast<int>(Op::Open) || code == static_cast<int>(Op::Share);
}

// The entry's own part around the operation's handler: an open needs a
// file name, a create the table's permission, and a successful open or
// share records the table's access and sharing and lists it as open.
std::int32_t runOperation(int code, TableDeclaration& table, TableState& state, DriverCall& call,
                          std::int32_t& result) {
  if (isOpenOrShare(code) && state.fileName.empty()) {
    state.afterEffects |= AfterEffect::kDiscard;
    return ErrorCode::kInvalidFilename;
  }
  if (code == static_cast<int>(Op::Create) && !(table.attributes & TableAttribute::kMayCreate)) {
    return ErrorCode::kNoCreateAttribute;
  }
  OperationHandler handler = tableOperations().handlers[code];
  std::int32_t error =
      handler != nullptr ? handler(state, call, result) : ErrorCode::kUnsupportedDriverFunction;
  if (isOpenOrShare(code)) {
    if (error == ErrorCode::kNone) {
      state.openMode = call.number;
      if (call.number & kSharingDenyAllOrWrite) {
        state.flags |= StateFlag::kExclusive;
      } else {
        state.flags &= ~StateFlag::kExclusive;
      }
      if (call.number & kAccessBits) {
        state.flags |= StateFlag::kWritable;
      } else {
        state.flags &= ~StateFlag::kWritable;
      }
      enterOpenTable(&table);
    } else {
      state.afterEffects |= AfterEffect::kDiscard;
    }
  } else if (code == static_cast<int>(Op::Close) && error == ErrorCode::kNone) {
    leaveOpenTable(&table);
  }
  return error;
}

// Unless streaming or a transaction holds it back, commits the file of an
// open table after the operation, so that other processes see it.
std::int32_t commitAfter(TableState& state) {
  if (!state.has(StateFlag::kIsOpen)) return ErrorCode::kNone;
  auto commit = tableOperations().commitAfterOperation;
  return commit != nullptr ? commit(state) : ErrorCode::kNone;
}

// The state flags and after-effects that the operation's rule gives for
// success or failure. Returns true when the state is to be discarded.
bool applyRow(const OperationRule& rule, TableState& state, std::int32_t error) {
  if (error == ErrorCode::kNone) {
    state.flags |= rule.setsOnSuccess;
    state.flags &= ~rule.clearsOnSuccess;
    if (state.afterEffects & AfterEffect::kResetError) runtime::errorState().clear();
    return (state.afterEffects & AfterEffect::kDiscard) != 0;
  }
  state.flags &= ~rule.clearsOnFailure;
  // A refusal of an open table (52, and 56 for Close in a transaction)
  // leaves it as it was; throwing its state away would lose an open file.
  return error == ErrorCode::kFileNotOpen ||
         ((state.afterEffects & AfterEffect::kDiscard) && error != ErrorCode::kFileAlreadyOpen &&
          error != ErrorCode::kLogoutAlreadyActive);
}

std::int32_t finish(int code, TableDeclaration* table, std::int32_t error, std::int32_t result) {
  if (error != ErrorCode::kNone && error != kRefusedQuietly) {
    const Transaction& transaction = Transaction::process();
    if (code == static_cast<int>(Op::Commit) && !transaction.failureText().empty()) {
      // The number alone would name the table's file, not the one at fault.
      runtime::errorState().postDriverError(transaction.failureText(),
                                            std::to_string(transaction.failureError()), table);
    } else {
      runtime::errorState().post(error, table);
    }
  }
  if (error == ErrorCode::kNone) return result;
  // A failed call has no numeric result; Bof and Eof say "no record".
  return code == static_cast<int>(Op::Bof) || code == static_cast<int>(Op::Eof) ? 1 : 0;
}

}  // namespace

std::int32_t storeEntry(int code, TableDeclaration* table, DriverCall& call) {
  if (code == kNothingCode) return 0;
  call.textResult.clear();

  // One state per thread for per-thread declarations. This program calls
  // from one thread, where this changes nothing.
  switchToThreadState(*table);

  if (tableStateOf(*table) == nullptr) {
    std::int32_t error = buildTableState(*table);
    if (error == ErrorCode::kNone) {
      error = checkTreeRecordLimits(*tableStateOf(*table));
      if (error != ErrorCode::kNone) discardTableState(*table);
    }
    if (error != ErrorCode::kNone) return finish(code, table, error, 0);
  }
  TableState& state = *tableStateOf(*table);

  if (code < kFirstOperationCode || code > kLastOperationCode) {
    return finish(code, table, ErrorCode::kUnsupportedDriverFunction, 0);
  }
  const OperationRule& rule = operationRule(code);
  state.afterEffects = rule.afterEffects;

  endReadBatchUnlessJoining(code, state);
  std::int32_t result = 0;
  std::int32_t error = checkOperationRule(rule, state.flags);
  if (error == ErrorCode::kNone) {
    error = rule.listed ? runOperation(code, *table, state, call, result)
                        : ErrorCode::kUnsupportedDriverFunction;
  }
  const std::int32_t commitError = commitAfter(state);
  if (error == ErrorCode::kNone) error = commitError;

  if (applyRow(rule, state, error)) discardTableState(*table);
  return finish(code, table, error, result);
}

const DriverRegistration& storeRegistration() {
  static const DriverRegistration block = makeRegistration();
  return block;
}

}  // namespace vellico::store
