/*
 * Makes, copies, frees and orders B-tree records. A record is either allocated on its own, with
 * its bytes in a second allocation, or carved out of a batch's block, where its bytes follow the
 * node. The block counts its live records and the batch itself, and whoever leaves last frees it,
 * so records may outlive their batch. Deleting a record picks the right way from its block
 * pointer.
 */
#include "store/record_node.h"

#include <algorithm>
#include <cstring>

#include "store/internal_error.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define VELLICO_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#else
#define VELLICO_POISON(address, size) ((void)(address), (void)(size))
#endif

namespace vellico::store {

// The memory of a batch: this count, then its records, each followed by
// its bytes.
struct RecordBlock {
  std::size_t users;  // live records, and the batch while it makes records
};

namespace {

constexpr std::size_t kNodeAlign = alignof(RecordNode);

// Rounds up to a multiple of the node's alignment: with 8, 13 bytes become 16 and 16 stay 16.
constexpr std::size_t roundToNode(std::size_t bytes) {
  return (bytes + kNodeAlign - 1) / kNodeAlign * kNodeAlign;
}

constexpr std::size_t kBlockHeader = roundToNode(sizeof(RecordBlock));

void release(RecordBlock* block) {
  // The count is a plain integer, so a batch and its records must not be released from several
  // threads at once.
  if (--block->users == 0) ::operator delete(block);
}

}  // namespace

RecordNode::~RecordNode() {
  if (block_ == nullptr) delete[] bytes_;
}

// A destroying delete gets the node still alive, so the block and the length are read before the
// destructor runs. `room` must follow the same formula as in RecordBatch::create.
void RecordNode::operator delete(RecordNode* node, std::destroying_delete_t) {
  RecordBlock* block = node->block_;
  const std::size_t room =
      sizeof(RecordNode) + roundToNode(std::max<std::size_t>(node->recordLength_, 1));
  node->~RecordNode();
  if (block == nullptr) {
    ::operator delete(node);
    return;
  }
  // The sanitizer still catches a freed record of a batch used afterwards.
  VELLICO_POISON(node, room);
  release(block);
}

void RecordNode::checkLengths(std::size_t keyLength, std::size_t dataLength) {
  // Each length is checked alone first, so the sum cannot wrap. A total of 15,093 passes, and the
  // checked lengths fit the 16-bit fields.
  if (keyLength >= kRecordLengthLimit || dataLength >= kRecordLengthLimit ||
      keyLength + dataLength >= kRecordLengthLimit) {
    internalError(814);
  }
}

RecordPtr RecordNode::createForOverwrite(std::size_t keyLength, std::size_t dataLength) {
  checkLengths(keyLength, dataLength);
  RecordPtr record(new RecordNode());
  const std::size_t length = keyLength + dataLength;
  record->bytes_ = new std::uint8_t[length == 0 ? 1 : length];
  record->recordLength_ = static_cast<std::uint16_t>(length);
  record->keyLength_ = static_cast<std::uint16_t>(keyLength);
  return record;
}

RecordBatch::RecordBatch(std::size_t count, std::size_t bytes) {
  // The extra kNodeAlign per record pays for rounding: with 8, a 13-byte record takes 16 of its 21
  // bytes, and an empty one takes exactly 8. So `count` records of `bytes` in total fit.
  const std::size_t size = kBlockHeader + count * (sizeof(RecordNode) + kNodeAlign) + bytes;
  block_ = static_cast<RecordBlock*>(::operator new(size));
  // The batch's own share keeps the block alive when its records are deleted while it still makes
  // more.
  block_->users = 1;
  next_ = reinterpret_cast<std::byte*>(block_) + kBlockHeader;
  end_ = reinterpret_cast<std::byte*>(block_) + size;
}

RecordBatch::~RecordBatch() {
  if (block_ != nullptr) release(block_);
}

RecordPtr RecordBatch::create(std::size_t keyLength, std::size_t dataLength) {
  RecordNode::checkLengths(keyLength, dataLength);
  const std::size_t length = keyLength + dataLength;
  const std::size_t room = sizeof(RecordNode) + roundToNode(length == 0 ? 1 : length);
  // A batch that has run out still delivers: the record gets allocations of its own and no share
  // in the block.
  if (static_cast<std::size_t>(end_ - next_) < room) {
    return RecordNode::createForOverwrite(keyLength, dataLength);
  }
  RecordPtr record(new (next_) RecordNode());
  record->bytes_ = reinterpret_cast<std::uint8_t*>(next_ + sizeof(RecordNode));
  record->block_ = block_;
  ++block_->users;
  record->recordLength_ = static_cast<std::uint16_t>(length);
  record->keyLength_ = static_cast<std::uint16_t>(keyLength);
  next_ += room;
  return record;
}

RecordPtr RecordNode::create(std::size_t keyLength, std::size_t dataLength) {
  RecordPtr record = createForOverwrite(keyLength, dataLength);
  const std::size_t length = keyLength + dataLength;
  std::fill_n(record->bytes(), length == 0 ? 1 : length, std::uint8_t{0});
  return record;
}

RecordPtr RecordNode::make(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data) {
  RecordPtr record = createForOverwrite(key.size(), data.size());
  std::copy(key.begin(), key.end(), record->bytes());
  std::copy(data.begin(), data.end(), record->bytes() + key.size());
  return record;
}

RecordPtr RecordNode::copyKey() const {
  RecordPtr record = make(key(), {});
  // The tree links and the size are not carried over, so the copy belongs to no tree.
  record->child = child;
  return record;
}

RecordPtr RecordNode::copy() const {
  RecordPtr record = make(key(), data());
  record->child = child;
  return record;
}

int compareKeys(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  const std::size_t common = std::min(a.size(), b.size());
  // An empty span may have a null pointer, which memcmp must not be given. When the common bytes
  // are equal the length decides: {1, 2} sorts before {1, 2, 0}.
  if (common > 0) {
    const int order = std::memcmp(a.data(), b.data(), common);
    if (order != 0) return order;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace vellico::store
