// Opens one of the program's tables and deals with every way the
// open can fail. A missing file is created (when asked to) and opened
// silently; any failure that cannot be mended ends the program through a
// warning and a "Halt" box.
#pragma once

#include <cstdint>
#include <optional>

#include "store/table_declaration.h"

namespace vellico::data {

// Returns with `table` open, or does not return.
// overrideCreate: 1 creates a missing file; another value ends the program
// on a missing file (warning 4); omitted, a missing file is an open error
// like any other (warning 30). overrideOpenMode replaces the mode 0x42.
// The caller adds 1 to the table's use counter afterwards.
void checkOpen(store::TableDeclaration& table, std::optional<std::uint8_t> overrideCreate = {},
               std::optional<std::uint8_t> overrideOpenMode = {});

}  // namespace vellico::data
