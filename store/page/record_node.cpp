#include "store/record_node.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "store/internal_error.h"
#include "store/page/small_record_pool.h"

namespace vellico::store {

RecordPtr RecordNode::createForOverwrite(std::size_t keyLength, std::size_t dataLength) {
  if (keyLength >= kRecordLengthLimit || dataLength >= kRecordLengthLimit ||
      keyLength + dataLength >= kRecordLengthLimit) {
    internalError(InternalCheck::kRecordTooLong);
  }
  const std::size_t length = keyLength + dataLength;
  // The bytes start right after the node, which keeps them aligned as the node is.
  static_assert(sizeof(RecordNode) % alignof(RecordNode) == 0);
  const std::size_t blockBytes = sizeof(RecordNode) + (length == 0 ? 1 : length);
  void* block = blockBytes <= kSmallRecordBytes ? allocateSmallRecord(blockBytes)
                                                : ::operator new(blockBytes);
  RecordPtr record(::new (block) RecordNode());
  record->recordLength_ = static_cast<std::uint16_t>(length);
  record->keyLength_ = static_cast<std::uint16_t>(keyLength);
  return record;
}

void RecordNode::operator delete(RecordNode* record, std::destroying_delete_t) {
  const std::size_t length = record->recordLength_;
  const std::size_t blockBytes = sizeof(RecordNode) + (length == 0 ? 1 : length);
  record->~RecordNode();
  if (blockBytes <= kSmallRecordBytes) {
    freeSmallRecord(record, blockBytes);
  } else {
    ::operator delete(record);
  }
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
  if (common > 0) {
    const int order = std::memcmp(a.data(), b.data(), common);
    if (order != 0) return order;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace vellico::store
