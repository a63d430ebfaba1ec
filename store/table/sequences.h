// Sequential reading: the starts of a sequence, Next, Previous, Skip, Eof,
// Bof and CurrentKey.
//
// A sequence walks either the table's data records in record order or the
// entries of one key. Its position is a B-tree key kept in the state: a
// data record's key (record order) or a key entry's key (key order); what
// it means depends on the mode:
//
//   mode                  set by                           position
//   FileFirst             SetFile, SetFileAt(n <= 0)       none: first (last) record
//   FileAt                SetFileAt(n), ResetFile          record n, itself included
//   FileFromKey           SetFileByKey                     an image from the buffer
//   FileAfter             a read in record order           the record last read
//   KeyFirst              SetKey, SetKeyAt(n <= 0)         none: first (last) entry
//   KeyAtValue            SetKeyAtValue                    an image from the buffer
//   KeyAtValueAndPointer  SetKeyAtValueAndPointer,         an exact entry
//                         ResetKey
//   KeyAt                 SetKeyAt(n)                      record n's entry
//   KeyAfter              a read in key order              the entry last read
//
// A step that finds nothing leaves the position where it was, so reading on
// in the other direction goes on from the last record read.
#pragma once

#include <cstdint>

#include "store/declarations/table_state.h"
#include "store/driver_call.h"

namespace vellico::store {

std::int32_t setFileOperation(TableState& state, DriverCall& call, std::int32_t& result);
std::int32_t setFileByKeyOperation(TableState& state, DriverCall& call, std::int32_t& result);
std::int32_t setFileAtOperation(TableState& state, DriverCall& call, std::int32_t& result);
std::int32_t setKeyOperation(TableState& state, DriverCall& call, std::int32_t& result);
std::int32_t setKeyAtValueOperation(TableState& state, DriverCall& call, std::int32_t& result);
std::int32_t setKeyAtOperation(TableState& state, DriverCall& call, std::int32_t& result);
std::int32_t setKeyAtValueAndPointerOperation(TableState& state, DriverCall& call,
                                              std::int32_t& result);
std::int32_t resetFileOperation(TableState& state, DriverCall& call, std::int32_t& result);
std::int32_t resetKeyOperation(TableState& state, DriverCall& call, std::int32_t& result);
std::int32_t nextOperation(TableState& state, DriverCall& call, std::int32_t& result);
std::int32_t previousOperation(TableState& state, DriverCall& call, std::int32_t& result);
std::int32_t skipOperation(TableState& state, DriverCall& call, std::int32_t& result);
std::int32_t eofOperation(TableState& state, DriverCall& call, std::int32_t& result);
std::int32_t bofOperation(TableState& state, DriverCall& call, std::int32_t& result);
std::int32_t currentKeyOperation(TableState& state, DriverCall& call, std::int32_t& result);

}  // namespace vellico::store
