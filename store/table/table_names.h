// How a declared name names a data file and a table inside it.
//
// "file\!table": the part before the first "\!" names the file, made a full
// path by the runtime's path service with the default extension ".VDB"; the
// part after it names the table, in upper case. Without "\!" the table is
// "UNNAMED". So "data\!customers" is table CUSTOMERS of DATA.VDB in the
// current directory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vellico::store {

inline constexpr std::string_view kTableSeparator = "\\!";
inline constexpr std::string_view kDefaultTableName = "UNNAMED";
inline constexpr std::string_view kDataFileExtension = ".VDB";

struct TableName {
  std::string path;   // full path of the data file
  std::string table;  // upper case
};

// Returns 0 or 45 "Invalid Filename" (empty, or 144 characters or more),
// or the path service's error.
std::int32_t splitTableName(std::string_view declared, TableName& out);

// True when the name has a table part.
bool namesTable(std::string_view declared);

}  // namespace vellico::store
