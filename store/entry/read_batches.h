// The batch of reads whose lock and header check the entry keeps between
// operations (see store/read_pass.h). At most one file has a kept batch at
// a time: a call on any other file, or one that is not a plain read, ends
// it first, so a kept reader slot never waits for anything.
#pragma once

#include <cstdint>

#include "store/declarations/table_state.h"

namespace vellico::store {

inline constexpr std::int32_t kReadsPerBatch = 256;
inline constexpr std::int64_t kBatchMilliseconds = 10;

// Before operation `code` runs on `state`: ends the kept batch unless the
// operation is a plain read of the same file that may join it.
void endReadBatchUnlessJoining(int code, const TableState& state);

// After an operation on `state`, instead of ending it: whether its lock and
// header check stay for the next read of the batch.
bool keepsReadBatch(const TableState& state);

// Ends the kept batch, if any: releases its lock.
void endReadBatch();

}  // namespace vellico::store
