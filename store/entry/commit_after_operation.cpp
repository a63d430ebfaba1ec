#include "store/entry/commit_after_operation.h"

#include "store/entry/read_batches.h"
#include "store/file/page_cache.h"
#include "store/file/store_file.h"
#include "store/table/open_files.h"

namespace vellico::store {

std::int32_t commitAfterOperation(TableState& state) {
  StoreFile* file = state.file;
  if (file == nullptr) return 0;
  if (state.has(StateFlag::kStreaming) && file->cache().changedCount() < kStreamingPageLimit) {
    return 0;
  }
  // Another table's transaction on the same file holds its commit back too.
  if (state.has(StateFlag::kInTransaction) || heldByTransaction(file)) return 0;
  // A read of a pass leaves its lock to the next read of the batch.
  if (keepsReadBatch(state)) return 0;
  // endWriting commits as well but keeps no error: commit first to have it.
  const std::int32_t error = file->endOperation();
  file->endWriting();
  return error;
}

}  // namespace vellico::store
