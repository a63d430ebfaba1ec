#include "store/table/sequences.h"

#include <cstring>

#include "runtime/byte_order.h"
#include "runtime/error_codes.h"
#include "store/file/store_file.h"
#include "store/key/key_entries.h"
#include "store/key/key_image.h"
#include "store/key/table_records.h"
#include "store/page/btree.h"
#include "store/page/cached_page.h"
#include "store/page/cursor.h"
#include "store/table/record_conversion.h"
#include "store/table/record_operations.h"
#include "store/table/record_requests.h"
#include "store/table/table_operations.h"

namespace vellico::store {
namespace {

using Bytes = std::vector<std::uint8_t>;

// FileFromKey counts as record order although its first search goes through a key, because each
// read after that one follows record numbers.
bool recordOrder(std::int32_t mode) {
  return mode == kFileFirst || mode == kFileAt || mode == kFileFromKey || mode == kFileAfter;
}

// Replaces the whole sequence but leaves the step cursor where it stood. That is harmless because
// the cursor is consulted in the After modes alone, and its key is compared with the position
// first.
void start(TableState& state, std::int32_t mode, KeyInfo* key, Bytes position) {
  state.sequenceMode = mode;
  state.sequenceKey = key;
  state.sequencePosition.assign(position.begin(), position.end());
}

// `record` must be in the form the program sees, not the stored form, as in the record buffer.
Bytes imageOf(const TableState& state, const KeyInfo& key, const char* record) {
  Bytes image(keyImageLength(state, key));
  keyImage(state, key, record, image);
  return image;
}

// --- finding one step -------------------------------------------------------

struct Found {
  // Points into a cached page, so it must not be used after a page fetch that may drop that page;
  // `step` copies what it needs first.
  const RecordNode* node = nullptr;
  bool keyEntry = false;       // else a data record
  CachedPage* leaf = nullptr;  // the node's leaf, when the search tells it
};

// Asked at every step in record order: compared in place, without a prefix
// of its own.
bool isDataRecordOf(const TableState& state, std::span<const std::uint8_t> key) {
  return key.size() == 9 && key[4] == RecordKind::kData &&
         runtime::loadBig32(key.data()) == state.tableNumber;
}

const RecordNode* dataAtOrAfter(TableState& state, const Bytes& from, CachedPage** leaf = nullptr) {
  const RecordNode* found = BTree(*state.file).findAtOrAfter(from, leaf);
  return found != nullptr && isDataRecordOf(state, found->key()) ? found : nullptr;
}

// The bound itself is excluded, so passing the key of the record last read gives the one before
// it.
const RecordNode* dataBefore(TableState& state, const Bytes& before) {
  const RecordNode* found = BTree(*state.file).findBefore(before);
  return found != nullptr && isDataRecordOf(state, found->key()) ? found : nullptr;
}

const RecordNode* firstData(TableState& state) {
  return dataAtOrAfter(state, kindPrefix(state.tableNumber, RecordKind::kData));
}

// The prefix of the next kind, 0xF4 after 0xF3, sorts above every data key of this table, so the
// record just below it is the last one, if it belongs to the table.
const RecordNode* lastData(TableState& state) {
  return dataBefore(state, kindPrefix(state.tableNumber, RecordKind::kData + 1));
}

// The smallest key above `key`, in a buffer kept between steps: reading in
// order asks for one at every leaf it leaves.
const Bytes& justAfter(const Bytes& key) {
  thread_local Bytes after;
  after.assign(key.begin(), key.end());
  after.push_back(0);
  return after;
}

// The entry with exactly `key`, else the one after (before) it.
const RecordNode* entryAtOrNext(TableState& state, const KeyInfo& key, const Bytes& at,
                                bool forward, CachedPage** leaf) {
  // Searching at or after already includes an exact match, so going forward needs one search.
  if (forward) return firstEntryAtOrAfter(state, key, at, leaf);
  // The backward search excludes `at` itself, so an exact entry has to be looked for first;
  // without this, Previous after ResetKey would miss the entry it was reset to.
  if (const RecordNode* exact = BTree(*key.file).find(at);
      exact != nullptr && isEntryOf(state, key, exact->key())) {
    return exact;
  }
  return lastEntryBefore(state, key, at);
}

const RecordNode* lastEntry(TableState& state, const KeyInfo& key) {
  Bytes end = keyEntryPrefix(state, key);
  ++end.back();  // the next key number: every entry of this key lies below it
  return lastEntryBefore(state, key, end);
}

// A value position: for a key with duplicates the record number part is
// made the smallest (forward) or largest (backward) number.
Bytes valuePosition(const KeyInfo& key, const Bytes& position, bool forward) {
  Bytes at = position;
  // If a value has entries for records 3, 7 and 9, forward starts at number 0 and finds 3, while
  // backward starts at 0xFFFFFFFF and finds 9. Without duplicates the key is left whole, since its
  // last four bytes are not a record number.
  if ((key.flags & KeyFlag::kDuplicates) && at.size() >= 4) {
    std::memset(at.data() + at.size() - 4, forward ? 0x00 : 0xFF, 4);
  }
  return at;
}

// The record after (before) the position, from the leaf the step cursor
// stands in while it still stands on the position there; nullptr when that
// leaf cannot tell, and the general search must. Sequential reading thus
// searches from the root only when it crosses into another leaf or its leaf
// left the cache.
const RecordNode* neighbourInLeaf(TableState& state, PageSource& file, bool forward) {
  if (state.stepCursor == nullptr) return nullptr;
  Cursor& cursor = *state.stepCursor;
  if (cursor.file() != &file || !cursor.hasPosition()) return nullptr;
  // The header check first: another process's commit drops the page. A
  // detached cursor finds its leaf again by key.
  RecordNode* at = cursor.current();
  if (at == nullptr || !cursor.attached()) return nullptr;
  // Used like any page on the way, so it stays recently used; the fetch may
  // also drop it, which detaches the cursor.
  file.fetchPage(cursor.page()->pageNumber);
  // Has to come before `at` is used again, because the fetch may have freed the page `at` lies in.
  if (!cursor.attached()) return nullptr;
  const auto* position = reinterpret_cast<const std::uint8_t*>(state.sequencePosition.data());
  // Cursor and position can differ: a failed load moves the cursor but not the position, and the
  // first read in FileFromKey or KeyAt leaves the cursor on a key entry or data record while the
  // position becomes the other sort.
  if (compareKeys(at->key(), std::span(position, state.sequencePosition.size())) != 0) {
    return nullptr;
  }
  return forward ? RecordTree::successor(at, file.nilNode())
                 : RecordTree::predecessor(at, file.nilNode());
}

// Leaves the step cursor on `found` when the search told its leaf, else on
// a key copy of it, found again by the next step.
void placeStepCursor(TableState& state, PageSource& file, const RecordNode& found,
                     CachedPage* leaf) {
  if (state.stepCursor == nullptr) return;
  Cursor& cursor = *state.stepCursor;
  // A key's entries may lie in another file than the data records, so changing between the two
  // orders can require a cursor on the other file.
  if (cursor.file() != &file) cursor.init(file);
  if (leaf != nullptr) {
    cursor.attachAt(*leaf, const_cast<RecordNode*>(&found));
  } else {
    cursor.setPosition(found.copyKey(), false);
  }
}

Found findStep(TableState& state, bool forward) {
  KeyInfo* key = state.sequenceKey;
  if (state.sequenceMode == kKeyAfter || state.sequenceMode == kFileAfter) {
    const bool byKey = state.sequenceMode == kKeyAfter;
    PageSource& file = byKey ? static_cast<PageSource&>(*key->file) : *state.file;
    if (const RecordNode* next = neighbourInLeaf(state, file, forward)) {
      const bool belongs =
          byKey ? isEntryOf(state, *key, next->key()) : isDataRecordOf(state, next->key());
      return {belongs ? next : nullptr, byKey, state.stepCursor->page()};
    }
  }
  // Kept between steps, as the key above it.
  thread_local Bytes position;
  position.assign(state.sequencePosition.begin(), state.sequencePosition.end());
  // Forward searches tell the leaf they ended in, where the next step starts.
  Found found;
  CachedPage** leaf = forward ? &found.leaf : nullptr;
  switch (state.sequenceMode) {
    case kFileFirst:
      found.node = forward ? firstData(state) : lastData(state);
      break;
    case kFileAfter:
      found.node =
          forward ? dataAtOrAfter(state, justAfter(position), leaf) : dataBefore(state, position);
      break;
    case kFileAt: {
      if (const RecordNode* exact = dataAtOrAfter(state, position);
          exact != nullptr && compareKeys(exact->key(), position) == 0) {
        found.node = exact;
        break;
      }
      const RecordNode* next =
          forward ? dataAtOrAfter(state, position) : dataBefore(state, position);
      found.node = next != nullptr ? next : lastData(state);
      break;
    }
    case kFileFromKey:
    case kKeyAtValue:
      found.keyEntry = true;
      found.node =
          entryAtOrNext(state, *key, valuePosition(*key, position, forward), forward, leaf);
      break;
    case kKeyFirst:
      found.keyEntry = true;
      found.node = forward ? firstEntryAtOrAfter(state, *key, keyEntryPrefix(state, *key), leaf)
                           : lastEntry(state, *key);
      break;
    case kKeyAfter:
      found.keyEntry = true;
      found.node = forward ? firstEntryAtOrAfter(state, *key, justAfter(position), leaf)
                           : lastEntryBefore(state, *key, position);
      break;
    case kKeyAtValueAndPointer:
      found.keyEntry = true;
      found.node = entryAtOrNext(state, *key, position, forward, leaf);
      break;
    case kKeyAt: {
      if (const RecordNode* record =
              findDataRecord(state, readNumber(std::span(position).subspan(5, 4)))) {
        found.node = record;
        break;
      }
      found.keyEntry = true;
      found.node = lastEntry(state, *key);
      break;
    }
    default:
      break;
  }
  if (found.node == nullptr) found.leaf = nullptr;
  return found;
}

// Moves the position onto what a step found. `record` is the found data
// record's content as the program sees it (KeyAt only).
void movePosition(TableState& state, const Bytes& foundKey, std::uint32_t recordNumber,
                  bool wasKeyEntry, const char* record) {
  switch (state.sequenceMode) {
    // The entry has served to find the first record; from here the walk follows record numbers, so
    // the position becomes that record's data key.
    case kFileFromKey: {
      const Bytes at = dataRecordKey(state.tableNumber, recordNumber);
      state.sequencePosition.assign(at.begin(), at.end());
      state.sequenceMode = kFileAfter;
      return;
    }
    case kKeyAt:
      // The position must become a key entry's key before the mode turns to KeyAfter, or the next
      // search would compare a data key with entries. When the last entry was taken instead,
      // `foundKey` already is one.
      if (!wasKeyEntry) {
        const Bytes at = keyEntryKey(state, *state.sequenceKey,
                                     imageOf(state, *state.sequenceKey, record), recordNumber);
        state.sequencePosition.assign(at.begin(), at.end());
        state.sequenceMode = kKeyAfter;
        return;
      }
      break;
    default:
      break;
  }
  state.sequencePosition.assign(foundKey.begin(), foundKey.end());
  state.sequenceMode = recordOrder(state.sequenceMode) ? kFileAfter : kKeyAfter;
}

std::uint32_t recordNumberOf(const TableState& state, const Found& found) {
  return found.keyEntry ? entryRecordNumber(*state.sequenceKey, *found.node)
                        : readNumber(found.node->key().subspan(5, 4));
}

// These requests are meant for one read. A step that finds nothing never reaches `loadRecord`, so
// they are dropped here and cannot affect a later read. The flags for a record already held or
// watched stay.
void clearRequests(TableState& state) {
  state.requestFlags &= ~(Request::kHold | Request::kWatch | Request::kSkipLargeFields);
}

// One step of Next/Previous (load) or Skip (no load).
std::int32_t step(TableState& state, bool forward, bool load) {
  for (;;) {
    const Found found = findStep(state, forward);
    if (found.node == nullptr) {
      clearRequests(state);
      return ErrorCode::kRecordNotAvailable;
    }
    // Kept between steps: a step copies the key it found once per record.
    thread_local Bytes foundKey;
    foundKey.assign(found.node->key().begin(), found.node->key().end());
    const std::uint32_t recordNumber = recordNumberOf(state, found);
    // Before loading: the load's page fetches may drop the node's leaf,
    // which detaches the cursor instead of leaving it on a freed record.
    placeStepCursor(
        state, found.keyEntry ? static_cast<PageSource&>(*state.sequenceKey->file) : *state.file,
        *found.node, found.leaf);
    if (load) {
      const std::int32_t error =
          loadRecord(state, found.node, found.keyEntry ? state.sequenceKey : nullptr);
      if (error == ErrorCode::kRecordNotFound && found.keyEntry) {
        // An entry whose record another process removed is stepped over.
        movePosition(state, foundKey, recordNumber, true, nullptr);
        continue;
      }
      if (error != 0) return error;
      movePosition(state, foundKey, recordNumber, found.keyEntry, state.recordBuffer);
      return 0;
    }
    if (state.sequenceMode == kKeyAt && !found.keyEntry) {
      std::vector<char> record(state.recordLength, '\0');
      found.node->copyData(reinterpret_cast<std::uint8_t*>(record.data()), state.recordLength);
      fromStoredRecord(state, record.data(), record.data());
      movePosition(state, foundKey, recordNumber, false, record.data());
    } else {
      movePosition(state, foundKey, recordNumber, found.keyEntry, nullptr);
    }
    return 0;
  }
}

// The step may run several times while a record is held elsewhere, which works because a failed
// load leaves the sequence unmoved.
std::int32_t readStep(TableState& state, bool forward) {
  return holdingRead(state, [forward](TableState& s) { return step(s, forward, true); });
}

// Callers return on an error before calling `start`, so a wrong key leaves the running sequence
// intact.
std::int32_t keyStart(TableState& state, DriverCall& call, KeyInfo*& key) {
  key = callKey(state, call);
  return key == nullptr ? ErrorCode::kInvalidRecordDeclaration : 0;
}

}  // namespace

std::int32_t setFileOperation(TableState& state, DriverCall&, std::int32_t&) {
  start(state, kFileFirst, nullptr, {});
  return 0;
}

std::int32_t setFileAtOperation(TableState& state, DriverCall& call, std::int32_t&) {
  if (call.number <= 0) {
    start(state, kFileFirst, nullptr, {});
  } else {
    start(state, kFileAt, nullptr,
          dataRecordKey(state.tableNumber, static_cast<std::uint32_t>(call.number)));
  }
  return 0;
}

std::int32_t resetFileOperation(TableState& state, DriverCall& call, std::int32_t&) {
  const std::string_view position = textArgument(call, 0);
  // Takes the record number from the first four bytes and ignores the rest, so a longer, padded
  // text is accepted. A shorter one leaves the sequence unchanged.
  if (position.size() < 4) return ErrorCode::kRecordNotAvailable;
  const std::uint32_t recordNumber =
      readNumber(std::span(reinterpret_cast<const std::uint8_t*>(position.data()), 4));
  start(state, kFileAt, nullptr, dataRecordKey(state.tableNumber, recordNumber));
  return 0;
}

std::int32_t setFileByKeyOperation(TableState& state, DriverCall& call, std::int32_t&) {
  KeyInfo* key = nullptr;
  if (const std::int32_t error = keyStart(state, call, key); error != 0) return error;
  // The image is taken from the buffer now, so later changes to the buffer do not move the start.
  // Record number 0 is a placeholder that `valuePosition` replaces for a key with duplicates.
  start(state, kFileFromKey, key,
        keyEntryKey(state, *key, imageOf(state, *key, state.recordBuffer), 0));
  return 0;
}

std::int32_t setKeyOperation(TableState& state, DriverCall& call, std::int32_t&) {
  KeyInfo* key = nullptr;
  if (const std::int32_t error = keyStart(state, call, key); error != 0) return error;
  start(state, kKeyFirst, key, {});
  return 0;
}

std::int32_t setKeyAtValueOperation(TableState& state, DriverCall& call, std::int32_t&) {
  KeyInfo* key = nullptr;
  if (const std::int32_t error = keyStart(state, call, key); error != 0) return error;
  start(state, kKeyAtValue, key,
        keyEntryKey(state, *key, imageOf(state, *key, state.recordBuffer), 0));
  return 0;
}

std::int32_t setKeyAtOperation(TableState& state, DriverCall& call, std::int32_t&) {
  KeyInfo* key = nullptr;
  if (const std::int32_t error = keyStart(state, call, key); error != 0) return error;
  if (call.number <= 0) {
    start(state, kKeyFirst, key, {});
  } else {
    start(state, kKeyAt, key,
          dataRecordKey(state.tableNumber, static_cast<std::uint32_t>(call.number)));
  }
  return 0;
}

std::int32_t setKeyAtValueAndPointerOperation(TableState& state, DriverCall& call, std::int32_t&) {
  KeyInfo* key = nullptr;
  if (const std::int32_t error = keyStart(state, call, key); error != 0) return error;
  start(state, kKeyAtValueAndPointer, key,
        keyEntryKey(state, *key, imageOf(state, *key, state.recordBuffer),
                    static_cast<std::uint32_t>(call.number)));
  return 0;
}

std::int32_t resetKeyOperation(TableState& state, DriverCall& call, std::int32_t&) {
  KeyInfo* key = nullptr;
  if (const std::int32_t error = keyStart(state, call, key); error != 0) return error;
  const std::string_view position = textArgument(call, 0);
  const std::size_t length = keyImageLength(state, *key);
  // The saved position is a 4-byte record number followed by the key image, so an image of 10
  // bytes needs at least 14.
  if (position.size() < 4 + length) return ErrorCode::kRecordNotAvailable;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(position.data());
  // Positions are kept in blank-padded text fields: only their own bytes count.
  start(state, kKeyAtValueAndPointer, key,
        keyEntryKey(state, *key, std::span(bytes + 4, length), readNumber(std::span(bytes, 4))));
  return 0;
}

std::int32_t nextOperation(TableState& state, DriverCall&, std::int32_t&) {
  return readStep(state, true);
}

std::int32_t previousOperation(TableState& state, DriverCall&, std::int32_t&) {
  return readStep(state, false);
}

std::int32_t skipOperation(TableState& state, DriverCall& call, std::int32_t& result) {
  clearCurrent(state);
  const bool forward = call.number > 0;
  // Widened before negating, since the smallest 32-bit number has no positive counterpart. A count
  // of 0 takes no step but still releases the current record.
  const std::int64_t steps = forward ? call.number : -static_cast<std::int64_t>(call.number);
  for (std::int64_t i = 0; i < steps; ++i) {
    // Running out of records is not reported: skipping 5 with 3 left stops on the third and
    // returns 0, and the following Next finds nothing.
    if (step(state, forward, false) != 0) break;
  }
  result = 0;
  return 0;
}

std::int32_t eofOperation(TableState& state, DriverCall&, std::int32_t& result) {
  result = findStep(state, true).node == nullptr ? 1 : 0;
  return 0;
}

std::int32_t bofOperation(TableState& state, DriverCall&, std::int32_t& result) {
  result = findStep(state, false).node == nullptr ? 1 : 0;
  return 0;
}

std::int32_t currentKeyOperation(TableState& state, DriverCall&, std::int32_t& result) {
  result = 0;
  // SetFileByKey stores a key too, so the mode has to be checked as well. Key numbers count from 0
  // and the result from 1, which leaves 0 to mean record order or no sequence.
  if (state.sequenceKey != nullptr && !recordOrder(state.sequenceMode)) {
    result = static_cast<std::int32_t>(state.sequenceKey->number) + 1;
  }
  return 0;
}

}  // namespace vellico::store
