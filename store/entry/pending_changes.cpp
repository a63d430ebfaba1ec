/*
 * Tells whether the file behind an open table holds changes, whichever table on that file made
 * them; a closed table answers false.
 */
#include "store/pending_changes.h"

#include "store/declarations/table_state.h"
#include "store/file/store_file.h"

namespace vellico::store {

bool hasPendingChanges(TableDeclaration& table) {
  // This comes first so that the state read below is the calling thread's own.
  switchToThreadState(table);
  const TableState* state = tableStateOf(table);
  if (state == nullptr || !state->has(StateFlag::kIsOpen) || state->file == nullptr) return false;
  return state->file->changed();
}

}  // namespace vellico::store
