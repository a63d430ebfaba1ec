// Large fields (memo fields): kept in chunk records beside the data record.
//
//   key  = table number (4), 0xFC, record number (4, be), large field's
//          index (1, from 0), chunk number (u16, be)
//   data = up to 256 bytes of the field
//
// A text large field is stored without its trailing blanks. One whose type
// has bit 0x04 starts its first chunk with its length (u32 le) and keeps
// exactly that many bytes. Reads load the fields into the declaration's
// buffers; the slice operations read and change those buffers, and the next
// Add or Put writes them.
//
// Slices are 1-based and inclusive: (from, to) is from..to, cut to the
// field's size; a slice with to below from is empty.
#pragma once

#include <cstdint>

#include "store/declarations/table_state.h"
#include "store/driver_call.h"

namespace vellico::store {

inline constexpr std::size_t kLargeFieldChunkSize = 256;
inline constexpr std::uint8_t kLengthPrefixedLargeField = 0x04;

// REQUIRES for all: the table is open.
void loadLargeFields(TableState& state, std::uint32_t recordNumber);
// REQUIRES: writer mode.
void writeLargeFields(TableState& state, std::uint32_t recordNumber);
void deleteLargeFields(TableState& state, std::uint32_t recordNumber);

// Handlers: the large field is the call's number (from 1).
std::int32_t largeFieldReadOperation(TableState& state, DriverCall& call, std::int32_t& result);
std::int32_t largeFieldWriteOperation(TableState& state, DriverCall& call, std::int32_t& result);
std::int32_t largeFieldSizeOperation(TableState& state, DriverCall& call, std::int32_t& result);

}  // namespace vellico::store
