/*
 * Splits a declared name at its separator into a full file path and an upper-case table name.
 */
#include "store/table/table_names.h"

#include <cctype>

#include "runtime/path_service.h"

namespace vellico::store {

// The first separator decides, so "a\!b\!c" gives file "a" and table "B\!C". The path is built
// first, and an error there leaves out unchanged.
std::int32_t splitTableName(std::string_view declared, TableName& out) {
  std::string_view filePart = declared;
  std::string_view tablePart = kDefaultTableName;
  if (const auto at = declared.find(kTableSeparator); at != std::string_view::npos) {
    filePart = declared.substr(0, at);
    tablePart = declared.substr(at + kTableSeparator.size());
  }
  std::string path;
  const int error = runtime::fullPath(filePart, kDataFileExtension, &path);
  if (error != 0) return error;
  out.path = std::move(path);
  out.table.clear();
  // The cast matters: toupper is undefined for negative char values.
  for (char c : tablePart) {
    out.table.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  }
  return 0;
}

bool namesTable(std::string_view declared) {
  return declared.find(kTableSeparator) != std::string_view::npos;
}

}  // namespace vellico::store
