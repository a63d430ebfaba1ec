// The program's transaction statements over the store: begin a transaction
// over a list of tables with a lock time-out, commit it, roll it back.
//
// Begin locks and joins each listed table that has been used (has a state)
// in list order; the first failure undoes what was done and posts 48
// "Unable To Log Transaction". A transaction already running posts 56.
// Only one transaction runs at a time in a process.
#pragma once

#include <cstdint>
#include <span>

#include "store/table_declaration.h"

namespace vellico::store {

// Returns the posted error: 0, 48 or 56.
std::int32_t beginTransaction(std::int32_t seconds, std::span<TableDeclaration* const> tables);
// Commits every joined table's file together and unlocks the tables.
// Returns the first error (the error state holds it); on an error nothing
// of the transaction is kept and every table is left out of it.
std::int32_t commitTransaction();
// Forgets the transaction's changes and unlocks the tables.
void rollbackTransaction();
bool transactionActive();

}  // namespace vellico::store
