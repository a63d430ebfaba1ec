#include "store/read_pass.h"

#include "store/declarations/table_state.h"
#include "store/entry/read_batches.h"

namespace vellico::store {

ReadPass::ReadPass(TableDeclaration& table) : table_(table) {
  switchToThreadState(table_);
  TableState* state = tableStateOf(table_);
  if (state == nullptr || !state->has(StateFlag::kIsOpen)) return;
  ++state->readPasses;
  entered_ = true;
}

ReadPass::~ReadPass() {
  if (!entered_) return;
  switchToThreadState(table_);
  TableState* state = tableStateOf(table_);
  // A table closed inside the pass has a fresh state, or none.
  if (state != nullptr && state->readPasses > 0 && --state->readPasses > 0) return;
  endReadBatch();
}

}  // namespace vellico::store
