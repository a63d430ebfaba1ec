// Small helpers for the store's integrity tests: one open data file with its
// B-tree, records put and read by byte strings, and the whole content as an
// ordered map to compare with a model.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "store/file/store_file.h"
#include "store/page/btree.h"

namespace vellico::testing {

using Bytes = std::vector<std::uint8_t>;

// The byte order of keys, as std::less gives it. Spelled out because GCC 12
// inlines the vector's own comparison into a memcmp whose length it cannot
// bound and warns (-Wstringop-overread) in optimised builds.
struct ByteOrder {
  bool operator()(const Bytes& a, const Bytes& b) const {
    const std::size_t common = std::min(a.size(), b.size());
    const int order = common == 0 ? 0 : std::memcmp(a.data(), b.data(), common);
    return order != 0 ? order < 0 : a.size() < b.size();
  }
};
using Content = std::map<Bytes, Bytes, ByteOrder>;

// The program's own open modes: read and write, deny none; and with creation.
inline constexpr std::uint32_t kSharedMode = 0x42;
inline constexpr std::uint32_t kCreateMode = 0x142;
inline constexpr std::uint32_t kSharedReadMode = 0x40;

inline Bytes bytes(const std::string& text) {
  return Bytes(text.begin(), text.end());
}
inline std::string text(const Bytes& b) {
  return std::string(b.begin(), b.end());
}

// REQUIRES: writer mode; the key is not in the file.
inline void put(store::StoreFile& file, const Bytes& key, const Bytes& data) {
  store::BTree(file).insert(store::RecordNode::make(key, data));
}

// Removes the record with `key`; false when there is none.
inline bool erase(store::StoreFile& file, const Bytes& key) {
  store::BTree tree(file);
  store::RecordNode* record = tree.find(key);
  if (record == nullptr) return false;
  tree.remove(record);
  return true;
}

// Every record of the file but the empty one and the transaction marker.
inline Content contentOf(store::StoreFile& file) {
  Content content;
  store::BTree tree(file);
  const store::RecordNode* first = tree.find({});
  if (first == nullptr) return content;
  store::RecordPtr position = first->copyKey();
  while (const store::RecordNode* next = tree.findAfter(*position)) {
    Bytes key(next->key().begin(), next->key().end());
    if (!(key.size() == 1 && key[0] == 0xFF)) {
      content.emplace(std::move(key), Bytes(next->data().begin(), next->data().end()));
    }
    position = next->copyKey();
  }
  return content;
}

// Opens `path` (0 on success) and ends the open's operation.
inline std::unique_ptr<store::StoreFile> openStore(const std::string& path, std::uint32_t mode,
                                                   int* error = nullptr) {
  auto file = std::make_unique<store::StoreFile>();
  const int result = file->open(path, mode);
  if (error) *error = result;
  if (result != 0) return nullptr;
  file->endOperation();
  return file;
}

// The content as a reader in a fresh opening sees it, the opening closed again.
inline Content readContent(const std::string& path, int* error = nullptr) {
  auto file = openStore(path, kSharedReadMode, error);
  if (!file) return {};
  Content content = contentOf(*file);
  file->endOperation();
  file->close();
  return content;
}

// Describes how two contents differ, for test messages.
inline std::string differences(const Content& expected, const Content& actual) {
  std::string out;
  int shown = 0;
  for (const auto& [key, data] : expected) {
    const auto it = actual.find(key);
    if (it == actual.end()) {
      out += "missing " + text(key).substr(0, 40) + "\n";
    } else if (it->second != data) {
      out += "other data for " + text(key).substr(0, 40) + "\n";
    } else {
      continue;
    }
    if (++shown == 10) return out + "...\n";
  }
  for (const auto& [key, data] : actual) {
    if (!expected.count(key)) {
      out += "extra " + text(key).substr(0, 40) + "\n";
      if (++shown == 10) return out + "...\n";
    }
  }
  return out;
}

}  // namespace vellico::testing
