// Structural checks shared by the B-tree and cursor tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "store/page/btree.h"
#include "store/page/cached_page.h"
#include "store/page/record_tree.h"
#include "store/page/record_node.h"
#include "tests/store/page/memory_page_source.h"

namespace vellico::store::testing {

inline std::vector<std::uint8_t> bytesOf(const std::string& text) {
  return {text.begin(), text.end()};
}

inline std::string textOf(std::span<const std::uint8_t> bytes) {
  return {bytes.begin(), bytes.end()};
}

inline RecordPtr recordOf(const std::string& key, const std::string& data = {}) {
  return RecordNode::make(bytesOf(key), bytesOf(data));
}

// Sizes, parent links and key order of one page tree; returns the subtree size.
inline std::uint32_t checkSubtree(const RecordTree& tree, const RecordNode* node,
                                  const RecordNode* parent, std::string& fault) {
  if (node == tree.nil()) return 0;
  if (node->parent != parent) fault = "parent link";
  if (node->left != tree.nil() && compareKeys(node->left->key(), node->key()) >= 0) fault = "order";
  if (node->right != tree.nil() && compareKeys(node->right->key(), node->key()) <= 0)
    fault = "order";
  const std::uint32_t size = checkSubtree(tree, node->left, node, fault) +
                             checkSubtree(tree, node->right, node, fault) + 1;
  if (node->size != size) fault = "subtree size";
  return size;
}

inline std::string treeFault(const RecordTree& tree) {
  std::string fault;
  checkSubtree(tree, tree.root(), nullptr, fault);
  return fault;
}

// Walks the whole B-tree from the root: page trees sound, levels falling by
// one, each entry equal to its child's first key, keys ascending across
// pages, size bounds exact and no page of two or more records over the
// split thresholds. Appends the leaf records' keys to `keys`.
inline void checkPage(MemoryPageSource& file, std::int32_t number, int expectedLevel,
                      std::vector<std::string>& keys, std::string& fault) {
  CachedPage* page = file.fetchPage(number);
  if (expectedLevel >= 0 && page->level != expectedLevel)
    fault = "level of page " + std::to_string(number);
  if (std::string inner = treeFault(page->records); !inner.empty()) fault = inner;
  if (page->sizeBound != recomputeSizeBound(*page))
    fault = "size bound of page " + std::to_string(number);
  if (page->records.empty()) fault = "empty page " + std::to_string(number);
  const std::size_t count = page->records.count();
  if (count >= 2 && (page->sizeBound > kSplitSizeBound ||
                     (page->sizeBound > kSplitSizeBoundMany && count > kSplitRecordCount))) {
    fault = "unsplit page " + std::to_string(number);
  }
  if (page->level == 0) {
    page->records.forEach([&](const RecordNode& record) { keys.push_back(textOf(record.key())); });
    return;
  }
  std::vector<std::pair<std::string, std::int32_t>> entries;
  page->records.forEach([&](const RecordNode& entry) {
    if (entry.recordLength() != entry.keyLength()) fault = "index entry with data";
    entries.emplace_back(textOf(entry.key()), entry.child);
  });
  const int level = page->level;
  for (const auto& [key, child] : entries) {
    const std::size_t before = keys.size();
    checkPage(file, child, level - 1, keys, fault);
    // The first record below the entry must carry the entry's key.
    if (keys.size() == before || keys[before] != key) fault = "separator " + key;
  }
}

inline std::string btreeFault(MemoryPageSource& file,
                              std::vector<std::string>* leafKeys = nullptr) {
  std::vector<std::string> keys;
  std::string fault;
  CachedPage* root = BTree(file).fetchRoot();
  checkPage(file, root->pageNumber, root->level, keys, fault);
  for (std::size_t i = 1; i < keys.size(); ++i) {
    if (compareKeys(bytesOf(keys[i - 1]), bytesOf(keys[i])) >= 0) fault = "keys out of order";
  }
  if (keys.empty() || !keys.front().empty()) fault = "no empty record first";
  if (leafKeys != nullptr) *leafKeys = keys;
  return fault;
}

inline int treeHeight(MemoryPageSource& file) {
  return BTree(file).fetchRoot()->level;
}

}  // namespace vellico::store::testing
