/*
 * Keeps one program-wide list of table pointers that it does not own. Entering a listed table or
 * leaving an unlisted one changes nothing. openTables returns the live list, so entering or
 * leaving tables can invalidate iterators over it.
 */
#include "store/entry/open_tables.h"

#include <algorithm>

namespace vellico::store {
namespace {

std::vector<TableDeclaration*>& tables() {
  static std::vector<TableDeclaration*> list;
  return list;
}

}  // namespace

void enterOpenTable(TableDeclaration* table) {
  auto& list = tables();
  if (std::find(list.begin(), list.end(), table) == list.end()) list.push_back(table);
}

void leaveOpenTable(TableDeclaration* table) {
  auto& list = tables();
  list.erase(std::remove(list.begin(), list.end(), table), list.end());
}

const std::vector<TableDeclaration*>& openTables() {
  return tables();
}

}  // namespace vellico::store
