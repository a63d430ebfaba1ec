// Small helpers for the store-file tests: a private folder, file bytes, and
// records put and read through the B-tree.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "store/page/btree.h"
#include "store/file/store_file.h"
#include "tests/support/temp_folder.h"

namespace vellico::store::testing {

using Bytes = std::vector<std::uint8_t>;

using vellico::testing::TempFolder;

inline Bytes readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

inline Bytes keyOf(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

// REQUIRES: the file is in writer mode.
inline void put(StoreFile& file, const std::string& key, const std::string& data) {
  const Bytes k = keyOf(key);
  const Bytes d = keyOf(data);
  BTree(file).insert(RecordNode::make(k, d));
}

// The data of the record with `key`, or "<none>".
inline std::string get(StoreFile& file, const std::string& key) {
  const RecordNode* record = BTree(file).find(keyOf(key));
  if (record == nullptr) return "<none>";
  return std::string(record->data().begin(), record->data().end());
}

// Every key of the file in order, the empty record left out.
inline std::vector<std::string> keys(StoreFile& file) {
  std::vector<std::string> result;
  BTree tree(file);
  const RecordNode* record = tree.find({});
  if (record == nullptr) return result;
  RecordPtr position = record->copyKey();
  while (const RecordNode* next = tree.findAfter(*position)) {
    result.emplace_back(next->key().begin(), next->key().end());
    position = next->copyKey();
  }
  return result;
}

}  // namespace vellico::store::testing
