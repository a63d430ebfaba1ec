#include "store/transaction_frame.h"

#include <string>
#include <vector>

#include "runtime/error_codes.h"
#include "runtime/error_state.h"
#include "store/file/transaction.h"
#include "store/operations.h"

namespace vellico::store {
namespace {

struct Frame {
  bool active = false;
  std::vector<TableDeclaration*> joined;
};

Frame& frame() {
  static Frame f;
  return f;
}

// Runs one operation and reads its outcome. A quiet refusal leaves the
// error state as it was, so the state is cleared first.
template <typename Operation>
std::int32_t outcomeOf(Operation operation) {
  runtime::errorState().clear();
  operation();
  return runtime::errorState().code();
}

void endJoined(bool commit, std::int32_t& firstError) {
  for (TableDeclaration* table : frame().joined) {
    std::int32_t error = 0;
    if (commit) {
      error = outcomeOf([&] { Commit(*table); });
      // A failed commit kept nothing; leaving the table marked as in the
      // transaction would also keep it locked and unclosable.
      if (error != 0) outcomeOf([&] { Rollback(*table); });
    } else {
      outcomeOf([&] { Rollback(*table); });
    }
    if (error != 0 && firstError == 0) firstError = error;
    outcomeOf([&] { Unlock(*table); });
  }
  frame().joined.clear();
  frame().active = false;
}

}  // namespace

std::int32_t beginTransaction(std::int32_t seconds, std::span<TableDeclaration* const> tables) {
  if (frame().active) {
    runtime::errorState().post(ErrorCode::kLogoutAlreadyActive);
    return ErrorCode::kLogoutAlreadyActive;
  }
  frame().active = true;
  frame().joined.clear();
  bool failed = false;
  for (TableDeclaration* table : tables) {
    if (table->stateLink == nullptr) continue;  // never used: nothing to join
    const std::int32_t lockError = outcomeOf([&] { LockFor(*table, seconds); });
    if (lockError != 0 && lockError != ErrorCode::kUnsupportedDriverFunction) {
      failed = true;
      break;
    }
    if (outcomeOf([&] { Logout(*table); }) != 0) {
      outcomeOf([&] { Unlock(*table); });
      failed = true;
      break;
    }
    frame().joined.push_back(table);
  }
  if (failed) {
    std::int32_t ignored = 0;
    endJoined(false, ignored);
    runtime::errorState().post(ErrorCode::kUnableToLogTransaction);
    return ErrorCode::kUnableToLogTransaction;
  }
  runtime::errorState().clear();
  return 0;
}

std::int32_t commitTransaction() {
  std::int32_t error = 0;
  endJoined(true, error);
  runtime::errorState().clear();
  const Transaction& transaction = Transaction::process();
  if (error != 0 && !transaction.failureText().empty()) {
    // The number alone would leave the user looking at the tables' files.
    error = transaction.failureError();
    runtime::errorState().postDriverError(transaction.failureText(), std::to_string(error));
  } else if (error != 0) {
    runtime::errorState().post(error);
  }
  return error;
}

void rollbackTransaction() {
  std::int32_t ignored = 0;
  endJoined(false, ignored);
  runtime::errorState().clear();
}

bool transactionActive() {
  return frame().active;
}

}  // namespace vellico::store
