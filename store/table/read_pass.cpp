/*
 * Marks a table as being in a read pass for as long as a ReadPass object lives, resets its batch
 * count at both ends, and finally ends the file's operation if it only read.
 */
#include "store/read_pass.h"

#include "store/declarations/table_state.h"
#include "store/file/store_file.h"

namespace vellico::store {

ReadPass::ReadPass(TableDeclaration& table) : table_(table) {
  if (TableState* state = tableStateOf(table_)) {
    state->inReadPass = true;
    state->batchReads = 0;
  }
}

ReadPass::~ReadPass() {
  TableState* state = tableStateOf(table_);
  if (state == nullptr || !state->inReadPass) return;
  state->inReadPass = false;
  state->batchReads = 0;
  // The batch under way lets go of its reader slot.
  StoreFile* file = state->file;
  if (file != nullptr && file->isOpen() && file->readerMode() && !file->changed()) {
    file->endOperation();
  }
}

}  // namespace vellico::store
