/*
 * Takes a table from its declared name to an open state and back again. Open, Create and Remove
 * all go through `openTable`, which acquires the file, makes the cursors, looks up the name record
 * and then either builds a fresh table or checks the stored definition. A failure there leaves the
 * state partly filled, so each handler follows it with `closeTable`, which commits, frees the
 * cursors and releases the file. Records are found by the table number in front of their keys,
 * which is why the number must be known before anything is purged or positioned.
 */
#include "store/table/table_open.h"

#include <algorithm>

#include "runtime/error_codes.h"
#include "store/file/store_file.h"
#include "store/key/table_records.h"
#include "store/page/btree.h"
#include "store/page/cursor.h"
#include "store/table/definition_stream.h"
#include "store/table/open_files.h"
#include "store/table/record_requests.h"

namespace vellico::store {
namespace {

// The mode's access part; `closeTable` takes a nonzero value as opened for writing, as in 0x142
// and 0x42, which both give 2.
constexpr std::uint32_t kAccessBits = 0x03;

bool isTemporaryIndex(const KeyInfo& key) {
  return (key.flags & KeyFlag::kTemporaryIndex) != 0;
}

// The state owns the cursor from here on; `closeTable` deletes it.
Cursor* newCursor(StoreFile& file) {
  auto* cursor = new Cursor;
  cursor->init(file);
  return cursor;
}

// Cuts the encoded definition into chunks numbered from 0, keyed by the table number, which must
// already be the new one. A stream of two and a half chunk sizes gives chunks 0, 1 and 2, the last
// half full.
void writeDefinition(StoreFile& file, const TableState& state) {
  const std::vector<std::uint8_t> stream = encodeDefinition(definitionOf(state));
  BTree tree(file);
  std::uint16_t chunk = 0;
  for (std::size_t from = 0; from < stream.size(); from += kDefinitionChunkSize, ++chunk) {
    const std::size_t length = std::min(kDefinitionChunkSize, stream.size() - from);
    const KeyBytes key = definitionChunkKey(state.tableNumber, chunk);
    tree.insert(RecordNode::make(key, std::span(stream).subspan(from, length)));
  }
}

// Feeds the stored chunks to the decoder by number, a missing record answering false. A definition
// that cannot be decoded counts as a hard difference, so `openTable` refuses it like a mismatch.
int storedDefinitionMatch(StoreFile& file, const TableState& state) {
  BTree tree(file);
  const DefinitionChunkSource chunks = [&](std::uint16_t n, std::vector<std::uint8_t>& bytes) {
    const RecordNode* record = tree.find(definitionChunkKey(state.tableNumber, n));
    if (record == nullptr) return false;
    bytes.assign(record->data().begin(), record->data().end());
    return true;
  };
  StoredDefinition stored;
  if (!decodeDefinition(chunks, stored)) return DefinitionMatch::kHardDifference;
  return compareDefinitions(stored, definitionOf(state));
}

// An open that creates: a fresh table in the file, replacing any of that
// name, with its definition and empty count records.
void createInFile(StoreFile& file, TableState& state, const std::string& tableName, bool found) {
  // Must come before the next line: the state still holds the old table's number here, and the new
  // one overwrites it.
  if (found) purgeTable(file, state.tableNumber);
  state.tableNumber = readNumber(file.nextRecordNumber());
  std::uint8_t number[4];
  // Most significant byte first, as `readNumber` expects: table 0x00000102 is stored as 00 00 01
  // 02.
  for (int i = 0; i < 4; ++i)
    number[i] = static_cast<std::uint8_t>(state.tableNumber >> (24 - 8 * i));
  BTree(file).insert(RecordNode::make(nameRecordKey(tableName), number));
  writeTableRecords(file, state);
}

}  // namespace

void writeTableRecords(StoreFile& file, TableState& state) {
  writeDefinition(file, state);
  // The count records go in through the cursors, so `openTable` must have made them; a temporary
  // index's record lands in that index's own file.
  state.countCursor->setPosition(makeCountRecord(state.tableNumber, RecordKind::kData, {}), true);
  for (KeyInfo& key : state.keys) {
    key.cursor->setPosition(
        makeCountRecord(state.tableNumber, static_cast<std::uint8_t>(key.number), {}), true);
  }
}

void discardTemporaryIndexChanges(TableState& state) {
  // A key whose file is not the table's is a temporary index; a null file means the table is not
  // open.
  for (KeyInfo& key : state.keys) {
    if (key.file != nullptr && key.file != state.file) key.file->discardChanges();
  }
}

std::int32_t tableNameOf(const TableState& state, TableName& name) {
  std::string declared;
  if (!readDeclText(state.declaration->name, declared)) declared = state.fileName;
  // The state's copy is cut at a NUL the way the rest of the store sees it.
  if (const auto nul = declared.find('\0'); nul != std::string::npos) declared.resize(nul);
  return splitTableName(declared, name);
}

std::int32_t openTable(TableState& state, std::uint32_t mode, bool replace) {
  TableName name;
  if (const std::int32_t error = tableNameOf(state, name); error != 0) return error;

  const std::int32_t fileError = acquireFile(name.path, state.owner, mode, &state.file);
  StoreFile& file = *state.file;
  state.savedCopy.assign(state.recordLength, '\0');
  state.compareCopy.assign(state.recordLength, '\0');
  state.countCursor = newCursor(file);
  state.insertCursor = newCursor(file);
  state.stepCursor = newCursor(file);
  // A key's place in the list becomes its number, and that number, as one byte, selects its count
  // record.
  for (std::size_t i = 0; i < state.keys.size(); ++i) {
    KeyInfo& key = state.keys[i];
    // A temporary index lives in a file of its own that never reaches the disk.
    key.file = isTemporaryIndex(key) ? new StoreFile : &file;
    key.cursor = newCursor(*key.file);
    key.number = static_cast<std::uint32_t>(i);
  }
  for (LargeFieldInfo& large : state.largeFields) {
    large.cursor = newCursor(file);
    large.currentLength = 0;
    large.hasData = false;
  }
  // Held back until the cursors and key files are set, so a failed acquire leaves the caller the
  // same kind of state to close as a later failure.
  if (fileError != 0) return fileError;

  BTree tree(file);
  const KeyBytes nameKey = nameRecordKey(name.table);
  bool found = false;
  // The number is read before the name record goes, since purging the old records depends on it.
  // Without the create bit, `replace` removes the name only; the table's records stay for the
  // caller to deal with.
  if (RecordNode* record = tree.find(nameKey); record != nullptr && record->data().size() >= 4) {
    found = true;
    state.tableNumber = readNumber(record->data());
    if (replace) tree.remove(record);
  }

  if ((mode & StoreMode::kCreate) != 0) {
    createInFile(file, state, name.table, found);
  } else {
    if (!found) return ErrorCode::kFileNotFound;
    positionAtCount(*state.countCursor, state.tableNumber, RecordKind::kData);
    for (KeyInfo& key : state.keys) {
      positionAtCount(*key.cursor, state.tableNumber, static_cast<std::uint8_t>(key.number));
    }
    // Checked last, with the table number and cursors already set, so Remove can ignore this error
    // and still purge the right records. Lesser differences let the open succeed.
    if (storedDefinitionMatch(file, state) == DefinitionMatch::kHardDifference) {
      return ErrorCode::kInvalidRecordDeclaration;
    }
  }
  state.fileName = name.path;
  return 0;
}

std::int32_t closeTable(TableState& state) {
  if (state.file == nullptr) return 0;
  // Kept in a local because the state's pointer is cleared before the file is released.
  StoreFile* file = state.file;
  // Holds and the table lock belong to this opening of the table.
  if ((state.requestFlags & Request::kHeld) && file->isOpen())
    file->unlockNumber(state.currentRecord);
  // Cleared only after the hold test above has read it; `currentRecord` likewise keeps its value
  // until the unlock is done.
  state.requestFlags = 0;
  if (state.has(StateFlag::kTableLocked) && file->isOpen()) file->unlockNumber(state.tableNumber);
  state.sequencePosition.clear();
  state.savedCopy.clear();
  state.compareCopy.clear();
  state.positionText.clear();
  state.currentRecord = 0;

  std::int32_t error = 0;
  // Another table's transaction on this file commits it, not this Close.
  if (file->isOpen() && !heldByTransaction(file)) {
    error = file->endOperation();
    if ((state.openMode & kAccessBits) != 0) {
      // As a writer: its header check finishes a pending log of a crashed
      // process first, which a reader would only read through, and the cut
      // would destroy.
      file->beginWriting();
      file->truncate();
      file->endOperation();
      file->endWriting();
    }
  }
  delete state.countCursor;
  delete state.insertCursor;
  delete state.stepCursor;
  state.countCursor = nullptr;
  state.insertCursor = nullptr;
  state.stepCursor = nullptr;
  for (KeyInfo& key : state.keys) {
    delete key.cursor;
    key.cursor = nullptr;
    // Only a temporary index's file is deleted here, after the cursor set up on it; the shared
    // file goes back through `releaseFile`.
    if (key.file != file) delete key.file;
    key.file = nullptr;
  }
  for (LargeFieldInfo& large : state.largeFields) {
    delete large.cursor;
    large.cursor = nullptr;
    large.currentLength = 0;
    large.hasData = false;
  }
  state.file = nullptr;
  const std::int32_t releaseError = releaseFile(file);
  return error != 0 ? error : releaseError;
}

// Walks backwards from the first key past the table: for table 7 the bound starts at 00 00 00 08,
// and each record found becomes the next bound. The highest number has no successor, as adding 1
// would wrap to 0, so it gets a longer bound instead.
void purgeTable(StoreFile& file, std::uint32_t tableNumber) {
  KeyBytes prefix;
  appendNumber(prefix, tableNumber);
  KeyBytes bound;
  if (tableNumber == 0xFFFFFFFF) {
    bound = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  } else {
    appendNumber(bound, tableNumber + 1);
  }
  BTree tree(file);
  for (RecordNode* record = tree.findBefore(bound);
       record != nullptr && hasPrefix(record->key(), prefix); record = tree.findBefore(bound)) {
    // Copied before the removal, because the key belongs to the record about to go.
    bound.assign(record->key().begin(), record->key().end());
    tree.remove(record);
  }
}

std::int32_t openOperation(TableState& state, DriverCall& call, std::int32_t&) {
  const std::int32_t error = openTable(state, static_cast<std::uint32_t>(call.number), false);
  if (error != 0) {
    closeTable(state);
    return error;
  }
  // The entry's commit after the operation only runs for tables already
  // open: end this one here so that no lock stays held until the next call.
  state.openMode = call.number;
  // Inside a transaction the commit is held back until its Commit or Rollback.
  if (heldByTransaction(state.file)) return 0;
  const std::int32_t commitError = state.file->endOperation();
  state.file->endWriting();
  // An open whose commit fails is undone, so the caller gets the error and a closed table.
  if (commitError != 0) closeTable(state);
  return commitError;
}

std::int32_t createOperation(TableState& state, DriverCall&, std::int32_t&) {
  // Set before opening so that `closeTable` sees a writer and cuts the file to its data end. The
  // table is left closed, and an error from opening outranks one from closing.
  state.openMode = static_cast<std::int32_t>(kCreateMode);
  const std::int32_t error = openTable(state, kCreateMode, true);
  const std::int32_t closeError = closeTable(state);
  return error != 0 ? error : closeError;
}

std::int32_t closeOperation(TableState& state, DriverCall&, std::int32_t&) {
  return closeTable(state);
}

std::int32_t removeOperation(TableState& state, DriverCall&, std::int32_t&) {
  state.openMode = static_cast<std::int32_t>(kRemoveMode);
  std::int32_t error = openTable(state, kRemoveMode, true);
  // A table whose definition no longer matches can still be removed.
  if (error == ErrorCode::kInvalidRecordDeclaration) error = 0;
  if (error == 0) {
    StoreFile& file = *state.file;
    BTree tree(file);
    // `openTable` has already removed this table's name, so a name found here belongs to another
    // table. With CUSTOMERS and ORDERS in the file, removing CUSTOMERS purges its records;
    // removing ORDERS afterwards removes the file.
    const RecordPtr start = RecordNode::make(KeyBytes{RecordKind::kName}, {});
    const RecordNode* next = tree.findAfter(*start);
    if (next != nullptr && !next->key().empty() && next->key()[0] == RecordKind::kName) {
      purgeTable(file, state.tableNumber);
    } else {
      error = file.removeFile();
    }
  }
  const std::int32_t closeError = closeTable(state);
  return error != 0 ? error : closeError;
}

// A name record's key is the kind byte followed by the name, so the byte is tested and then
// dropped. Starting from "", a file with CUSTOMERS and ORDERS gives those two in turn, then "".
// With no file open, `name` is left as it was.
std::int32_t tableNameAfter(TableState& state, std::string_view after, std::string& name) {
  if (state.file == nullptr) return 0;
  const RecordPtr start = RecordNode::make(nameRecordKey(after), {});
  const RecordNode* next = BTree(*state.file).findAfter(*start);
  name.clear();
  if (next != nullptr && !next->key().empty() && next->key()[0] == RecordKind::kName) {
    name.assign(next->key().begin() + 1, next->key().end());
  }
  return 0;
}

}  // namespace vellico::store
