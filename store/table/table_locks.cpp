#include "store/table/table_locks.h"

#include "platform/clock.h"
#include "runtime/error_codes.h"
#include "runtime/message_pump.h"
#include "store/file/transaction.h"
#include "store/file/store_file.h"

namespace vellico::store {
namespace {

std::int32_t tryLock(TableState& state) {
  return state.file->lockNumber(state.tableNumber) == 0 ? 0 : ErrorCode::kFileAlreadyLocked;
}

void pause() {
  runtime::peekMessages();
  platform::Clock::current().sleep(2);
}

// The transaction's end: its commits were held back, so the files' current
// operations (and their locks) end now.
void endTransactionOperation(TableState& state) {
  state.file->endOperation();
  state.file->endWriting();
}

}  // namespace

std::int32_t lockOperation(TableState& state, DriverCall&, std::int32_t&) {
  while (tryLock(state) == ErrorCode::kFileAlreadyLocked) pause();
  return 0;
}

std::int32_t lockForOperation(TableState& state, DriverCall& call, std::int32_t&) {
  const std::int64_t deadline = platform::elapsedHundredths() + std::int64_t{call.number} * 100;
  for (;;) {
    const std::int32_t error = tryLock(state);
    if (error == 0) return 0;
    pause();
    if (platform::elapsedHundredths() >= deadline) return tryLock(state);
  }
}

std::int32_t unlockOperation(TableState& state, DriverCall&, std::int32_t&) {
  state.file->unlockNumber(state.tableNumber);
  return 0;
}

std::int32_t logoutOperation(TableState& state, DriverCall&, std::int32_t&) {
  Transaction::process().addFile(*state.file);
  state.file->beginWriting();
  return 0;
}

std::int32_t commitOperation(TableState& state, DriverCall&, std::int32_t&) {
  // The first table's Commit commits every file of the transaction; the
  // others find nothing left to do.
  const std::int32_t error = Transaction::process().commit();
  endTransactionOperation(state);
  return error;
}

std::int32_t rollbackOperation(TableState& state, DriverCall&, std::int32_t&) {
  Transaction::process().rollback();
  endTransactionOperation(state);
  return 0;
}

}  // namespace vellico::store
