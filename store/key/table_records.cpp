/*
 * Builds the B-tree keys of a table's records and reads or rewrites count records through a
 * cursor. Table and record numbers go into keys most significant byte first, so byte order is
 * number order, while the two count fields are stored little-endian. positionAtCount must place
 * the cursor before readCount, writeCount or addToCount, which take the record under it without
 * comparing its key.
 */
#include "store/key/table_records.h"

#include <algorithm>

#include "runtime/byte_order.h"
#include "store/page/cursor.h"
#include "store/page/page_source.h"

namespace vellico::store {

void appendNumber(KeyBytes& key, std::uint32_t number) {
  runtime::appendBig32(key, number);
}

std::uint32_t readNumber(std::span<const std::uint8_t> bytes) {
  return runtime::loadBig32(bytes.data());
}

KeyBytes kindPrefix(std::uint32_t table, std::uint8_t kind) {
  KeyBytes key;
  // Room for the longest key built on it (a data record's 9 bytes), so that
  // the key of every added record is one allocation, not four.
  key.reserve(9);
  appendNumber(key, table);
  key.push_back(kind);
  return key;
}

KeyBytes dataRecordKey(std::uint32_t table, std::uint32_t recordNumber) {
  KeyBytes key = kindPrefix(table, RecordKind::kData);
  appendNumber(key, recordNumber);
  return key;
}

// Has to match dataRecordKey byte for byte: table 1, record 258 gives 00 00 00 01 F3 00 00 01 02.
DataRecordKey dataRecordKeyBytes(std::uint32_t table, std::uint32_t recordNumber) {
  DataRecordKey key{};
  runtime::storeBig32(key.data(), table);
  key[4] = RecordKind::kData;
  runtime::storeBig32(key.data() + 5, recordNumber);
  return key;
}

// The length alone is not enough: a key entry can also have 9 bytes, but its byte 4 is a key
// number of at most 239, below 0xF3.
bool isDataRecordKey(std::span<const std::uint8_t> key) {
  return key.size() == 9 && key[4] == RecordKind::kData;
}

KeyBytes countRecordKey(std::uint32_t table, std::uint8_t countedKind) {
  KeyBytes key = kindPrefix(table, RecordKind::kCount);
  key.push_back(countedKind);
  return key;
}

KeyBytes nameRecordKey(std::string_view tableName) {
  KeyBytes key(1 + tableName.size());
  key[0] = RecordKind::kName;
  std::copy(tableName.begin(), tableName.end(), key.begin() + 1);
  return key;
}

KeyBytes definitionChunkKey(std::uint32_t table, std::uint16_t chunk) {
  KeyBytes key = kindPrefix(table, RecordKind::kDefinition);
  // Little-endian, so byte order is chunk order only up to 255: chunk 256 (00 01) sorts before
  // chunk 1 (01 00).
  runtime::appendLittle16(key, chunk);
  return key;
}

bool hasPrefix(std::span<const std::uint8_t> key, std::span<const std::uint8_t> prefix) {
  // The size test must come first, since std::equal takes its length from the prefix alone.
  return key.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), key.begin());
}

RecordPtr makeCountRecord(std::uint32_t table, std::uint8_t countedKind, CountRecord value) {
  const KeyBytes key = countRecordKey(table, countedKind);
  std::uint8_t data[8];
  runtime::storeLittle32(data, value.count);
  runtime::storeLittle32(data + 4, value.firstUnindexed);
  return RecordNode::make(key, data);
}

void positionAtCount(Cursor& cursor, std::uint32_t table, std::uint8_t countedKind) {
  const KeyBytes key = countRecordKey(table, countedKind);
  cursor.setPosition(RecordNode::make(key, {}), false);
}

bool readCount(Cursor& cursor, CountRecord& value) {
  RecordNode* record = cursor.current();
  // On failure value is left untouched, so a caller that passes a fresh CountRecord goes on with
  // zeros.
  if (record == nullptr || record->data().size() < 8) return false;
  value.count = runtime::loadLittle32(record->data().data());
  value.firstUnindexed = runtime::loadLittle32(record->data().data() + 4);
  return true;
}

bool writeCount(Cursor& cursor, PageSource& file, CountRecord value) {
  RecordNode* record = cursor.current();
  if (record == nullptr || record->data().size() < 8) return false;
  runtime::storeLittle32(record->mutableData().data(), value.count);
  runtime::storeLittle32(record->mutableData().data() + 4, value.firstUnindexed);
  cursor.markChanged();
  // An in-place change of a page is not noted by the page alone.
  file.setChanged();
  return true;
}

bool addToCount(Cursor& cursor, PageSource& file, std::int32_t delta) {
  CountRecord value;
  if (!readCount(cursor, value)) return false;
  // The sum is taken in 64 bits so that counts above 2^31 survive a signed delta; a result below
  // zero would wrap, so delta must not take away more than the count. firstUnindexed is written
  // back as read.
  value.count = static_cast<std::uint32_t>(static_cast<std::int64_t>(value.count) + delta);
  return writeCount(cursor, file, value);
}

}  // namespace vellico::store
