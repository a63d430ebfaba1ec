#include "store/entry/read_batches.h"

#include "platform/clock.h"
#include "store/driver_call.h"
#include "store/file/store_file.h"
#include "store/table/open_files.h"
#include "store/table/record_requests.h"

namespace vellico::store {
namespace {

struct KeptBatch {
  StoreFile* file = nullptr;
  std::int64_t startedAt = 0;  // when its first read began
  std::int32_t reads = 0;
  // Set by the entry before each operation, while the file is in a batch.
  std::int64_t operationStartedAt = 0;
};

KeptBatch& kept() {
  static KeptBatch batch;
  return batch;
}

// Reads that change nothing and wait for nothing but the file's own lock.
bool isPlainRead(int code) {
  switch (static_cast<Op>(code)) {
    case Op::Bof:
    case Op::Eof:
    case Op::Duplicate:
    case Op::KeyDuplicate:
    case Op::GetByKey:
    case Op::GetByPointer:
    case Op::GetByKeyPointer:
    case Op::Next:
    case Op::Previous:
    case Op::Skip:
    case Op::Pointer:
    case Op::KeyPointer:
    case Op::Records:
    case Op::KeyRecords:
    case Op::Bytes:
    case Op::SetFile:
    case Op::SetFileByKey:
    case Op::SetFileAt:
    case Op::SetKey:
    case Op::SetKeyAtValue:
    case Op::SetKeyAt:
    case Op::SetKeyAtValueAndPointer:
    case Op::Position:
    case Op::KeyPosition:
    case Op::ResetFile:
    case Op::ResetKey:
    case Op::Reget:
    case Op::KeyReget:
    case Op::CurrentKey:
    case Op::LargeFieldRead:
    case Op::LargeFieldSize:
      return true;
    default:
      return false;
  }
}

}  // namespace

void endReadBatchUnlessJoining(int code, const TableState& state) {
  KeptBatch& batch = kept();
  if (batch.file == nullptr) {
    // Only a read of a pass may start a batch; the others need no clock.
    if (state.readPasses > 0) batch.operationStartedAt = platform::elapsedMilliseconds();
    return;
  }
  // A read that holds its record waits for the holder, which may wait for
  // this file's writer range.
  if (batch.file == state.file && isPlainRead(code) && (state.requestFlags & Request::kHold) == 0) {
    return;
  }
  endReadBatch();
  if (state.readPasses > 0) batch.operationStartedAt = platform::elapsedMilliseconds();
}

bool keepsReadBatch(const TableState& state) {
  StoreFile* file = state.file;
  if (state.readPasses <= 0 || file == nullptr || !file->isOpen() || !file->readerMode() ||
      file->changed() || (state.requestFlags & Request::kHold) != 0 ||
      state.has(StateFlag::kInTransaction) || heldByTransaction(file)) {
    return false;
  }
  KeptBatch& batch = kept();
  if (batch.file != file) {
    // A batch of another file would have ended before this operation.
    if (batch.file != nullptr) endReadBatch();
    batch.file = file;
    batch.startedAt = batch.operationStartedAt;
    batch.reads = 0;
  }
  if (++batch.reads >= kReadsPerBatch ||
      platform::elapsedMilliseconds() - batch.startedAt >= kBatchMilliseconds) {
    batch.file = nullptr;
    return false;  // the entry ends this operation, and the batch with it
  }
  return true;
}

void endReadBatch() {
  KeptBatch& batch = kept();
  StoreFile* file = batch.file;
  if (file == nullptr) return;
  batch.file = nullptr;
  // A file that left reader mode has ended the batch's operation itself.
  if (!file->isOpen() || !file->readerMode() || heldByTransaction(file)) return;
  // Reader mode: the commit has nothing to write.
  file->endOperation();
  file->endWriting();
}

}  // namespace vellico::store
