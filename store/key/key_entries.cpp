#include "store/key/key_entries.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "runtime/byte_order.h"
#include "runtime/error_codes.h"
#include "store/file/store_file.h"
#include "store/key/key_image.h"
#include "store/key/table_records.h"
#include "store/page/btree.h"
#include "store/page/cursor.h"

namespace vellico::store {
namespace {

bool hasDuplicates(const KeyInfo& key) {
  return (key.flags & KeyFlag::kDuplicates) != 0;
}

// The entry of `record`, or none when there is no record or the optional
// rule leaves it out.
RecordPtr entryOrNone(const TableState& table, const KeyInfo& key, const char* record,
                      std::uint32_t recordNumber) {
  if (record == nullptr || leftOutOfKey(table, key, record)) return nullptr;
  return keyEntry(table, key, record, recordNumber);
}

bool sameKey(const RecordPtr& a, const RecordPtr& b) {
  return a && b && compareKeys(a->key(), b->key()) == 0;
}

CountRecord countOf(const KeyInfo& key) {
  CountRecord value;
  if (key.cursor != nullptr) readCount(*key.cursor, value);
  return value;
}

void setCount(const KeyInfo& key, CountRecord value) {
  // A count record that vanished went with its table (removed by another
  // process); the record operation reports that through the table's count.
  if (key.cursor != nullptr) writeCount(*key.cursor, *key.file, value);
}

// Brings one key's entries in line with a record that changes from
// `oldRecord` to `newRecord` (either may be null): a deferred key, or an
// append, only lowers the key's first unindexed number for a later rebuild;
// any other key has the new entry inserted, the old one removed and its
// count moved to match. Returns 0, or 40 when a unique value is taken.
std::int32_t updateOneKey(TableState& table, KeyInfo& key, const char* newRecord,
                          const char* oldRecord, std::uint32_t recordNumber, bool append) {
  RecordPtr newEntry = entryOrNone(table, key, newRecord, recordNumber);
  RecordPtr oldEntry = entryOrNone(table, key, oldRecord, recordNumber);
  if ((key.flags & KeyFlag::kDeferred) != 0 || append) {
    CountRecord count = countOf(key);
    if (count.firstUnindexed != 0 && count.firstUnindexed <= recordNumber) return 0;
    // A record in the key neither before nor after needs no rebuild.
    if (!sameKey(newEntry, oldEntry) && (newEntry || oldEntry)) {
      count.firstUnindexed = recordNumber;
      setCount(key, count);
    }
    return 0;
  }
  if (sameKey(newEntry, oldEntry)) return 0;

  BTree tree(*key.file);
  std::int32_t delta = 0;
  if (newEntry) {
    CachedPage* leaf = nullptr;
    RecordNode* existing = tree.find(newEntry->key(), &leaf);
    if (existing != nullptr && !hasDuplicates(key)) return ErrorCode::kCreatesDuplicateKey;
    // An entry of a key with duplicates carries its record number, so an
    // equal one is this very entry already there: inserting it twice would
    // give the tree two records with one key.
    if (existing == nullptr) {
      // The leaf find reached is where the entry goes; nothing was fetched since.
      if (leaf != nullptr) {
        tree.insert(std::move(newEntry), *leaf);
      } else {
        tree.insert(std::move(newEntry));
      }
      ++delta;
    }
  }
  if (oldEntry) {
    RecordNode* existing = tree.find(oldEntry->key());
    if (existing != nullptr && entryRecordNumber(key, *existing) == recordNumber) {
      tree.remove(existing);
      --delta;
    }
  }
  if (delta != 0) {
    CountRecord count = countOf(key);
    count.count = static_cast<std::uint32_t>(static_cast<std::int64_t>(count.count) + delta);
    setCount(key, count);
  }
  return 0;
}

constexpr std::size_t kPrefixLength = 5;

// The 5 prefix bytes written in place: every added record builds an entry
// per key, and a vector for them cost more than the rest of the entry.
void writeEntryPrefix(const TableState& table, const KeyInfo& key, std::uint8_t* to) {
  for (int i = 0; i < 4; ++i) to[i] = static_cast<std::uint8_t>(table.tableNumber >> (24 - 8 * i));
  to[4] = static_cast<std::uint8_t>(key.number);
}

}  // namespace

std::vector<std::uint8_t> keyEntryPrefix(const TableState& table, const KeyInfo& key) {
  std::vector<std::uint8_t> prefix(kPrefixLength);
  writeEntryPrefix(table, key, prefix.data());
  return prefix;
}

RecordPtr keyEntry(const TableState& table, const KeyInfo& key, const char* record,
                   std::uint32_t recordNumber) {
  const std::size_t imageLength = keyImageLength(table, key);
  const bool duplicates = hasDuplicates(key);
  const std::size_t keyLength = 5 + imageLength + (duplicates ? 4 : 0);
  RecordPtr entry = RecordNode::create(keyLength, duplicates ? 0 : 4);
  std::uint8_t* bytes = entry->bytes();
  writeEntryPrefix(table, key, bytes);
  if (record != nullptr) keyImage(table, key, record, std::span(bytes + 5, imageLength));
  std::uint8_t* number = duplicates ? bytes + 5 + imageLength : entry->mutableData().data();
  for (int i = 0; i < 4; ++i) number[i] = static_cast<std::uint8_t>(recordNumber >> (24 - 8 * i));
  return entry;
}

bool entryKeyIs(const TableState& table, const KeyInfo& key, const char* record,
                std::uint32_t recordNumber, const RecordNode& entry) {
  const std::size_t imageLength = keyImageLength(table, key);
  const bool duplicates = hasDuplicates(key);
  const std::size_t keyLength = kPrefixLength + imageLength + (duplicates ? 4 : 0);
  if (entry.keyLength() != keyLength) return false;
  // Kept between calls: every record read through a key is checked.
  thread_local std::vector<std::uint8_t> expected;
  expected.resize(keyLength);
  writeEntryPrefix(table, key, expected.data());
  keyImage(table, key, record, std::span(expected.data() + kPrefixLength, imageLength));
  if (duplicates) runtime::storeBig32(expected.data() + kPrefixLength + imageLength, recordNumber);
  return std::memcmp(expected.data(), entry.key().data(), keyLength) == 0;
}

std::vector<std::uint8_t> keyEntryKey(const TableState& table, const KeyInfo& key,
                                      std::span<const std::uint8_t> image,
                                      std::uint32_t recordNumber) {
  const bool duplicates = hasDuplicates(key);
  std::vector<std::uint8_t> entry(kPrefixLength + image.size() + (duplicates ? 4 : 0));
  writeEntryPrefix(table, key, entry.data());
  std::copy(image.begin(), image.end(), entry.begin() + kPrefixLength);
  if (duplicates) {
    std::uint8_t* number = entry.data() + kPrefixLength + image.size();
    for (int i = 0; i < 4; ++i) number[i] = static_cast<std::uint8_t>(recordNumber >> (24 - 8 * i));
  }
  return entry;
}

bool isEntryOf(const TableState& table, const KeyInfo& key, std::span<const std::uint8_t> entry) {
  const std::size_t length = 5 + keyImageLength(table, key) + (hasDuplicates(key) ? 4 : 0);
  std::uint8_t prefix[kPrefixLength];
  writeEntryPrefix(table, key, prefix);
  return entry.size() == length && hasPrefix(entry, prefix);
}

std::span<const std::uint8_t> entryImage(const KeyInfo& key, const RecordNode& entry) {
  const std::size_t tail = hasDuplicates(key) ? 4 : 0;
  return entry.key().subspan(5, entry.keyLength() - 5 - tail);
}

std::uint32_t entryRecordNumber(const KeyInfo& key, const RecordNode& entry) {
  if (hasDuplicates(key)) return readNumber(entry.key().subspan(entry.keyLength() - 4));
  if (entry.data().size() < 4) return 0;
  return readNumber(entry.data());
}

RecordNode* firstEntryAtOrAfter(const TableState& table, const KeyInfo& key,
                                std::span<const std::uint8_t> from, CachedPage** leaf) {
  RecordNode* found = BTree(*key.file).findAtOrAfter(from, leaf);
  if (found == nullptr || !isEntryOf(table, key, found->key())) return nullptr;
  return found;
}

RecordNode* lastEntryBefore(const TableState& table, const KeyInfo& key,
                            std::span<const std::uint8_t> before) {
  BTree tree(*key.file);
  RecordNode* found = tree.findBefore(before);
  if (found == nullptr || !isEntryOf(table, key, found->key())) return nullptr;
  return found;
}

std::int32_t updateKeys(TableState& table, const char* newRecord, const char* oldRecord,
                        std::uint32_t recordNumber, bool append) {
  // Count records as they were, so that an undo also gives back the first
  // unindexed numbers a deferred key lowered.
  std::vector<std::optional<CountRecord>> before(table.keys.size());
  for (std::size_t i = 0; i < table.keys.size(); ++i) {
    KeyInfo& key = table.keys[i];
    if ((key.flags & KeyFlag::kTemporaryIndex) != 0 || key.file == nullptr) continue;
    before[i] = countOf(key);
    const std::int32_t error = updateOneKey(table, key, newRecord, oldRecord, recordNumber, append);
    if (error == 0) continue;
    for (std::size_t done = i; done-- > 0;) {
      KeyInfo& undone = table.keys[done];
      if (!before[done]) continue;
      updateOneKey(table, undone, oldRecord, newRecord, recordNumber, append);
      setCount(undone, *before[done]);
    }
    return error;
  }
  return 0;
}

std::int32_t keyDuplicate(TableState& table, const KeyInfo& key) {
  if (hasDuplicates(key) || key.file == nullptr) return 0;
  const char* record = table.recordBuffer;
  if (leftOutOfKey(table, key, record)) return 0;
  RecordPtr entry = keyEntry(table, key, record, 0);
  BTree tree(*key.file);
  RecordNode* existing = tree.find(entry->key());
  if (existing == nullptr) return 0;
  if (table.has(StateFlag::kHasCurrent) &&
      entryRecordNumber(key, *existing) == table.currentRecord) {
    return 0;
  }
  return 1;
}

std::int32_t tableDuplicate(TableState& table) {
  for (const KeyInfo& key : table.keys) {
    if (keyDuplicate(table, key) != 0) return 1;
  }
  return 0;
}

std::uint32_t keyRecords(const KeyInfo& key) {
  return countOf(key).count;
}

}  // namespace vellico::store
