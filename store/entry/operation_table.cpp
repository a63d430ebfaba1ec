#include "store/entry/commit_after_operation.h"
#include "store/entry/name_and_send.h"
#include "store/table/key_rebuild.h"
#include "store/table/table_handlers.h"
#include "store/table/table_operations.h"

namespace vellico::store {
namespace {

// Operations on data files join here as the store gains them; until a code
// has its handler it answers 80.
TableOperations makeTableOperations() {
  TableOperations operations;
  operations.handlers[static_cast<int>(Op::Name)] = nameOperation;
  operations.handlers[static_cast<int>(Op::Send)] = sendOperation;
  operations.commitAfterOperation = commitAfterOperation;
  registerTableHandlers(operations);
  registerKeyHandlers(operations);
  return operations;
}

}  // namespace

TableOperations& tableOperations() {
  static TableOperations operations = makeTableOperations();
  return operations;
}

}  // namespace vellico::store
