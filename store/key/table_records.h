// The records a table keeps in its file besides key entries, and their keys.
//
// Every record of a table has a key that starts with the table's 4-byte
// table number, except its name record; a kind byte follows:
//
//   record            key                                        data
//   name record       0xFE, table name bytes (no terminator)     table number (4 bytes)
//   definition chunk  table number, 0xFA, chunk no. (u16 le)     up to 512 stream bytes
//   count record      table number, 0xF6, counted kind           count u32le, first unindexed u32le
//   data record       table number, 0xF3, record number (be)     the record's bytes
//   large-field chunk table number, 0xFC, record number (be),    up to 256 bytes of the field
//                     field index (1 byte), chunk no. (u16 be)
//   key entry         table number, key number (0..239), image,  [record number, unique keys]
//                     [record number (be), keys with duplicates]
//
// Table and record numbers are kept as the 4 bytes the file's record-number
// counter issued (most significant first), so keys sort by number. Here they
// travel as 32-bit values read from those bytes most significant first.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "store/page/record_node.h"

namespace vellico::store {

class Cursor;
class PageSource;

namespace RecordKind {
inline constexpr std::uint8_t kData = 0xF3;
inline constexpr std::uint8_t kCount = 0xF6;
inline constexpr std::uint8_t kDefinition = 0xFA;
inline constexpr std::uint8_t kLargeField = 0xFC;
inline constexpr std::uint8_t kName = 0xFE;
inline constexpr std::uint8_t kMarker = 0xFF;
}  // namespace RecordKind

using KeyBytes = std::vector<std::uint8_t>;

// Appends a table or record number, most significant byte first.
void appendNumber(KeyBytes& key, std::uint32_t number);
// Reads 4 bytes most significant first. REQUIRES: 4 bytes.
std::uint32_t readNumber(std::span<const std::uint8_t> bytes);

// Table number then kind byte: the prefix of every record of that kind.
KeyBytes kindPrefix(std::uint32_t table, std::uint8_t kind);
KeyBytes dataRecordKey(std::uint32_t table, std::uint32_t recordNumber);
// The same key in place: finding a record by number is done once per record
// read, and the key's own allocation cost as much as the search of a page.
using DataRecordKey = std::array<std::uint8_t, 9>;
DataRecordKey dataRecordKeyBytes(std::uint32_t table, std::uint32_t recordNumber);
// True for the key of a table's data record (table number, kind, record number).
bool isDataRecordKey(std::span<const std::uint8_t> key);
KeyBytes countRecordKey(std::uint32_t table, std::uint8_t countedKind);
KeyBytes nameRecordKey(std::string_view tableName);
KeyBytes definitionChunkKey(std::uint32_t table, std::uint16_t chunk);

// True when `key` starts with `prefix`.
bool hasPrefix(std::span<const std::uint8_t> key, std::span<const std::uint8_t> prefix);

// The data of a count record.
struct CountRecord {
  std::uint32_t count = 0;
  std::uint32_t firstUnindexed = 0;  // 0 = none
};

RecordPtr makeCountRecord(std::uint32_t table, std::uint8_t countedKind, CountRecord value);
// Positions `cursor` at the count record (without inserting it).
void positionAtCount(Cursor& cursor, std::uint32_t table, std::uint8_t countedKind);
// The count record under `cursor`; false when it does not exist (the table
// was removed by another process).
bool readCount(Cursor& cursor, CountRecord& value);
// Overwrites the count record in place and marks `file` changed. Returns
// false when it does not exist. REQUIRES: writer mode.
bool writeCount(Cursor& cursor, PageSource& file, CountRecord value);
// Adds `delta` to the count. Returns false when the record does not exist.
bool addToCount(Cursor& cursor, PageSource& file, std::int32_t delta);

}  // namespace vellico::store
