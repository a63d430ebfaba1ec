// Key entries: one record of the table's B-tree per key and indexed record.
//
//   key with duplicates   key:  table number (4, be), key number (1), image,
//                               record number (4, be)
//                         data: none
//   unique key            key:  table number (4, be), key number (1), image
//                         data: record number (4, be)
//
// Entries of a key with duplicates therefore order by image, then by record
// number (the order of adding among equal values); a unique key holds one
// entry per value. Each key also has a count record (table number, 0xF6, key
// number) holding its entry count and its first unindexed record number: the
// lowest record whose entries may be missing, 0 when the key is complete.
//
// REQUIRES for everything that reads or writes entries: the table is open,
// so every key has its file and its cursor on its count record. Writing
// additionally requires the file in writer mode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "store/declarations/table_state.h"
#include "store/page/record_node.h"

namespace vellico::store {

struct CachedPage;

// The 5 bytes every entry of the key begins with.
std::vector<std::uint8_t> keyEntryPrefix(const TableState& table, const KeyInfo& key);

// The entry of `record` for `recordNumber`. Without a record the image is
// left zero-filled (the caller fills it, e.g. from a position text).
RecordPtr keyEntry(const TableState& table, const KeyInfo& key, const char* record,
                   std::uint32_t recordNumber);

// True when `entry`'s B-tree key is the one `record` gives for
// `recordNumber`: what keyEntry would make, without making it.
bool entryKeyIs(const TableState& table, const KeyInfo& key, const char* record,
                std::uint32_t recordNumber, const RecordNode& entry);

// The B-tree key of an entry: prefix, `image` and, for a key with
// duplicates, `recordNumber`. Used to start or restore a sequence.
std::vector<std::uint8_t> keyEntryKey(const TableState& table, const KeyInfo& key,
                                      std::span<const std::uint8_t> image,
                                      std::uint32_t recordNumber);

// True when `entry` (a B-tree key) is an entry of `key` (right prefix and
// length).
bool isEntryOf(const TableState& table, const KeyInfo& key, std::span<const std::uint8_t> entry);
// The image part of an entry. REQUIRES: isEntryOf.
std::span<const std::uint8_t> entryImage(const KeyInfo& key, const RecordNode& entry);
// The record number an entry points at (its tail or its data).
std::uint32_t entryRecordNumber(const KeyInfo& key, const RecordNode& entry);

// The first entry of `key` whose B-tree key is at or after `from`; nullptr
// when the key has none there. `from` may be any byte string (a bare prefix
// finds the first entry). `leaf`, when given, receives the entry's leaf when
// the search tells it (see BTree::findAtOrAfter).
RecordNode* firstEntryAtOrAfter(const TableState& table, const KeyInfo& key,
                                std::span<const std::uint8_t> from, CachedPage** leaf = nullptr);
// The last entry of `key` whose B-tree key is before `before`; nullptr when
// there is none.
RecordNode* lastEntryBefore(const TableState& table, const KeyInfo& key,
                            std::span<const std::uint8_t> before);

// Brings the entries of one record from `oldRecord` to `newRecord` (either
// may be null: adding or removing), key by key in key order:
// - a temporary index is skipped;
// - a deferred key, or every key when `append` is set, gets no entry: its
//   first unindexed record number is lowered to `recordNumber` when the
//   record's entry would change;
// - otherwise the old entry is removed and the new one inserted, and the
//   key's count follows.
// A unique key whose value another record already has stops the walk: the
// keys done so far are brought back to `oldRecord` and the result is 40, the
// file's entries as they were. Otherwise 0.
std::int32_t updateKeys(TableState& table, const char* newRecord, const char* oldRecord,
                        std::uint32_t recordNumber, bool append = false);

// The three uses of updateKeys, named so that old and new cannot be swapped.
inline std::int32_t addKeyEntries(TableState& table, const char* record,
                                  std::uint32_t recordNumber) {
  return updateKeys(table, record, nullptr, recordNumber);
}
inline std::int32_t changeKeyEntries(TableState& table, const char* oldRecord,
                                     const char* newRecord, std::uint32_t recordNumber) {
  return updateKeys(table, newRecord, oldRecord, recordNumber);
}
// Removing never meets a duplicate; the result is always 0.
inline std::int32_t removeKeyEntries(TableState& table, const char* record,
                                     std::uint32_t recordNumber) {
  return updateKeys(table, nullptr, record, recordNumber);
}
// What Append does instead of writing entries: marks each key incomplete
// from `recordNumber` on.
inline std::int32_t markKeysUnindexed(TableState& table, const char* record,
                                      std::uint32_t recordNumber) {
  return updateKeys(table, record, nullptr, recordNumber, true);
}

// 1 when another record than the current one has the buffer's value in the
// unique key `key`; 0 for a key with duplicates, for a buffer the optional
// rule leaves out, or when the value is free or the current record's own.
std::int32_t keyDuplicate(TableState& table, const KeyInfo& key);
// 1 as soon as keyDuplicate gives 1 for some key, else 0.
std::int32_t tableDuplicate(TableState& table);
// The key's entry count from its count record (0 when it has vanished).
std::uint32_t keyRecords(const KeyInfo& key);

}  // namespace vellico::store
