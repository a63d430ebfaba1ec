// Whether a table's file holds changes that its next commit will write.
//
// A program that keeps its own record of its commits (which files each one
// raised the change count of) asks this inside a transaction, just before
// committing: a file with pending changes is committed once and its
// header's change count goes up by exactly one; a file without is not
// written at all and keeps its count. A write that leaves a record as it
// was (a Put of the same bytes) changes nothing.
#pragma once

#include "store/table_declaration.h"

namespace vellico::store {

// False for a table that is not open.
bool hasPendingChanges(TableDeclaration& table);

}  // namespace vellico::store
