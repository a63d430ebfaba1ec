#include "store/entry/commit_after_operation.h"

#include "platform/clock.h"
#include "store/file/page_cache.h"
#include "store/file/store_file.h"
#include "store/table/open_files.h"

namespace vellico::store {
namespace {

// A batch of a read pass: so many reads, or so long, under one reader slot.
constexpr std::uint32_t kReadsPerBatch = 256;
constexpr std::int64_t kBatchMilliseconds = 10;

}  // namespace

std::int32_t commitAfterOperation(TableState& state) {
  StoreFile* file = state.file;
  if (file == nullptr) return 0;
  if (state.has(StateFlag::kStreaming) && file->cache().changedCount() < kStreamingPageLimit) {
    return 0;
  }
  // Another table's transaction on the same file holds its commit back too.
  if (state.has(StateFlag::kInTransaction) || heldByTransaction(file)) return 0;
  // A read of a pass keeps the reader slot for the next, within the batch.
  if (state.inReadPass && file->readerMode() && !file->changed()) {
    const std::int64_t now = platform::elapsedMilliseconds();
    if (state.batchReads == 0) state.batchStart = now;
    if (++state.batchReads < kReadsPerBatch && now - state.batchStart < kBatchMilliseconds) {
      return 0;
    }
    state.batchReads = 0;
  } else {
    state.batchReads = 0;
  }
  // endWriting commits as well but keeps no error: commit first to have it.
  const std::int32_t error = file->endOperation();
  file->endWriting();
  return error;
}

}  // namespace vellico::store
