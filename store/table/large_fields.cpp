/*
 * Moves large fields between their buffers in the table's state and chunk records in the table's
 * file. Loading joins a field's chunks in number order, from 0 until one is missing; writing
 * removes the old chunks and then inserts the buffer's content afresh. The three operations at the
 * end touch only the buffers, so a slice written there reaches the file when writeLargeFields next
 * runs for the record. A field's place in state.largeFields is part of its chunk keys, so stored
 * chunks depend on the order of that list.
 */
#include "store/table/large_fields.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "runtime/byte_order.h"
#include "runtime/error_codes.h"
#include "store/file/store_file.h"
#include "store/key/table_records.h"
#include "store/page/btree.h"
#include "store/table/table_operations.h"

namespace vellico::store {
namespace {

bool lengthPrefixed(const LargeFieldInfo& large) {
  return (large.type & kLengthPrefixedLargeField) != 0;
}

KeyBytes chunkPrefix(const TableState& state, std::uint32_t recordNumber) {
  KeyBytes key = kindPrefix(state.tableNumber, RecordKind::kLargeField);
  appendNumber(key, recordNumber);
  return key;
}

// The parts have fixed widths and run from table down to chunk, so a key cut off after the record
// number or after the index is a prefix for the whole record or for one field. Chunk 258 ends in
// the bytes 01 02.
KeyBytes chunkKey(const TableState& state, std::uint32_t recordNumber, std::size_t index,
                  std::uint16_t chunk) {
  KeyBytes key = chunkPrefix(state, recordNumber);
  key.push_back(static_cast<std::uint8_t>(index));
  runtime::appendBig16(key, chunk);
  return key;
}

// Removes every chunk whose key starts with `prefix`.
void removeChunks(StoreFile& file, const KeyBytes& prefix) {
  BTree tree(file);
  RecordPtr position = RecordNode::make(prefix, {});
  // The search starts from a record that holds the bare prefix, shorter than a chunk key, and goes
  // on from each removed key until the prefix no longer matches.
  for (RecordNode* next = tree.findAfter(*position);
       next != nullptr && hasPrefix(next->key(), prefix); next = tree.findAfter(*position)) {
    // The key is copied before the removal, because the next search needs it and `next` must not
    // be used afterwards.
    position = next->copyKey();
    tree.remove(next);
  }
}

// Works from the whole buffer, not from currentLength: a 4-byte buffer holding "AB" and two blanks
// gives 2, and one of blanks alone gives 0.
std::uint32_t textLength(const LargeFieldInfo& large) {
  std::uint32_t length = large.size;
  while (length > 0 && large.buffer[length - 1] == ' ') --length;
  return length;
}

// The filler depends on the type. Blanks in a text field make textLength give 0, while a
// length-prefixed field is empty through its currentLength.
void blank(LargeFieldInfo& large) {
  std::memset(large.buffer.get(), lengthPrefixed(large) ? 0 : ' ', large.size);
  large.currentLength = 0;
  large.hasData = false;
}

// Turns the call's number, counted from 1, into a list index. A number outside the list gives
// null, which the handlers report as kInvalidRecordDeclaration.
LargeFieldInfo* callField(TableState& state, const DriverCall& call) {
  if (call.number < 1 || static_cast<std::size_t>(call.number) > state.largeFields.size())
    return nullptr;
  return &state.largeFields[static_cast<std::size_t>(call.number) - 1];
}

// The slice's 0-based start and length inside the field.
std::pair<std::uint32_t, std::uint32_t> slice(const LargeFieldInfo& large, const DriverCall& call) {
  // For a field of 10 bytes, (0, 4) gives start 0 and length 4, and (8, 20) gives start 7 and
  // length 3.
  const std::int64_t from = std::max<std::int64_t>(call.from, 1);
  const std::int64_t to = std::min<std::int64_t>(call.to, large.size);
  if (to < from) return {0, 0};
  return {static_cast<std::uint32_t>(from - 1), static_cast<std::uint32_t>(to - from + 1)};
}

}  // namespace

void loadLargeFields(TableState& state, std::uint32_t recordNumber) {
  BTree tree(*state.file);
  for (std::size_t index = 0; index < state.largeFields.size(); ++index) {
    LargeFieldInfo& large = state.largeFields[index];
    // Blanked first, so that a field without chunks does not keep what the previous record had in
    // it.
    blank(large);
    std::string bytes;
    for (std::uint16_t chunk = 0;; ++chunk) {
      const RecordNode* record = tree.find(chunkKey(state, recordNumber, index, chunk));
      if (record == nullptr) break;
      bytes.append(record->data().begin(), record->data().end());
      // Without this stop the 16-bit counter would wrap to 0 and the chunks would be read again.
      if (chunk == 0xFFFF) break;
    }
    std::size_t from = 0;
    std::size_t length = bytes.size();
    // The stored length is cut to the bytes that follow it, and further down to the buffer's size,
    // so the copy stays inside both. With 260 bytes read and a stored length of 300, 256 remain.
    // Fewer than 4 bytes hold no length and count as empty.
    if (lengthPrefixed(large) && bytes.size() >= 4) {
      from = 4;
      length = std::min<std::size_t>(
          runtime::loadLittle32(reinterpret_cast<const std::uint8_t*>(bytes.data())),
          bytes.size() - 4);
    } else if (lengthPrefixed(large)) {
      length = 0;
    }
    length = std::min<std::size_t>(length, large.size);
    std::memcpy(large.buffer.get(), bytes.data() + from, length);
    large.currentLength = static_cast<std::uint32_t>(length);
    large.hasData = length > 0;
  }
}

void writeLargeFields(TableState& state, std::uint32_t recordNumber) {
  BTree tree(*state.file);
  for (std::size_t index = 0; index < state.largeFields.size(); ++index) {
    LargeFieldInfo& large = state.largeFields[index];
    KeyBytes prefix = chunkPrefix(state, recordNumber);
    prefix.push_back(static_cast<std::uint8_t>(index));
    // A shorter value needs fewer chunks, and any old ones left behind would be joined to it by
    // the next load.
    removeChunks(*state.file, prefix);
    std::string bytes;
    if (lengthPrefixed(large)) {
      std::uint8_t length[4];
      runtime::storeLittle32(length, large.currentLength);
      bytes.assign(reinterpret_cast<const char*>(length), 4);
      bytes.append(large.buffer.get(), large.currentLength);
    } else {
      bytes.assign(large.buffer.get(), textLength(large));
    }
    // An empty field has no chunk records, not even one for its length.
    if (bytes.empty() || (lengthPrefixed(large) && large.currentLength == 0)) continue;
    std::uint16_t chunk = 0;
    // A length-prefixed field of 600 bytes makes 604 bytes in all, stored as chunks of 256, 256
    // and 92.
    for (std::size_t at = 0; at < bytes.size(); at += kLargeFieldChunkSize, ++chunk) {
      const std::size_t length = std::min(kLargeFieldChunkSize, bytes.size() - at);
      tree.insert(RecordNode::make(
          chunkKey(state, recordNumber, index, chunk),
          std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at, length)));
    }
    large.hasData = true;
  }
}

void deleteLargeFields(TableState& state, std::uint32_t recordNumber) {
  if (state.largeFields.empty()) return;
  // The prefix stops before the field index, so one pass removes the chunks of all the record's
  // large fields.
  removeChunks(*state.file, chunkPrefix(state, recordNumber));
  for (LargeFieldInfo& large : state.largeFields) blank(large);
}

std::int32_t largeFieldReadOperation(TableState& state, DriverCall& call, std::int32_t&) {
  LargeFieldInfo* large = callField(state, call);
  if (large == nullptr) return ErrorCode::kInvalidRecordDeclaration;
  const auto [from, length] = slice(*large, call);
  call.textResult.assign(large->buffer.get() + from, length);
  return 0;
}

std::int32_t largeFieldWriteOperation(TableState& state, DriverCall& call, std::int32_t&) {
  LargeFieldInfo* large = callField(state, call);
  if (large == nullptr) return ErrorCode::kInvalidRecordDeclaration;
  const auto [from, length] = slice(*large, call);
  std::string text(textArgument(call, 0));
  // The text is cut or filled to the slice's length, so a short text also overwrites the rest of
  // the slice.
  text.resize(length, lengthPrefixed(*large) ? '\0' : ' ');
  std::memcpy(large->buffer.get() + from, text.data(), length);
  // The length only grows here. With 10 bytes in use, a write to (3, 5) leaves 10 and one to (9,
  // 12) makes it 12.
  if (length > 0) large->currentLength = std::max(large->currentLength, from + length);
  return 0;
}

std::int32_t largeFieldSizeOperation(TableState& state, DriverCall& call, std::int32_t& result) {
  LargeFieldInfo* large = callField(state, call);
  if (large == nullptr) return ErrorCode::kInvalidRecordDeclaration;
  result =
      static_cast<std::int32_t>(lengthPrefixed(*large) ? large->currentLength : textLength(*large));
  return 0;
}

}  // namespace vellico::store
