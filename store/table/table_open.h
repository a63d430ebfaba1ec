// Opening, creating and closing a table, and the operations on a table as a
// whole that work inside its file: Remove and the "PNM=" walk.
//
// While open, a table's state holds its file (shared through the list of
// open files), its table number, the saved and compare copies of the record
// and its cursors: one at the records' count record, one per key at the
// key's count record (a temporary index's in an in-memory file of its own).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "store/declarations/table_state.h"
#include "store/driver_call.h"
#include "store/table/table_names.h"

namespace vellico::store {

class StoreFile;

inline constexpr std::uint32_t kCreateMode = 0x142;  // read and write, deny none, create
inline constexpr std::uint32_t kRemoveMode = 0x42;   // read and write, deny none

// The common step of Open (replace off) and Create (mode 0x142, replace
// on). On failure the caller closes (`closeTable`), which gives back
// everything taken. Returns 0, the name's error (45), the file's error, 2
// when an existing file does not hold the table, or 47 when the stored
// definition differs in structure.
std::int32_t openTable(TableState& state, std::uint32_t mode, bool replace);

// Frees what `openTable` took and releases the file; commits it and, when
// the table was opened for writing, cuts the file back to its data end.
// Returns the commit's error; 0 when nothing was open.
std::int32_t closeTable(TableState& state);

// Removes every record whose key begins with the table number.
// REQUIRES: writer mode.
void purgeTable(StoreFile& file, std::uint32_t tableNumber);

// Writes the table's definition and its count records (count 0), as a
// new table has them. REQUIRES: writer mode; no such records exist.
void writeTableRecords(StoreFile& file, TableState& state);

// Forgets every entry of the table's temporary indexes.
void discardTemporaryIndexChanges(TableState& state);

// The full path and table name the state's declared name gives.
std::int32_t tableNameOf(const TableState& state, TableName& name);

// Handlers.
std::int32_t openOperation(TableState& state, DriverCall& call, std::int32_t& result);
std::int32_t createOperation(TableState& state, DriverCall& call, std::int32_t& result);
std::int32_t closeOperation(TableState& state, DriverCall& call, std::int32_t& result);
std::int32_t removeOperation(TableState& state, DriverCall& call, std::int32_t& result);
std::int32_t tableNameAfter(TableState& state, std::string_view after, std::string& name);

}  // namespace vellico::store
