/*
 * Ties operation codes to the functions that carry them out. One local table pairs codes with
 * handlers, and a loop stores each pair in the handlers array of the caller's TableOperations, at
 * the index given by the code's numeric value. The function that steps through table names and the
 * key handlers follow once the rows are stored. Nothing is kept here between calls: the result
 * lives wholly in the structure the caller passed in.
 */
#include "store/table_handlers.h"

#include "store/key_rebuild.h"
#include "store/large_fields.h"
#include "store/record_operations.h"
#include "store/sequences.h"
#include "store/table_files.h"
#include "store/table_locks.h"
#include "store/table_open.h"

namespace vellico::store {
namespace {

// The enumerator's value is the array index, so handlers needs a place for each Op listed below.
// Setting an op twice keeps the later handler.
void set(TableOperations& operations, Op op, OperationHandler handler) {
  operations.handlers[static_cast<int>(op)] = handler;
}

}  // namespace

// No code stands in two rows, so the order of the rows has no effect. The reverse is allowed: Open
// and Share, GetByPointer and GetByKeyPointer, and Pointer and KeyPointer each share one function.
void registerTableHandlers(TableOperations& operations) {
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
      {Op::Add, addOperation},
      {Op::Append, appendOperation},
      {Op::Put, putOperation},
      {Op::PutAt, putAtOperation},
      {Op::Delete, deleteOperation},
      {Op::GetByKey, getByKeyOperation},
      {Op::GetByPointer, getByPointerOperation},
      {Op::GetByKeyPointer, getByPointerOperation},
      {Op::Reget, regetOperation},
      {Op::KeyReget, keyRegetOperation},
      {Op::Pointer, pointerOperation},
      {Op::KeyPointer, pointerOperation},
      {Op::Position, positionOperation},
      {Op::KeyPosition, keyPositionOperation},
      {Op::Records, recordsOperation},
      {Op::Bytes, bytesOperation},
      {Op::Empty, emptyOperation},
      {Op::Stream, streamOperation},
      {Op::Flush, flushOperation},
      {Op::Hold, holdOperation},
      {Op::HoldFor, holdForOperation},
      {Op::Release, releaseOperation},
      {Op::Watch, watchOperation},
      {Op::NoMemo, noMemoOperation},
      {Op::Duplicate, duplicateOperation},
      {Op::KeyDuplicate, keyDuplicateOperation},
      {Op::KeyRecords, keyRecordsOperation},
      {Op::SetFile, setFileOperation},
      {Op::SetFileByKey, setFileByKeyOperation},
      {Op::SetFileAt, setFileAtOperation},
      {Op::SetKey, setKeyOperation},
      {Op::SetKeyAtValue, setKeyAtValueOperation},
      {Op::SetKeyAt, setKeyAtOperation},
      {Op::SetKeyAtValueAndPointer, setKeyAtValueAndPointerOperation},
      {Op::ResetFile, resetFileOperation},
      {Op::ResetKey, resetKeyOperation},
      {Op::Next, nextOperation},
      {Op::Previous, previousOperation},
      {Op::Skip, skipOperation},
      {Op::Eof, eofOperation},
      {Op::Bof, bofOperation},
      {Op::CurrentKey, currentKeyOperation},
      {Op::Lock, lockOperation},
      {Op::LockFor, lockForOperation},
      {Op::Unlock, unlockOperation},
      {Op::Logout, logoutOperation},
      {Op::Commit, commitOperation},
      {Op::Rollback, rollbackOperation},
      {Op::LargeFieldRead, largeFieldReadOperation},
      {Op::LargeFieldWrite, largeFieldWriteOperation},
      {Op::LargeFieldSize, largeFieldSizeOperation},
  };
  for (const auto& row : table) set(operations, row.op, row.handler);
  // Set apart from the rows because it is a member of its own, not an element of handlers.
  operations.tableNameAfter = tableNameAfter;
  // Runs after the loop, so for a code that both of them set, the key handler would be the one
  // that stays.
  registerKeyHandlers(operations);
}

}  // namespace vellico::store
