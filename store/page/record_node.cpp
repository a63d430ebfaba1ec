/*
 * Creates, frees, copies and reads records, each one block of memory holding the node and its
 * bytes. A record is plain, or packed with a plain key followed by a run-length stream.
 * recordLength_ gives the expanded length in both forms, while heldLength_ gives the bytes really
 * in the block. Blocks come from allocate, and operator delete works out their size again from
 * heldLength_, so that field must not change during a record's life. Reading methods branch on
 * packed_ and expand through a RunReader where they need coded data.
 */
#include "store/page/record_node.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "store/internal_error.h"
#include "store/page/run_length.h"
#include "store/page/run_length_reader.h"
#include "store/page/small_record_pool.h"

namespace vellico::store {

namespace {

// Packing must save at least this much to be worth the expansions later.
constexpr std::size_t kLeastPackGain = 32;

// Even an empty record gets one byte, so bytes() points inside its block. Allocation and release
// both size the block here and must agree.
std::size_t blockBytesFor(std::size_t heldLength) {
  return sizeof(RecordNode) + (heldLength == 0 ? 1 : heldLength);
}

}  // namespace

// Checks no lengths and leaves the bytes unset, so callers must do both. The record starts as
// plain: a caller passing a held length for coded data must set packed_ itself.
RecordPtr RecordNode::allocate(std::size_t recordLength, std::size_t keyLength,
                               std::size_t heldLength) {
  // The bytes start right after the node, which keeps them aligned as the node is.
  static_assert(sizeof(RecordNode) % alignof(RecordNode) == 0);
  const std::size_t blockBytes = blockBytesFor(heldLength);
  void* block = blockBytes <= kSmallRecordBytes ? allocateSmallRecord(blockBytes)
                                                : ::operator new(blockBytes);
  RecordPtr record(::new (block) RecordNode());
  record->recordLength_ = static_cast<std::uint16_t>(recordLength);
  record->keyLength_ = static_cast<std::uint16_t>(keyLength);
  record->heldLength_ = static_cast<std::uint16_t>(heldLength);
  return record;
}

RecordPtr RecordNode::createForOverwrite(std::size_t keyLength, std::size_t dataLength) {
  // Each part is tested before the sum, so that two huge lengths cannot wrap round to a small
  // total. A total of 15093 passes, 15094 does not.
  if (keyLength >= kRecordLengthLimit || dataLength >= kRecordLengthLimit ||
      keyLength + dataLength >= kRecordLengthLimit) {
    internalError(InternalCheck::kRecordTooLong);
  }
  const std::size_t length = keyLength + dataLength;
  return allocate(length, keyLength, length);
}

void RecordNode::operator delete(RecordNode* record, std::destroying_delete_t) {
  // A destroying delete runs before the destructor, so the length can still be read here. It must
  // be read first, because it decides whether the block goes back to the pool or to the heap.
  const std::size_t blockBytes = blockBytesFor(record->heldLength_);
  record->~RecordNode();
  if (blockBytes <= kSmallRecordBytes) {
    freeSmallRecord(record, blockBytes);
  } else {
    ::operator delete(record);
  }
}

void RecordNode::packedDataAsked() {
  internalError(InternalCheck::kPackedDataMisread);
}

RecordPtr RecordNode::create(std::size_t keyLength, std::size_t dataLength) {
  RecordPtr record = createForOverwrite(keyLength, dataLength);
  const std::size_t length = keyLength + dataLength;
  // For length 0 this writes the one spare byte that blockBytesFor adds.
  std::fill_n(record->bytes(), length == 0 ? 1 : length, std::uint8_t{0});
  return record;
}

RecordPtr RecordNode::make(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data) {
  RecordPtr record = createForOverwrite(key.size(), data.size());
  std::copy(key.begin(), key.end(), record->bytes());
  std::copy(data.begin(), data.end(), record->bytes() + key.size());
  return record;
}

RecordPtr RecordNode::makePacked(std::span<const std::uint8_t> key,
                                 std::span<const std::uint8_t> data) {
  // A record that is too long skips packing and reaches make, which raises the internal error.
  if (data.size() >= kShortestPackedData && key.size() + data.size() < kRecordLengthLimit) {
    thread_local std::vector<std::uint8_t> coded;
    coded.clear();
    const std::size_t codedLength = compressRuns(data, coded);
    // 100 data bytes are packed when they code to 68 or fewer; at 69 the record is made plain.
    if (codedLength + kLeastPackGain <= data.size()) {
      RecordPtr record = allocate(key.size() + data.size(), key.size(), key.size() + codedLength);
      std::copy(key.begin(), key.end(), record->bytes());
      std::copy(coded.begin(), coded.end(), record->bytes() + key.size());
      record->packed_ = true;
      return record;
    }
  }
  return make(key, data);
}

RecordPtr RecordNode::makeFromCoded(std::span<const std::uint8_t> key,
                                    std::span<const std::uint8_t> coded, std::size_t dataLength) {
  if (key.size() >= kRecordLengthLimit || dataLength >= kRecordLengthLimit ||
      key.size() + dataLength >= kRecordLengthLimit) {
    internalError(InternalCheck::kRecordTooLong);
  }
  // Applies the same rule as makePacked to data that is already coded: 64 data bytes stay coded at
  // 32 bytes and are expanded at 33.
  if (dataLength >= kShortestPackedData && coded.size() + kLeastPackGain <= dataLength) {
    RecordPtr record = allocate(key.size() + dataLength, key.size(), key.size() + coded.size());
    std::copy(key.begin(), key.end(), record->bytes());
    std::copy(coded.begin(), coded.end(), record->bytes() + key.size());
    record->packed_ = true;
    return record;
  }
  RecordPtr record = createForOverwrite(key.size(), dataLength);
  std::copy(key.begin(), key.end(), record->bytes());
  RunReader reader(coded, dataLength);
  // A stream that ends early would leave part of the record unset, so it ends the process.
  if (!reader.read(record->bytes() + key.size(), dataLength))
    internalError(InternalCheck::kPackedDataMisread);
  return record;
}

std::size_t RecordNode::copyData(std::uint8_t* to, std::size_t capacity) const {
  const std::size_t length = std::min<std::size_t>(recordLength_ - keyLength_, capacity);
  if (length == 0) return 0;  // `to` may be null then
  if (!packed_) {
    std::memcpy(to, bytes() + keyLength_, length);
    return length;
  }
  // The reader is given the full data length even if less is wanted, since that is the length the
  // stream was coded from.
  RunReader reader(heldData(), recordLength_ - keyLength_);
  // The stream was written here from this very length: it cannot be short.
  if (!reader.read(to, length)) internalError(InternalCheck::kPackedDataMisread);
  return length;
}

std::size_t RecordNode::copyLeading(std::uint8_t* to, std::size_t count) const {
  const std::size_t length = std::min<std::size_t>(count, recordLength_);
  if (length == 0) return 0;
  // The key is plain in both forms, so a prefix within it is copied directly. For a packed record
  // with a 20-byte key and a count of 63, the key gives 20 bytes and copyData expands the other
  // 43.
  if (!packed_ || length <= keyLength_) {
    std::memcpy(to, bytes(), length);
    return length;
  }
  std::memcpy(to, bytes(), keyLength_);
  copyData(to + keyLength_, length - keyLength_);
  return length;
}

void RecordNode::appendFrom(std::size_t from, std::vector<std::uint8_t>& out) const {
  if (from >= recordLength_) return;
  if (!packed_) {
    out.insert(out.end(), bytes() + from, bytes() + recordLength_);
    return;
  }
  if (from < keyLength_) out.insert(out.end(), bytes() + from, bytes() + keyLength_);
  RunReader reader(heldData(), recordLength_ - keyLength_);
  // The stream is read from its start, so data bytes before `from` must be expanded and thrown
  // away. With a 20-byte key and `from` 30, that is ten bytes.
  if (from > keyLength_) {
    // Only a shared prefix is skipped, at most a page format's 63 bytes.
    std::uint8_t skipped[64];
    std::size_t left = from - keyLength_;
    while (left > 0) {
      const std::size_t step = std::min(left, sizeof skipped);
      if (!reader.read(skipped, step)) internalError(InternalCheck::kPackedDataMisread);
      left -= step;
    }
  }
  // Piece by piece: growing the output first would fill it with zeros
  // that the expansion then overwrites.
  std::size_t rest = recordLength_ - std::max<std::size_t>(from, keyLength_);
  // In the same example a 100-byte record has 70 bytes left to append. The count takes the larger
  // of `from` and the key length because key bytes were appended above.
  while (rest > 0) {
    RunReader::Piece piece;
    if (!reader.readPiece(rest, piece)) internalError(InternalCheck::kPackedDataMisread);
    if (piece.literals != nullptr) {
      out.insert(out.end(), piece.literals, piece.literals + piece.length);
    } else {
      out.insert(out.end(), piece.length, piece.repeated);
    }
    rest -= piece.length;
  }
}

RecordPtr RecordNode::copyKey() const {
  // The copy has size 0 and no links, so live() is false for it even when this record is in a
  // tree.
  RecordPtr record = make(key(), {});
  record->child = child;
  return record;
}

RecordPtr RecordNode::copy() const {
  RecordPtr record = allocate(recordLength_, keyLength_, heldLength_);
  // Copies the held bytes as they are, so a packed record stays packed and nothing is expanded.
  // The tree links and size are left at their defaults.
  std::memcpy(record->bytes(), bytes(), heldLength_);
  record->packed_ = packed_;
  record->child = child;
  return record;
}

int compareKeys(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  const std::size_t common = std::min(a.size(), b.size());
  // An empty span may have a null pointer, which memcmp must not be given.
  if (common > 0) {
    const int order = std::memcmp(a.data(), b.data(), common);
    if (order != 0) return order;
  }
  // The common bytes are equal, so length decides: {1, 2} sorts before {1, 2, 0}. An empty key
  // sorts before any other.
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace vellico::store
