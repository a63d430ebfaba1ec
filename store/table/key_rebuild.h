// Building keys from the data records: Build, BuildKey, Pack, BuildIndex and
// BuildIndexFiltered.
//
// A build starts at the key's first unindexed record number (a temporary
// index always starts afresh at record 1) and goes through the data records
// in record-number order in batches of about a million bytes of entries.
// Each batch is sorted in memory and merged into the key in key order; the
// file is committed whenever 40 or more pages are changed, with the count
// record saying where a later build must start again. A unique key refuses
// an entry whose value another record has: the build goes on without it,
// ends with 40 and leaves the key incomplete from the lowest such record.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "runtime/filter_expression.h"
#include "store/declarations/table_state.h"
#include "store/driver_call.h"
#include "store/table/table_operations.h"

namespace vellico::store {

// The entries one batch gathers: about a million bytes of them.
inline constexpr std::size_t kBuildBatchBytes = 1000000;
// Per entry overhead counted against a batch.
inline constexpr std::size_t kBuildEntryOverhead = 38;
// A build commits once the key's file has this many changed pages.
inline constexpr std::size_t kBuildCheckpointPages = 40;

// Builds one key as described above; `filter`, when given, decides which
// records enter it. Returns 0 or 40.
// REQUIRES: the table is open and its file in writer mode.
std::int32_t buildKey(TableState& state, KeyInfo& key,
                      const runtime::FilterExpression* filter = nullptr);

// Parses an index component text: field names separated by commas, each
// optionally preceded by "+" (ascending) or "-" (descending), blanks around
// names skipped, names matched without regard to letter case. Returns 0,
// 76 for a name that matches no field or an empty list, or 75 for a field
// with more than one element.
std::int32_t parseIndexComponents(const TableState& state, std::string_view text,
                                  std::vector<KeyComponent>& components);

// Handlers.
std::int32_t buildOperation(TableState& state, DriverCall& call, std::int32_t& result);
std::int32_t buildKeyOperation(TableState& state, DriverCall& call, std::int32_t& result);
std::int32_t packOperation(TableState& state, DriverCall& call, std::int32_t& result);
std::int32_t buildIndexOperation(TableState& state, DriverCall& call, std::int32_t& result);
std::int32_t buildIndexFilteredOperation(TableState& state, DriverCall& call, std::int32_t& result);

// Puts the handlers above into the entry's table.
void registerKeyHandlers(TableOperations& operations);

}  // namespace vellico::store
