// A table with attribute 0x20 keeps the text of its text fields in the OEM
// character set in the file; the program's buffer holds ANSI text.
#pragma once

#include "store/declarations/table_state.h"

namespace vellico::store {

// `from` and `to` are record length bytes each and may be the same.
void toStoredRecord(const TableState& state, const char* from, char* to);
void fromStoredRecord(const TableState& state, const char* from, char* to);

}  // namespace vellico::store
