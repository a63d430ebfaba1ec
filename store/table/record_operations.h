// Records of an open table: adding, changing and deleting them, reading
// them by key, by record number and by position, holds and watches, counts.
//
// A data record's key is table number, 0xF3, record number; its data the
// record buffer's bytes (text fields in the OEM character set for a table
// with attribute 0x20). The saved copy is the record as last read from or
// written to the file; `Put` compares the file's present record with it.
#pragma once

#include <cstdint>

#include "store/declarations/table_state.h"
#include "store/driver_call.h"
#include "store/page/record_node.h"

namespace vellico::store {

inline constexpr std::int32_t kNoTimeOut = -1;

// The KeyInfo a call names, or nullptr when the call's key is not one of
// the table's.
KeyInfo* callKey(TableState& state, const DriverCall& call);

// Clears the current record: a record this program holds is released.
void clearCurrent(TableState& state);
// Loads a data record, or the record a key entry points at, into the
// buffer (the end of every read). `viaKey` tells an entry of that key from
// a data record. Returns 0, 35 (none) or 43 (held elsewhere).
std::int32_t loadRecord(TableState& state, const RecordNode* found, const KeyInfo* viaKey);
// Runs a read, retrying it while it meets a record held elsewhere and the
// hold's time-out allows.
template <typename Read>
std::int32_t holdingRead(TableState& state, Read read);
std::int32_t retryHeldRead(TableState& state, std::int32_t (*attempt)(TableState&, void*),
                           void* context);

// The data record with that number, or nullptr.
RecordNode* findDataRecord(TableState& state, std::uint32_t recordNumber);

// Handlers.
std::int32_t addOperation(TableState& state, DriverCall& call, std::int32_t& result);
std::int32_t appendOperation(TableState& state, DriverCall& call, std::int32_t& result);
std::int32_t putOperation(TableState& state, DriverCall& call, std::int32_t& result);
std::int32_t putAtOperation(TableState& state, DriverCall& call, std::int32_t& result);
std::int32_t deleteOperation(TableState& state, DriverCall& call, std::int32_t& result);
std::int32_t getByKeyOperation(TableState& state, DriverCall& call, std::int32_t& result);
std::int32_t getByPointerOperation(TableState& state, DriverCall& call, std::int32_t& result);
std::int32_t regetOperation(TableState& state, DriverCall& call, std::int32_t& result);
std::int32_t keyRegetOperation(TableState& state, DriverCall& call, std::int32_t& result);
std::int32_t pointerOperation(TableState& state, DriverCall& call, std::int32_t& result);
std::int32_t positionOperation(TableState& state, DriverCall& call, std::int32_t& result);
std::int32_t keyPositionOperation(TableState& state, DriverCall& call, std::int32_t& result);
std::int32_t recordsOperation(TableState& state, DriverCall& call, std::int32_t& result);
std::int32_t bytesOperation(TableState& state, DriverCall& call, std::int32_t& result);
std::int32_t emptyOperation(TableState& state, DriverCall& call, std::int32_t& result);
std::int32_t streamOperation(TableState& state, DriverCall& call, std::int32_t& result);
std::int32_t flushOperation(TableState& state, DriverCall& call, std::int32_t& result);
std::int32_t holdOperation(TableState& state, DriverCall& call, std::int32_t& result);
std::int32_t holdForOperation(TableState& state, DriverCall& call, std::int32_t& result);
std::int32_t releaseOperation(TableState& state, DriverCall& call, std::int32_t& result);
std::int32_t watchOperation(TableState& state, DriverCall& call, std::int32_t& result);
std::int32_t noMemoOperation(TableState& state, DriverCall& call, std::int32_t& result);
std::int32_t duplicateOperation(TableState& state, DriverCall& call, std::int32_t& result);
std::int32_t keyDuplicateOperation(TableState& state, DriverCall& call, std::int32_t& result);
std::int32_t keyRecordsOperation(TableState& state, DriverCall& call, std::int32_t& result);

template <typename Read>
std::int32_t holdingRead(TableState& state, Read read) {
  return retryHeldRead(
      state, [](TableState& s, void* r) { return (*static_cast<Read*>(r))(s); }, &read);
}

}  // namespace vellico::store
