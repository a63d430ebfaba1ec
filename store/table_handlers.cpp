#include "store/table_handlers.h"

#include "store/table_open.h"

namespace vellico::store {
namespace {

void set(TableOperations& operations, Op op, OperationHandler handler) {
  operations.handlers[static_cast<int>(op)] = handler;
}

}  // namespace

void registerTableHandlers(TableOperations& operations) {
  set(operations, Op::Open, openOperation);
  set(operations, Op::Share, openOperation);
  set(operations, Op::Create, createOperation);
  set(operations, Op::Close, closeOperation);
  set(operations, Op::Remove, removeOperation);
  operations.tableNameAfter = tableNameAfter;
}

}  // namespace vellico::store
