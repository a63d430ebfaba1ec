/*
 * Fills the handler table that the entry dispatches through, pairing each operation code with a
 * function from the neighbouring table files. The operations that open, create, close, remove,
 * copy or rename a table are entered bare, because they start from a state without a file or test
 * for one themselves. The other rows pass through a wrapper that answers a missing file before the
 * handler runs. After the rows come the name walk and the key handlers' own registration, all
 * writing to the same object.
 */
#include "store/table/table_handlers.h"

#include "runtime/error_codes.h"
#include "store/table/key_rebuild.h"
#include "store/table/large_fields.h"
#include "store/table/record_operations.h"
#include "store/table/sequences.h"
#include "store/table/table_files.h"
#include "store/table/table_locks.h"
#include "store/table/table_open.h"

namespace vellico::store {
namespace {

// The operation code itself is the index; the array has 0x51 slots, so the last code, 0x50, still
// has a place.
void set(TableOperations& operations, Op op, OperationHandler handler) {
  operations.handlers[static_cast<int>(op)] = handler;
}

// Operations on an open table's file: a state that says open but has no
// file (never opened through Open or Share) is answered, not followed.
template <OperationHandler handler>
std::int32_t withFile(TableState& state, DriverCall& call, std::int32_t& result) {
  // Handlers such as `lockOperation` dereference `state.file` at once, so the test has to come
  // first. With the handler as a template argument, each wrapped version is still a plain function
  // that fits the `OperationHandler` pointer.
  if (state.file == nullptr) return ErrorCode::kFileNotOpen;
  return handler(state, call, result);
}

}  // namespace

void registerTableHandlers(TableOperations& operations) {
  // Open and Share can use one handler because the access mode arrives in `call.number`. A new row
  // whose handler needs an open file belongs inside `withFile`.
  const struct {
    Op op;
    OperationHandler handler;
  } table[] = {
      {Op::Open, openOperation},
      {Op::Share, openOperation},
      {Op::Create, createOperation},
      {Op::Close, closeOperation},
      {Op::Remove, removeOperation},
      {Op::Copy, copyOperation},
      {Op::Rename, renameOperation},
      {Op::Add, withFile<addOperation>},
      {Op::Append, withFile<appendOperation>},
      {Op::Put, withFile<putOperation>},
      {Op::PutAt, withFile<putAtOperation>},
      {Op::Delete, withFile<deleteOperation>},
      {Op::GetByKey, withFile<getByKeyOperation>},
      {Op::GetByPointer, withFile<getByPointerOperation>},
      {Op::GetByKeyPointer, withFile<getByPointerOperation>},
      {Op::Reget, withFile<regetOperation>},
      {Op::KeyReget, withFile<keyRegetOperation>},
      {Op::Pointer, withFile<pointerOperation>},
      {Op::KeyPointer, withFile<pointerOperation>},
      {Op::Position, withFile<positionOperation>},
      {Op::KeyPosition, withFile<keyPositionOperation>},
      {Op::Records, withFile<recordsOperation>},
      {Op::Bytes, withFile<bytesOperation>},
      {Op::Empty, withFile<emptyOperation>},
      {Op::Stream, withFile<streamOperation>},
      {Op::Flush, withFile<flushOperation>},
      {Op::Hold, withFile<holdOperation>},
      {Op::HoldFor, withFile<holdForOperation>},
      {Op::Release, withFile<releaseOperation>},
      {Op::Watch, withFile<watchOperation>},
      {Op::NoMemo, withFile<noMemoOperation>},
      {Op::Duplicate, withFile<duplicateOperation>},
      {Op::KeyDuplicate, withFile<keyDuplicateOperation>},
      {Op::KeyRecords, withFile<keyRecordsOperation>},
      {Op::SetFile, withFile<setFileOperation>},
      {Op::SetFileByKey, withFile<setFileByKeyOperation>},
      {Op::SetFileAt, withFile<setFileAtOperation>},
      {Op::SetKey, withFile<setKeyOperation>},
      {Op::SetKeyAtValue, withFile<setKeyAtValueOperation>},
      {Op::SetKeyAt, withFile<setKeyAtOperation>},
      {Op::SetKeyAtValueAndPointer, withFile<setKeyAtValueAndPointerOperation>},
      {Op::ResetFile, withFile<resetFileOperation>},
      {Op::ResetKey, withFile<resetKeyOperation>},
      {Op::Next, withFile<nextOperation>},
      {Op::Previous, withFile<previousOperation>},
      {Op::Skip, withFile<skipOperation>},
      {Op::Eof, withFile<eofOperation>},
      {Op::Bof, withFile<bofOperation>},
      {Op::CurrentKey, withFile<currentKeyOperation>},
      {Op::Lock, withFile<lockOperation>},
      {Op::LockFor, withFile<lockForOperation>},
      {Op::Unlock, withFile<unlockOperation>},
      {Op::Logout, withFile<logoutOperation>},
      {Op::Commit, withFile<commitOperation>},
      {Op::Rollback, withFile<rollbackOperation>},
      {Op::LargeFieldRead, withFile<largeFieldReadOperation>},
      {Op::LargeFieldWrite, withFile<largeFieldWriteOperation>},
      {Op::LargeFieldSize, withFile<largeFieldSizeOperation>},
  };
  for (const auto& row : table) set(operations, row.op, row.handler);
  // Entered without the wrapper: its signature differs, and it answers a null file itself.
  operations.tableNameAfter = tableNameAfter;
  // Runs last, so a code that it also sets would replace the row above.
  registerKeyHandlers(operations);
}

}  // namespace vellico::store
