// One record of the B-tree, and the order of keys.
//
// A record is `recordLength` bytes whose first `keyLength` bytes are the key
// and the rest the data. Inside a page it is also a node of the page's
// count-balanced search tree: left/right/parent links and the number of
// records in its subtree. Empty subtrees point at the file's shared nil node
// (size 0). A record that is in no tree (a fresh record or a key copy) has
// size 0 as well, which is how `findAfter` tells a live record from a copy.
//
// A record's bytes follow the node in the same allocation: one allocation
// per record instead of two, and a search that compares a node's key finds
// it next to the links it just followed. Small records come from the small
// record pool, packed together away from large data records.
//
// A data record made for a change may hold its data run-length coded (the
// page format's compression): a bookmark is 6,555 bytes, mostly blanks, and
// a large transaction keeps every changed record until its commit. The key
// stays plain, so searches read it as they read any other; the data of such
// a packed record is read through copyData and the byte helpers below,
// which give exactly the bytes it was made from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <vector>

namespace vellico::store {

// Records must stay below this length; the page format cannot hold more.
inline constexpr std::size_t kRecordLengthLimit = 15094;  // 0x3AF6

// Data shorter than this is always held plain: coding it saves too little.
inline constexpr std::size_t kShortestPackedData = 64;

class RecordNode;
using RecordPtr = std::unique_ptr<RecordNode>;

class RecordNode {
 public:
  // A nil node: no bytes, size 0. Each file owns one that all its page trees share.
  RecordNode() = default;
  RecordNode(const RecordNode&) = delete;
  RecordNode& operator=(const RecordNode&) = delete;
  // Records are made by create/make (node and bytes in one block), freed by
  // delete, which needs the record's length to know where the block came from.
  static void operator delete(RecordNode* record, std::destroying_delete_t);
  // A node made by `new` would be freed into the wrong place.
  static void* operator new(std::size_t) = delete;

  // A zero-filled record of keyLength + dataLength bytes; a total of 15094 or
  // more is internal error 814.
  static RecordPtr create(std::size_t keyLength, std::size_t dataLength);
  // The same with the bytes left unset, for callers that write all of them
  // at once: a bookmark's data record is thousands of bytes, and zeroing
  // them first cost as much as filling them.
  static RecordPtr createForOverwrite(std::size_t keyLength, std::size_t dataLength);
  // A record holding the given key and data bytes.
  static RecordPtr make(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data);
  // The same, holding the data run-length coded when that saves memory.
  static RecordPtr makePacked(std::span<const std::uint8_t> key,
                              std::span<const std::uint8_t> data);
  // A record of `key` and the data that the run-length stream `coded`
  // expands to (`dataLength` bytes): packed when that saves memory, plain
  // otherwise. REQUIRES: `coded` expands to exactly that length.
  static RecordPtr makeFromCoded(std::span<const std::uint8_t> key,
                                 std::span<const std::uint8_t> coded, std::size_t dataLength);
  // Copy of the key only (data length 0); the child number is kept.
  RecordPtr copyKey() const;
  // Copy of key and data; the child number is kept.
  RecordPtr copy() const;

  std::uint16_t recordLength() const { return recordLength_; }
  std::uint16_t keyLength() const { return keyLength_; }
  bool packed() const { return packed_; }
  // Memory of the record: node and held bytes.
  std::size_t blockBytes() const {
    return sizeof(RecordNode) + (heldLength_ == 0 ? 1 : heldLength_);
  }
  // The held bytes: the key, then the data (coded when packed). A nil node
  // has no bytes: its pointer is one past the node and never read.
  std::uint8_t* bytes() { return reinterpret_cast<std::uint8_t*>(this + 1); }
  const std::uint8_t* bytes() const { return reinterpret_cast<const std::uint8_t*>(this + 1); }
  std::span<const std::uint8_t> key() const { return {bytes(), keyLength_}; }
  // REQUIRES: not packed (internal error 815 otherwise).
  std::span<const std::uint8_t> data() const {
    if (packed_) [[unlikely]]
      packedDataAsked();
    return {bytes() + keyLength_, static_cast<std::size_t>(recordLength_ - keyLength_)};
  }
  std::span<std::uint8_t> mutableData() {
    if (packed_) [[unlikely]]
      packedDataAsked();
    return {bytes() + keyLength_, static_cast<std::size_t>(recordLength_ - keyLength_)};
  }
  // The first min(dataLength, capacity) data bytes into `to`; returns how many.
  std::size_t copyData(std::uint8_t* to, std::size_t capacity) const;
  // The first min(count, recordLength) record bytes into `to`; returns how many.
  std::size_t copyLeading(std::uint8_t* to, std::size_t count) const;
  // Appends the record bytes from `from` to the end.
  void appendFrom(std::size_t from, std::vector<std::uint8_t>& out) const;
  // True while the record is a node of a page tree.
  bool live() const { return size != 0; }

  std::int32_t child = 0;  // index entries: the page number of the child
  std::uint32_t size = 0;  // records in this subtree; 0 for nil and for records in no tree
  RecordNode* left = nullptr;
  RecordNode* right = nullptr;
  RecordNode* parent = nullptr;

 private:
  static RecordPtr allocate(std::size_t recordLength, std::size_t keyLength,
                            std::size_t heldLength);
  [[noreturn]] static void packedDataAsked();
  // The data as one span when plain; the coded stream when packed.
  std::span<const std::uint8_t> heldData() const {
    return {bytes() + keyLength_, static_cast<std::size_t>(heldLength_ - keyLength_)};
  }

  std::uint16_t recordLength_ = 0;
  std::uint16_t keyLength_ = 0;
  std::uint16_t heldLength_ = 0;  // bytes that follow the node
  bool packed_ = false;
};

// Byte-wise unsigned comparison; a key that is a prefix of the other is the
// smaller. Returns <0, 0 or >0.
int compareKeys(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

}  // namespace vellico::store
