/*
 * Fills a table's keys from its data records: one key, the keys not marked deferred, or an index
 * whose components the program names at run time. The operation handlers lead to buildKey, which
 * reads data records in batches, sorts each batch's entries in memory and merges them into the
 * key's tree. The count record ties separate builds together: it holds the number of entries and
 * the record number where the next build starts, 0 once the key is complete. A key in the data
 * file needs beginWriting on that file before buildKey, which withTableOpen and buildIndex see to.
 */
#include "store/table/key_rebuild.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "runtime/error_codes.h"
#include "store/file/page_cache.h"
#include "store/file/store_file.h"
#include "store/key/key_entries.h"
#include "store/key/key_image.h"
#include "store/key/record_field_value.h"
#include "store/key/table_records.h"
#include "store/page/btree.h"
#include "store/page/cursor.h"
#include "store/table/record_conversion.h"
#include "store/table/record_operations.h"
#include "store/table/table_open.h"

namespace vellico::store {
namespace {

// A build on a closed table opens it for reading and writing, deny write.
constexpr std::uint32_t kBuildOpenMode = 0x22;

bool isTemporaryIndex(const KeyInfo& key) {
  return (key.flags & KeyFlag::kTemporaryIndex) != 0;
}
bool isDeferred(const KeyInfo& key) {
  return (key.flags & KeyFlag::kDeferred) != 0;
}
bool hasDuplicates(const KeyInfo& key) {
  return (key.flags & KeyFlag::kDuplicates) != 0;
}

// The B-tree's own order of keys, for the sort file of a batch.
struct TreeKeyOrder {
  // Must agree with the tree's order: the map uses it both to sort a batch and to decide that two
  // entries have the same key.
  bool operator()(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) const {
    return compareKeys(a, b) < 0;
  }
};

// A data record's key is nine bytes long, the last four being the record number that
// dataRecordNumber reads. The test is also what ends a scan, since other kinds of records share
// the tree.
bool isDataRecordOf(std::uint32_t table, const RecordNode& record) {
  return record.keyLength() == 9 && hasPrefix(record.key(), kindPrefix(table, RecordKind::kData));
}

std::uint32_t dataRecordNumber(const RecordNode& record) {
  return readNumber(record.key().subspan(5, 4));
}

// findAfter needs a node to start from, so when no record has this key, a probe with the key and
// no data stands in for it.
RecordNode* firstRecordAtOrAfter(BTree& tree, std::span<const std::uint8_t> key) {
  if (RecordNode* found = tree.find(key); found != nullptr) return found;
  RecordPtr probe = RecordNode::make(key, {});
  return tree.findAfter(*probe);
}

RecordNode* dataRecordFrom(StoreFile& file, std::uint32_t table, std::uint32_t number) {
  BTree tree(file);
  RecordNode* record = firstRecordAtOrAfter(tree, dataRecordKey(table, number));
  return record != nullptr && isDataRecordOf(table, *record) ? record : nullptr;
}

RecordNode* dataRecordAfter(StoreFile& file, std::uint32_t table, const RecordNode& record) {
  RecordNode* next = BTree(file).findAfter(record);
  return next != nullptr && isDataRecordOf(table, *next) ? next : nullptr;
}

// A temporary index starts every build in a new in-memory file holding
// only its count record.
void restartTemporaryIndex(TableState& state, KeyInfo& key) {
  // The cursor was set on the file, so it goes first. The file is deleted unless it is the table's
  // own data file, which the key does not own.
  delete key.cursor;
  if (key.file != state.file) delete key.file;
  key.file = new StoreFile;
  key.cursor = new Cursor;
  key.cursor->init(*key.file);
  key.cursor->setPosition(
      makeCountRecord(state.tableNumber, static_cast<std::uint8_t>(key.number), {}), true);
}

// Removes the key's entries of records numbered `start` or above and
// returns how many entries stay.
std::uint32_t removeEntriesFrom(TableState& state, KeyInfo& key, std::uint32_t start) {
  // Entries are ordered by key value, not by record number, so the key's whole range is scanned.
  // With `start` 5 and entries of records 2, 7 and 3, the entry of 7 goes and 2 is returned.
  BTree tree(*key.file);
  std::uint32_t kept = 0;
  const std::vector<std::uint8_t> prefix = keyEntryPrefix(state, key);
  RecordNode* entry = firstEntryAtOrAfter(state, key, prefix);
  while (entry != nullptr) {
    if (entryRecordNumber(key, *entry) < start) {
      ++kept;
      RecordNode* next = tree.findAfter(*entry);
      entry = next != nullptr && isEntryOf(state, key, next->key()) ? next : nullptr;
      continue;
    }
    // The entry cannot be used once it is removed, so its key is copied first and the scan resumes
    // at the entry following that place.
    RecordPtr at = entry->copyKey();
    tree.remove(entry);
    entry = firstEntryAtOrAfter(state, key, at->key());
  }
  return kept;
}

// The program's record buffer as it was before a build went through it.
class BufferKeeper {
 public:
  explicit BufferKeeper(TableState& state)
      : state_(state), copy_(state.recordBuffer, state.recordBuffer + state.recordLength) {}
  // Being a destructor, this also restores the buffer when buildKey returns early with an error.
  ~BufferKeeper() { std::copy(copy_.begin(), copy_.end(), state_.recordBuffer); }
  BufferKeeper(const BufferKeeper&) = delete;
  BufferKeeper& operator=(const BufferKeeper&) = delete;

 private:
  TableState& state_;
  std::vector<char> copy_;
};

// Runs `body` on the open table; a closed one is opened for the duration.
template <typename Body>
std::int32_t withTableOpen(TableState& state, Body body) {
  const bool wasOpen = state.has(StateFlag::kIsOpen);
  if (!wasOpen) {
    // `body` does not run when the open fails. The table is closed all the same, and the open's
    // error is the one returned.
    if (const std::int32_t error = openTable(state, kBuildOpenMode, false); error != 0) {
      closeTable(state);
      return error;
    }
  }
  state.file->beginWriting();
  std::int32_t error = body();
  if (!wasOpen) {
    const std::int32_t closeError = closeTable(state);
    // An error of the body outranks one of the close.
    if (error == 0) error = closeError;
  }
  return error;
}

// One key's error does not stop the others: the remaining keys are still built, and the first
// error is returned at the end. Deferred keys are left to buildKeyOperation.
std::int32_t buildAllKeys(TableState& state) {
  std::int32_t first = 0;
  for (KeyInfo& key : state.keys) {
    if (isDeferred(key)) continue;
    const std::int32_t error = buildKey(state, key);
    if (first == 0) first = error;
  }
  return first;
}

// Changes just the letters a to z; other bytes stay as they are.
std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

bool sameComponents(const std::vector<KeyComponent>& a, const std::vector<KeyComponent>& b) {
  // With both ends given, std::equal also returns false for lists of different length.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const KeyComponent& x, const KeyComponent& y) {
                      return x.fieldIndex == y.fieldIndex && x.descending == y.descending;
                    });
}

std::int32_t buildIndex(TableState& state, DriverCall& call, std::string_view componentText,
                        std::string_view filterText) {
  // The texts are checked in full before the key is touched, so a bad component or filter leaves
  // an existing index as it was.
  KeyInfo* key = callKey(state, call);
  if (key == nullptr) return ErrorCode::kInvalidRecordDeclaration;
  std::vector<KeyComponent> components;
  if (const std::int32_t error = parseIndexComponents(state, componentText, components);
      error != 0) {
    return error;
  }
  runtime::FilterExpression filter;
  const bool filtered = !trimBlanks(filterText).empty();
  if (filtered) {
    std::string message;
    if (!filter.parse(filterText, message)) return ErrorCode::kInvalidIndexString;
    // Names are looked up now, so that an unknown field is reported here and not met in the middle
    // of a build.
    for (const std::string& name : filter.fieldNames()) {
      if (!findFieldByName(state.fields, name)) return ErrorCode::kInvalidIndexString;
    }
  }
  if (!isTemporaryIndex(*key)) {
    // A key kept in the file must keep the order and the records its
    // declaration gives it: other components or a filter would leave entries
    // that every later change and every check read in the declared order.
    if (!sameComponents(components, key->components) || filtered)
      return ErrorCode::kInvalidIndexString;
    if (!state.has(StateFlag::kWritable)) return ErrorCode::kAccessDenied;
    if (!state.has(StateFlag::kExclusive)) return ErrorCode::kExclusiveAccessRequired;
    state.file->beginWriting();
    return buildKey(state, *key);
  }
  // The new components have to be in place before buildKey, which works out the entries from them.
  // The filter is a local, and buildKey uses it during the call without keeping it.
  key->components = std::move(components);
  return buildKey(state, *key, filtered ? &filter : nullptr);
}

}  // namespace

// Returns 0 when the key is complete, kCreatesDuplicateKey when records were left out as
// duplicates, or the error of a commit. Leaving out duplicates does not undo the build: the other
// entries stay in the key.
std::int32_t buildKey(TableState& state, KeyInfo& key, const runtime::FilterExpression* filter) {
  if (key.components.empty()) return 0;
  CountRecord count;
  std::uint32_t start = 1;
  if (isTemporaryIndex(key)) {
    restartTemporaryIndex(state, key);
  } else {
    readCount(*key.cursor, count);
    // For a key in the file the build goes on where the last one stopped; 0 means that nothing is
    // left to index.
    start = count.firstUnindexed;
    if (start == 0) return 0;
    // The count is taken anew from the entries that stay. For other keys the stored count is kept,
    // and entries already present are skipped in the merge without being counted again.
    if (isDeferred(key)) count.count = removeEntriesFrom(state, key, start);
  }

  StoreFile& data = *state.file;
  StoreFile& target = *key.file;
  // Only an index kept in the data file is committed; an in-memory one has
  // nothing on disk to commit to.
  const bool onDisk = &target == state.file;
  const std::size_t imageLength = keyImageLength(state, key);
  // A batch is limited by the memory its entries are estimated to take, but has at least one
  // record, or the loop would never advance.
  const std::size_t batchRecords =
      std::max<std::size_t>(1, kBuildBatchBytes / (imageLength + kBuildEntryOverhead));
  const BufferKeeper keeper(state);
  char* buffer = state.recordBuffer;
  // Bound to the buffer, not to a record: each fromStoredRecord below changes what the filter
  // sees.
  const runtime::FilterFieldLookup lookup = recordFieldLookup(state.fields, buffer);
  // 0 stands for no duplicate so far, hence the extra test in noteDuplicate.
  std::uint32_t lowestDuplicate = 0;
  auto noteDuplicate = [&lowestDuplicate](std::uint32_t number) {
    if (lowestDuplicate == 0 || number < lowestDuplicate) lowestDuplicate = number;
  };
  std::vector<char> stored(state.recordLength);

  RecordNode* record = dataRecordFrom(data, state.tableNumber, start);
  while (record != nullptr) {
    // The merge inserts in key order, not in record order, so while it runs none of this batch's
    // records can be taken as done. A restart has to go back to the batch's first record.
    const std::uint32_t batchStart = dataRecordNumber(*record);
    // The sort file of one batch; for a unique key one entry per value.
    std::map<std::vector<std::uint8_t>, RecordPtr, TreeKeyOrder> sorted;
    // Records left out by the key or the filter also count towards the batch, and `continue` still
    // moves on to the next record.
    for (std::size_t taken = 0; record != nullptr && taken < batchRecords;
         ++taken, record = dataRecordAfter(data, state.tableNumber, *record)) {
      const std::uint32_t number = dataRecordNumber(*record);
      // Cleared each time, so that a record shorter than the buffer does not keep the tail of the
      // one before.
      std::fill(stored.begin(), stored.end(), '\0');
      record->copyData(reinterpret_cast<std::uint8_t*>(stored.data()), stored.size());
      fromStoredRecord(state, stored.data(), buffer);
      if (leftOutOfKey(state, key, buffer)) continue;
      if (filter != nullptr && !filter->evaluate(lookup)) continue;
      RecordPtr entry = keyEntry(state, key, buffer, number);
      std::vector<std::uint8_t> entryKey(entry->key().begin(), entry->key().end());
      // The record met first keeps the entry; the later one with the same entry key is noted as a
      // duplicate.
      if (!sorted.emplace(std::move(entryKey), std::move(entry)).second) noteDuplicate(number);
    }
    // Merging changes the tree: the next batch is found again by its key.
    RecordPtr resume = record != nullptr ? record->copyKey() : nullptr;

    // Entries arrive sorted, so consecutive inserts land close together in the tree.
    BTree tree(target);
    for (auto& [entryKey, entry] : sorted) {
      const std::uint32_t number = entryRecordNumber(key, *entry);
      // An entry already there may be this record's own, left by an earlier build that was cut
      // short; it is skipped. In a key without duplicates, one belonging to another record makes
      // this record a duplicate.
      if (const RecordNode* existing = tree.find(entryKey); existing != nullptr) {
        if (!hasDuplicates(key) && entryRecordNumber(key, *existing) != number) {
          noteDuplicate(number);
        }
        continue;
      }
      tree.insert(std::move(entry));
      ++count.count;
      // Limits how many changed pages gather in the cache during a long build.
      if (onDisk && target.cache().changedCount() >= kBuildCheckpointPages) {
        // A checkpoint: a build cut short here starts again at this batch.
        const std::uint32_t restart =
            lowestDuplicate == 0 ? batchStart : std::min(lowestDuplicate, batchStart);
        writeCount(*key.cursor, target, {count.count, restart});
        if (const std::int32_t error = target.endOperation(); error != 0) return error;
      }
    }
    record = resume != nullptr
                 ? dataRecordFrom(data, state.tableNumber, readNumber(resume->key().subspan(5, 4)))
                 : nullptr;
  }

  // The lowest duplicate becomes the next build's start. If records 3 and 8 share a value in a
  // unique key and 3 is met first, 8 is written here and the next build tries again from 8; with
  // no duplicate, 0 marks the key complete.
  writeCount(*key.cursor, target, {count.count, lowestDuplicate});
  if (onDisk) {
    if (const std::int32_t error = target.endOperation(); error != 0) return error;
  }
  return lowestDuplicate != 0 ? ErrorCode::kCreatesDuplicateKey : 0;
}

// Splits at commas; each part may have a sign, where - means descending, and names match in either
// case. With NAME as field 0 and AGE as field 2, " -Age ,name" gives field 2 descending, then
// field 0 ascending. `components` is unchanged on an error.
std::int32_t parseIndexComponents(const TableState& state, std::string_view text,
                                  std::vector<KeyComponent>& components) {
  std::vector<KeyComponent> parsed;
  std::size_t from = 0;
  // With <= an empty part after a last comma is still looked at, so "NAME," is refused, as is a
  // blank text.
  while (from <= text.size()) {
    const std::size_t comma = std::min(text.find(',', from), text.size());
    std::string_view name = trimBlanks(text.substr(from, comma - from));
    bool descending = false;
    if (!name.empty() && (name.front() == '+' || name.front() == '-')) {
      descending = name.front() == '-';
      name = trimBlanks(name.substr(1));
    }
    if (name.empty()) return ErrorCode::kInvalidIndexString;
    const std::string wanted = upper(name);
    const auto field = std::find_if(state.fields.begin(), state.fields.end(),
                                    [&](const FieldInfo& f) { return upper(f.name) == wanted; });
    if (field == state.fields.end()) return ErrorCode::kInvalidIndexString;
    // An array has no single value to sort by, so it cannot be a component.
    if (field->elementCount > 1) return ErrorCode::kInvalidFieldTypeDescriptor;
    parsed.push_back({static_cast<std::uint32_t>(field - state.fields.begin()), descending});
    from = comma + 1;
  }
  components = std::move(parsed);
  return 0;
}

std::int32_t buildOperation(TableState& state, DriverCall&, std::int32_t&) {
  return withTableOpen(state, [&] { return buildAllKeys(state); });
}

// Builds the key even when it is deferred, unlike buildOperation.
std::int32_t buildKeyOperation(TableState& state, DriverCall& call, std::int32_t&) {
  KeyInfo* key = callKey(state, call);
  if (key == nullptr) return ErrorCode::kInvalidRecordDeclaration;
  return withTableOpen(state, [&] { return buildKey(state, *key); });
}

std::int32_t packOperation(TableState& state, DriverCall&, std::int32_t&) {
  return withTableOpen(state, [&] {
    const std::int32_t error = buildAllKeys(state);
    // Taken inside the body, because withTableOpen may have opened the table just before.
    StoreFile& file = *state.file;
    const std::int32_t commitError = file.endOperation();
    // The file is cut after a commit that succeeded, never after one that failed. An error from
    // the keys, such as a duplicate, does not prevent the cut and is returned ahead of a commit
    // error.
    if (commitError != 0) return error != 0 ? error : commitError;
    file.truncate();
    file.endOperation();
    return error;
  });
}

// Unlike the handlers above, this one and the filtered one do not open a closed table.
std::int32_t buildIndexOperation(TableState& state, DriverCall& call, std::int32_t&) {
  return buildIndex(state, call, textArgument(call, 0), {});
}

std::int32_t buildIndexFilteredOperation(TableState& state, DriverCall& call, std::int32_t&) {
  return buildIndex(state, call, textArgument(call, 0), textArgument(call, 1));
}

// The handler table is indexed by the numeric value of Op, so it must have room for each of these.
void registerKeyHandlers(TableOperations& operations) {
  operations.handlers[static_cast<int>(Op::Build)] = buildOperation;
  operations.handlers[static_cast<int>(Op::BuildKey)] = buildKeyOperation;
  operations.handlers[static_cast<int>(Op::Pack)] = packOperation;
  operations.handlers[static_cast<int>(Op::BuildIndex)] = buildIndexOperation;
  operations.handlers[static_cast<int>(Op::BuildIndexFiltered)] = buildIndexFilteredOperation;
}

}  // namespace vellico::store
