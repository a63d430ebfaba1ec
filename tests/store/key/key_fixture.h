// Helpers for key tests over real tables: the entries a key holds in the
// file, its count record, and the names read through a key.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "store/file/store_file.h"
#include "store/key/key_entries.h"
#include "store/key/table_records.h"
#include "store/page/btree.h"
#include "tests/store/table/table_fixture.h"

namespace vellico::store::testing {

using Bytes = std::vector<std::uint8_t>;
using Entries = std::vector<std::pair<Bytes, Bytes>>;  // key, data

class KeyTest : public TableTest {
 protected:
  static KeyInfo& keyInfo(TestTable& t, std::size_t k) { return tableStateOf(t.table)->keys[k]; }
  static KeyDeclaration& key(TestTable& t, std::size_t k) { return t.keyBlocks[k]; }

  // Every entry of key `k` in key order, read straight from the B-tree.
  static Entries entriesOf(TestTable& t, std::size_t k) {
    TableState& state = *tableStateOf(t.table);
    KeyInfo& info = state.keys[k];
    Entries out;
    BTree tree(*info.file);
    RecordNode* entry = firstEntryAtOrAfter(state, info, keyEntryPrefix(state, info));
    while (entry != nullptr) {
      out.emplace_back(Bytes(entry->key().begin(), entry->key().end()),
                       Bytes(entry->data().begin(), entry->data().end()));
      RecordNode* next = tree.findAfter(*entry);
      entry = next != nullptr && isEntryOf(state, info, next->key()) ? next : nullptr;
    }
    if (info.file == state.file) state.file->endOperation();
    return out;
  }

  static CountRecord countOf(TestTable& t, std::size_t k) {
    TableState& state = *tableStateOf(t.table);
    CountRecord value;
    EXPECT_TRUE(readCount(*state.keys[k].cursor, value));
    if (state.keys[k].file == state.file) state.file->endOperation();
    return value;
  }

  // Names read through key `k` from its start, in order.
  static std::vector<std::string> namesThrough(TestTable& t, std::size_t k) {
    std::vector<std::string> names;
    SetKey(key(t, k));
    EXPECT_EQ(lastError(), 0);
    for (int guard = 0; guard < 100000; ++guard) {
      Next(t.table);
      if (lastError() != 0) break;
      names.push_back(plainName(t));
    }
    EXPECT_EQ(lastError(), 33);
    return names;
  }

  std::int32_t add(TestTable& t, const std::string& name, std::int32_t code,
                   const std::string& note = "") {
    fillPlain(t, name, code, note);
    Add(t.table);
    return lastError();
  }
  std::int32_t append(TestTable& t, const std::string& name, std::int32_t code,
                      const std::string& note = "") {
    fillPlain(t, name, code, note);
    Append(t.table);
    return lastError();
  }
};

}  // namespace vellico::store::testing
