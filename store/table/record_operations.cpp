/*
 * Carries out a table's record operations: adding, changing and deleting, reading by key, number
 * or saved position, and the requests that shape the next read. Reads go through loadRecord, which
 * fills the buffer, keeps a copy in savedCopy and sets currentRecord; Put, Delete and the position
 * calls work from these. Hold, watch and no-memo only set request flags for a later read to use
 * up. Changes call beginWriting first and then bring the data record, key entries, count and large
 * fields into line, except that Append leaves its keys to a later build.
 */
#include "store/table/record_operations.h"

#include <cstring>

#include "platform/clock.h"
#include "runtime/byte_order.h"
#include "runtime/error_codes.h"
#include "runtime/message_pump.h"
#include "store/file/store_file.h"
#include "store/key/key_entries.h"
#include "store/key/key_image.h"
#include "store/key/table_records.h"
#include "store/page/btree.h"
#include "store/page/cursor.h"
#include "store/table/large_fields.h"
#include "store/table/open_files.h"
#include "store/table/record_conversion.h"
#include "store/table/record_requests.h"
#include "store/table/table_open.h"
#include "store/table/table_operations.h"

namespace vellico::store {
namespace {

// The record-number counter stops below this.
constexpr std::uint32_t kFirstImpossibleRecordNumber = 0xFE000000;

bool held(const TableState& state) {
  return (state.requestFlags & Request::kHeld) != 0;
}

const char* buffer(const TableState& state) {
  return state.recordBuffer;
}

// Reads recordLength bytes from both sides, so the copy must be filled first; putOperation does
// that just before it asks.
bool bufferEquals(const TableState& state, const std::vector<char>& copy) {
  return std::memcmp(state.recordBuffer, copy.data(), state.recordLength) == 0;
}

void copyBuffer(const TableState& state, std::vector<char>& to) {
  to.assign(state.recordBuffer, state.recordBuffer + state.recordLength);
}

RecordPtr makeDataRecord(const TableState& state, std::uint32_t recordNumber) {
  const KeyBytes key = dataRecordKey(state.tableNumber, recordNumber);
  // Held packed until the commit: a large transaction keeps every record it
  // changed, and a record is mostly blank padding.
  thread_local std::vector<std::uint8_t> stored;
  // The vector is shared by all tables on this thread, so it is sized anew for each record; its
  // capacity is kept from call to call.
  stored.resize(state.recordLength);
  toStoredRecord(state, state.recordBuffer, reinterpret_cast<char*>(stored.data()));
  return RecordNode::makePacked(key, stored);
}

// The stored data as the program sees it, into `to` (record length bytes).
void readStored(const TableState& state, const RecordNode& record, char* to) {
  // Bytes a shorter stored record lacks read as zeros.
  const std::size_t length =
      record.copyData(reinterpret_cast<std::uint8_t*>(to), state.recordLength);
  std::memset(to + length, 0, state.recordLength - length);
  fromStoredRecord(state, to, to);
}

// The record lock Put and Delete take when no hold gives it already.
bool lockForChange(TableState& state, bool& lockedHere) {
  // lockedHere tells endChange that this operation took the lock itself. It stays false when a
  // hold already has the lock and when the lock is refused.
  lockedHere = false;
  if (held(state)) return true;
  if (state.file->lockNumber(state.currentRecord) != 0) return false;
  lockedHere = true;
  return true;
}

// Runs after failed changes too, so hold and watch end with the attempt. To try again under a
// hold, the program has to read the record again.
void endChange(TableState& state, bool lockedHere) {
  if (lockedHere || held(state)) state.file->unlockNumber(state.currentRecord);
  state.requestFlags &= ~(Request::kHeld | Request::kWatched);
}

// Takes back only the requests for the next read; kHeld and kWatched describe the current record
// and stay.
void clearReadRequests(TableState& state) {
  state.requestFlags &= ~(Request::kHold | Request::kWatch | Request::kSkipLargeFields);
}

std::int32_t keyImageTail(const TableState& state, const KeyInfo& key, std::string_view position,
                          std::vector<std::uint8_t>& image, std::uint32_t& recordNumber) {
  const std::size_t length = keyImageLength(state, key);
  // A position is a 4-byte record number followed by the key image: for an image of 10 bytes it
  // needs at least 14.
  if (position.size() < 4 + length) return ErrorCode::kRecordNotFound;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(position.data());
  recordNumber = readNumber(std::span(bytes, 4));
  // Positions are kept in blank-padded text fields: only their own bytes count.
  image.assign(bytes + 4, bytes + 4 + length);
  return 0;
}

// Record 258 gives the bytes 00 00 01 02.
std::string numberText(std::uint32_t number) {
  std::string text(4, '\0');
  runtime::storeBig32(text.data(), number);
  return text;
}

}  // namespace

// Also refuses a key that belongs to another table, since the handlers combine the key with this
// table's buffer. They report null as kInvalidRecordDeclaration.
KeyInfo* callKey(TableState& state, const DriverCall& call) {
  if (call.key == nullptr) return nullptr;
  auto* key = static_cast<KeyInfo*>(call.key->link);
  if (key == nullptr || key->owner != &state) return nullptr;
  return key;
}

void clearCurrent(TableState& state) {
  // The unlock has to come before currentRecord is reset, because that number names the lock.
  if (held(state) && state.file != nullptr) state.file->unlockNumber(state.currentRecord);
  state.requestFlags &= ~(Request::kHeld | Request::kWatched);
  state.currentRecord = 0;
}

RecordNode* findDataRecord(TableState& state, std::uint32_t recordNumber) {
  return BTree(*state.file).find(dataRecordKeyBytes(state.tableNumber, recordNumber));
}

namespace {

// A key entry and its record in one file are read in one operation, so an
// entry that does not match its record is the file's damage. A deferred
// key's entries from its first unindexed record on may be stale, and a
// temporary index or a key in a file of its own may lag behind: those are
// left alone.
bool entryMustMatch(const TableState& state, const KeyInfo& key, std::uint32_t recordNumber) {
  if (key.file != state.file || (key.flags & KeyFlag::kTemporaryIndex) != 0) return false;
  CountRecord count;
  if (key.cursor == nullptr || !readCount(*key.cursor, count)) return false;
  // If the first unindexed record is 50, the entry of record 49 must match and that of record 50
  // need not; 0 means that no record is waiting.
  return count.firstUnindexed == 0 || recordNumber < count.firstUnindexed;
}

void checkEntryMatches(const TableState& state, const KeyInfo& key, const RecordNode& entry,
                       const RecordNode& record, std::uint32_t recordNumber) {
  const std::size_t dataLength = record.recordLength() - record.keyLength();
  // A stored record of another length was cut or filled with zeros on reading, so a key built from
  // the buffer would prove nothing about the entry.
  if (dataLength != state.recordLength || !entryMustMatch(state, key, recordNumber)) {
    return;
  }
  // The buffer was just filled from the stored record, so the key is rebuilt from what the file
  // holds. An entry for a record that the key leaves out is a mismatch too.
  const bool matches = !leftOutOfKey(state, key, state.recordBuffer) &&
                       entryKeyIs(state, key, state.recordBuffer, recordNumber, entry);
  if (!matches) state.file->damaged(InternalCheck::kEntryDoesNotMatchRecord);
}

}  // namespace

// With viaKey, `found` is a key entry that leads to the data record; without it, `found` is the
// data record itself. The old current record and its hold are given up first, so a failed read
// leaves no current record. The requests stay set on failure, so that a retry still sees them.
std::int32_t loadRecord(TableState& state, const RecordNode* found, const KeyInfo* viaKey) {
  clearCurrent(state);
  if (found == nullptr) return ErrorCode::kRecordNotFound;
  const RecordNode* record = found;
  std::uint32_t recordNumber = 0;
  if (viaKey != nullptr) {
    recordNumber = entryRecordNumber(*viaKey, *found);
    record = findDataRecord(state, recordNumber);
    if (record == nullptr) return ErrorCode::kRecordNotFound;
  } else {
    // The record number takes bytes 5 to 8 of a data record's key.
    recordNumber = readNumber(found->key().subspan(5, 4));
  }
  if (state.requestFlags & Request::kHold) {
    // Locked before the buffer is filled, so a refused lock leaves the program's buffer untouched.
    if (state.file->lockNumber(recordNumber) != 0) {
      // Let the holder reach the file while this read waits.
      if (auto commit = tableOperations().commitAfterOperation) commit(state);
      return ErrorCode::kRecordAlreadyHeld;
    }
    state.requestFlags |= Request::kHeld;
  }
  readStored(state, *record, state.recordBuffer);
  if (viaKey != nullptr) checkEntryMatches(state, *viaKey, *found, *record, recordNumber);
  // Taken after the conversion to the program's character set, which lets Put compare it with a
  // freshly read record byte by byte.
  copyBuffer(state, state.savedCopy);
  state.currentRecord = recordNumber;
  if (state.requestFlags & Request::kWatch) state.requestFlags |= Request::kWatched;
  if (state.requestFlags & Request::kSkipLargeFields) {
    // This mark keeps a later Put from writing large fields: the buffers were not loaded for this
    // record, and writing them would replace its stored fields with foreign content.
    state.requestFlags |= Request::kLargeFieldsNotLoaded;
  } else {
    state.requestFlags &= ~Request::kLargeFieldsNotLoaded;
    loadLargeFields(state, recordNumber);
  }
  clearReadRequests(state);
  return 0;
}

// Repeats the whole attempt, lookup included, until it returns something other than
// kRecordAlreadyHeld or the time is up. Without a time-out it waits for as long as the record is
// held.
std::int32_t retryHeldRead(TableState& state, std::int32_t (*attempt)(TableState&, void*),
                           void* context) {
  const bool timed = (state.requestFlags & Request::kHold) && state.holdTimeout != kNoTimeOut;
  if (timed) state.holdStart = platform::elapsedHundredths();
  for (;;) {
    const std::int32_t error = attempt(state, context);
    if (error != ErrorCode::kRecordAlreadyHeld) return error;
    // Checked after an attempt, so a time-out of 0 still gets one try. A time-out of 2 is 200
    // hundredths, and the wait ends once more than 200 have passed.
    if (timed &&
        platform::elapsedHundredths() - state.holdStart > std::int64_t{state.holdTimeout} * 100) {
      // loadRecord clears the requests only on success; left set here, they would apply to the
      // program's next read.
      clearReadRequests(state);
      return ErrorCode::kRecordAlreadyHeld;
    }
    runtime::peekMessages();
    platform::Clock::current().sleep(1);
  }
}

namespace {

// Writes the buffer as the new record `recordNumber`, whose key entries are
// already in place, and counts it.
std::int32_t storeNewRecord(TableState& state, StoreFile& file, std::uint32_t recordNumber) {
  // Gives up the old record's hold. An Add refused by its keys returns before it gets here.
  clearCurrent(state);
  copyBuffer(state, state.savedCopy);
  BTree(file).insert(makeDataRecord(state, recordNumber));
  state.currentRecord = recordNumber;
  if (!addToCount(*state.countCursor, file, +1)) {
    // The table went away under us: take back what this operation wrote.
    purgeTable(file, state.tableNumber);
    discardTemporaryIndexChanges(state);
    state.currentRecord = 0;
    return ErrorCode::kAccessDenied;
  }
  writeLargeFields(state, recordNumber);
  return 0;
}

}  // namespace

std::int32_t addOperation(TableState& state, DriverCall&, std::int32_t&) {
  StoreFile& file = *state.file;
  file.beginWriting();
  const std::uint32_t recordNumber = readNumber(file.nextRecordNumber());
  // The keys go first because they can refuse the record: on an error no data record has been
  // written and the count is unchanged.
  if (const std::int32_t error = addKeyEntries(state, buffer(state), recordNumber); error != 0) {
    return error;
  }
  return storeNewRecord(state, file, recordNumber);
}

std::int32_t appendOperation(TableState& state, DriverCall&, std::int32_t&) {
  StoreFile& file = *state.file;
  file.beginWriting();
  const std::uint32_t recordNumber = readNumber(file.nextRecordNumber());
  // The keys are only marked, so there is no key error to return; a later build takes up the
  // records from the mark on.
  markKeysUnindexed(state, buffer(state), recordNumber);
  return storeNewRecord(state, file, recordNumber);
}

std::int32_t putOperation(TableState& state, DriverCall&, std::int32_t&) {
  StoreFile& file = *state.file;
  file.beginWriting();
  if (state.currentRecord == 0) return ErrorCode::kRecordNotAvailable;
  const std::uint32_t recordNumber = state.currentRecord;
  bool lockedHere = false;
  if (!lockForChange(state, lockedHere)) return ErrorCode::kAccessDenied;

  std::int32_t error = 0;
  const RecordNode* stored = findDataRecord(state, recordNumber);
  if (stored == nullptr) {
    error = ErrorCode::kRecordNotAvailable;
  } else {
    // compareCopy becomes the record as the file has it now, while savedCopy is the record as last
    // read or written.
    state.compareCopy.assign(state.recordLength, '\0');
    readStored(state, *stored, state.compareCopy.data());
    // Only a watched record is checked for changes made in between; without a watch, the buffer
    // replaces whatever is stored.
    if ((state.requestFlags & Request::kWatched) && state.compareCopy != state.savedCopy) {
      error = ErrorCode::kRecordChangedByAnotherStation;
    } else if (!bufferEquals(state, state.compareCopy)) {
      // The old key values come from the stored record rather than from savedCopy, because the
      // entries in the file belong to the stored one. An unchanged buffer skips the keys and the
      // data record alike.
      error = changeKeyEntries(state, state.compareCopy.data(), buffer(state), recordNumber);
      if (error == 0) {
        copyBuffer(state, state.savedCopy);
        BTree tree(file);
        // Found again: the key updates may have moved pages since.
        if (RecordNode* old = findDataRecord(state, recordNumber)) tree.remove(old);
        tree.insert(makeDataRecord(state, recordNumber));
      }
    }
    // Also reached when the record itself is unchanged, as a large field may have been changed
    // alone.
    if (error == 0 && !(state.requestFlags & Request::kLargeFieldsNotLoaded)) {
      writeLargeFields(state, recordNumber);
    }
  }
  endChange(state, lockedHere);
  return error;
}

std::int32_t putAtOperation(TableState& state, DriverCall& call, std::int32_t& result) {
  clearCurrent(state);
  const auto recordNumber = static_cast<std::uint32_t>(call.number);
  // No record has such a number, and its lock would land on the file's own
  // lock range: refuse it before locking anything.
  if (recordNumber >= kFirstImpossibleRecordNumber) return ErrorCode::kRecordNotAvailable;
  // putOperation takes this as the record to replace. The call to clearCurrent has ended any
  // watch, so the stored record is not compared with savedCopy, which may belong to another
  // record.
  state.currentRecord = recordNumber;
  const std::int32_t error = putOperation(state, call, result);
  if (error != 0) state.currentRecord = 0;
  return error;
}

std::int32_t deleteOperation(TableState& state, DriverCall&, std::int32_t&) {
  StoreFile& file = *state.file;
  file.beginWriting();
  if (state.currentRecord == 0) return ErrorCode::kRecordNotAvailable;
  const std::uint32_t recordNumber = state.currentRecord;
  bool lockedHere = false;
  if (!lockForChange(state, lockedHere)) return ErrorCode::kRecordNotAvailable;

  std::int32_t error = 0;
  if (RecordNode* stored = findDataRecord(state, recordNumber); stored == nullptr) {
    error = ErrorCode::kRecordNotAvailable;
  } else {
    // The key entries to remove follow from the stored record, since the program may have changed
    // its buffer after the read. The copy has to be made before the removal, after which `stored`
    // must not be used.
    state.savedCopy.assign(state.recordLength, '\0');
    readStored(state, *stored, state.savedCopy.data());
    BTree(file).remove(stored);
    removeKeyEntries(state, state.savedCopy.data(), recordNumber);
    addToCount(*state.countCursor, file, -1);
    deleteLargeFields(state, recordNumber);
  }
  endChange(state, lockedHere);
  // A failed Delete keeps the current record, though endChange has already ended its hold.
  if (error == 0) state.currentRecord = 0;
  return error;
}

std::int32_t getByKeyOperation(TableState& state, DriverCall& call, std::int32_t&) {
  KeyInfo* key = callKey(state, call);
  if (key == nullptr) return ErrorCode::kInvalidRecordDeclaration;
  std::vector<std::uint8_t> image(keyImageLength(state, *key));
  // The wanted value is taken from the buffer once, before the first attempt, so all retries look
  // for the same one.
  keyImage(state, *key, buffer(state), image);
  return holdingRead(state, [&](TableState& s) {
    const std::vector<std::uint8_t> wanted = keyEntryKey(s, *key, image, 0);
    const RecordNode* entry = nullptr;
    if (key->flags & KeyFlag::kDuplicates) {
      // With duplicates the search key ends in a 4-byte record number, here 0, so the search stops
      // at the first entry with this value or, if there is none, at a later value. Comparing all
      // but the last 4 bytes tells the two apart.
      entry = firstEntryAtOrAfter(s, *key, wanted);
      const std::size_t valueLength = wanted.size() - 4;
      if (entry != nullptr && (entry->keyLength() != wanted.size() ||
                               std::memcmp(entry->key().data(), wanted.data(), valueLength) != 0)) {
        entry = nullptr;
      }
    } else {
      // Without duplicates the value alone identifies the entry, so an exact search is enough.
      entry = BTree(*key->file).find(wanted);
    }
    return loadRecord(s, entry, entry != nullptr ? key : nullptr);
  });
}

std::int32_t getByPointerOperation(TableState& state, DriverCall& call, std::int32_t&) {
  const auto recordNumber = static_cast<std::uint32_t>(call.number);
  return holdingRead(state, [&](TableState& s) {
    return loadRecord(s, findDataRecord(s, recordNumber), nullptr);
  });
}

std::int32_t regetOperation(TableState& state, DriverCall& call, std::int32_t&) {
  const std::string_view position = textArgument(call, 0);
  if (position.size() < 4) {
    clearCurrent(state);
    return ErrorCode::kRecordNotFound;
  }
  // Only the first 4 bytes are used, so a position made by keyPositionOperation works here as
  // well.
  const std::uint32_t recordNumber =
      readNumber(std::span(reinterpret_cast<const std::uint8_t*>(position.data()), 4));
  return holdingRead(state, [&](TableState& s) {
    return loadRecord(s, findDataRecord(s, recordNumber), nullptr);
  });
}

std::int32_t keyRegetOperation(TableState& state, DriverCall& call, std::int32_t&) {
  KeyInfo* key = callKey(state, call);
  if (key == nullptr) return ErrorCode::kInvalidRecordDeclaration;
  std::vector<std::uint8_t> image;
  std::uint32_t recordNumber = 0;
  if (const std::int32_t error =
          keyImageTail(state, *key, textArgument(call, 0), image, recordNumber);
      error != 0) {
    clearCurrent(state);
    return error;
  }
  return holdingRead(state, [&](TableState& s) {
    const RecordNode* entry = BTree(*key->file).find(keyEntryKey(s, *key, image, recordNumber));
    // In a key without duplicates the entry is found by its value, which may belong to another
    // record by now; the position then counts as not found.
    if (entry != nullptr && entryRecordNumber(*key, *entry) != recordNumber) entry = nullptr;
    return loadRecord(s, entry, entry != nullptr ? key : nullptr);
  });
}

std::int32_t pointerOperation(TableState& state, DriverCall&, std::int32_t& result) {
  result = static_cast<std::int32_t>(state.currentRecord);
  return 0;
}

std::int32_t positionOperation(TableState& state, DriverCall& call, std::int32_t&) {
  state.positionText = numberText(state.currentRecord);
  call.textResult = state.positionText;
  return 0;
}

std::int32_t keyPositionOperation(TableState& state, DriverCall& call, std::int32_t&) {
  KeyInfo* key = callKey(state, call);
  if (key == nullptr) return ErrorCode::kInvalidRecordDeclaration;
  std::vector<std::uint8_t> image(keyImageLength(state, *key));
  // From the record as last read or written, not the buffer as it is now.
  keyImage(state, *key, state.savedCopy.data(), image);
  // The number goes first and the key image after it, which is the layout keyImageTail takes
  // apart.
  state.positionText = numberText(state.currentRecord);
  state.positionText.append(image.begin(), image.end());
  call.textResult = state.positionText;
  return 0;
}

std::int32_t recordsOperation(TableState& state, DriverCall&, std::int32_t& result) {
  CountRecord count;
  readCount(*state.countCursor, count);
  result = static_cast<std::int32_t>(count.count);
  return 0;
}

std::int32_t bytesOperation(TableState& state, DriverCall& call, std::int32_t& result) {
  // With kHasCurrent set the answer is the length of one record; otherwise it is the whole
  // table's, so 3 records of 100 bytes give 300.
  if (state.has(StateFlag::kHasCurrent)) {
    result = static_cast<std::int32_t>(state.recordLength);
    return 0;
  }
  recordsOperation(state, call, result);
  result = static_cast<std::int32_t>(static_cast<std::uint32_t>(result) * state.recordLength);
  return 0;
}

std::int32_t emptyOperation(TableState& state, DriverCall&, std::int32_t&) {
  StoreFile& file = *state.file;
  file.beginWriting();
  clearCurrent(state);
  purgeTable(file, state.tableNumber);
  discardTemporaryIndexChanges(state);
  // Written again after the purge, so that the table stays in the file without data records.
  writeTableRecords(file, state);
  return 0;
}

// Accepts the call and reports success without doing anything.
std::int32_t streamOperation(TableState&, DriverCall&, std::int32_t&) {
  return 0;
}

std::int32_t flushOperation(TableState& state, DriverCall&, std::int32_t&) {
  // Changes in a transaction wait for its commit, so there is nothing to do yet. The file is asked
  // as well as the table, because another table on the same file may have brought it into the
  // transaction.
  if (state.has(StateFlag::kInTransaction) || heldByTransaction(state.file)) return 0;
  const std::int32_t error = state.file->endOperation();
  // Comes after the operation has ended, and also when ending it returned an error.
  state.file->endWriting();
  return error;
}

std::int32_t holdOperation(TableState& state, DriverCall&, std::int32_t&) {
  // Nothing is locked yet: loadRecord takes the lock once it knows the record number.
  state.requestFlags |= Request::kHold;
  state.holdTimeout = kNoTimeOut;
  return 0;
}

std::int32_t holdForOperation(TableState& state, DriverCall& call, std::int32_t&) {
  state.requestFlags |= Request::kHold;
  // The time is in seconds. A negative one counts as 0, which gives the read a single attempt
  // unless the clock has not yet moved on.
  state.holdTimeout = call.number < 0 ? 0 : call.number;
  return 0;
}

std::int32_t releaseOperation(TableState& state, DriverCall&, std::int32_t&) {
  if (held(state)) {
    state.file->unlockNumber(state.currentRecord);
    // Only the lock is given up: the record stays current, and a watch on it stays in force.
    state.requestFlags &= ~Request::kHeld;
  }
  return 0;
}

std::int32_t watchOperation(TableState& state, DriverCall&, std::int32_t&) {
  // A successful read turns this into kWatched, which makes the next Put compare the stored record
  // with savedCopy.
  state.requestFlags |= Request::kWatch;
  return 0;
}

std::int32_t noMemoOperation(TableState& state, DriverCall&, std::int32_t&) {
  // Holds for one successful read; the one after it loads the large fields again unless this is
  // repeated.
  state.requestFlags |= Request::kSkipLargeFields;
  return 0;
}

std::int32_t duplicateOperation(TableState& state, DriverCall&, std::int32_t& result) {
  result = tableDuplicate(state);
  return 0;
}

std::int32_t keyDuplicateOperation(TableState& state, DriverCall& call, std::int32_t& result) {
  KeyInfo* key = callKey(state, call);
  if (key == nullptr) return ErrorCode::kInvalidRecordDeclaration;
  result = keyDuplicate(state, *key);
  return 0;
}

std::int32_t keyRecordsOperation(TableState& state, DriverCall& call, std::int32_t& result) {
  KeyInfo* key = callKey(state, call);
  if (key == nullptr) return ErrorCode::kInvalidRecordDeclaration;
  result = static_cast<std::int32_t>(keyRecords(*key));
  return 0;
}

}  // namespace vellico::store
