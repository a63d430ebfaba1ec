// The program's list of open tables, in the order they were opened.
#pragma once

#include <vector>

#include "store/table_declaration.h"

namespace vellico::store {

void enterOpenTable(TableDeclaration* table);
void leaveOpenTable(TableDeclaration* table);
const std::vector<TableDeclaration*>& openTables();

}  // namespace vellico::store
