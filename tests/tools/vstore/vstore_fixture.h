// Data files built through the store for the vstore tests, in a private
// current directory, and the means to damage them on purpose.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/error_state.h"
#include "store/declarations/table_state.h"
#include "store/file/store_file.h"
#include "store/key/table_records.h"
#include "store/operations.h"
#include "store/page/btree.h"
#include "store/page/cursor.h"
#include "store/store_entry.h"
#include "tests/store/entry/descriptor_builder.h"
#include "tests/support/temp_folder.h"
#include "tools/vstore/commands.h"

namespace vellico::tools::vstore::testing {

using store::testing::DescriptorBuilder;
using store::testing::TestTable;

// Builds data files through the store and runs vstore commands on them in process, capturing what
// they print. VstoreTest owns the declared tables: a test declares one, creates and opens it,
// fills its record buffer, adds the record, and closes the table before a command reads the file.
// FileDamage opens such a closed file beneath the table layer and changes single tree records.
// Store calls report through one shared error state, so lastError belongs directly after the call
// it judges.
inline int lastError() {
  return runtime::errorState().code();
}

// A table of many field types:
//   off size field                   off size field
//     0   12 NAME  text               30    8 TAG   cstring
//    12    4 CODE  int32              38    2 SHORT int16
//    16    2 COUNT uint16             40    1 FLAG  uint8
//    18    8 RATE  float64            41    4 BIG   uint32
//    26    4 PRICE decimal(7,2)       45    4 RATIO float32
// Keys: 1 NAME (case-insensitive), 2 -CODE +PRICE (duplicates),
// 3 TAG (optional, duplicates).
struct MixedRow {
  std::string name;
  std::int32_t code = 0;
  std::uint16_t count = 0;
  double rate = 0;
  // Two digits to a byte with the sign in the first half byte: 00 00 12 50 is dumped as 12.50, D0
  // 00 00 07 as -0.07.
  std::array<std::uint8_t, 4> price{};  // packed decimal, 2 places
  std::string tag;
  std::int16_t shortValue = 0;
  std::uint8_t flag = 0;
  std::uint32_t big = 0;
  float ratio = 0;
};

// The last field's offset plus its size, 45 + 4. It has to change together with mixedDescriptors
// and the offsets in fillMixed.
inline constexpr std::uint32_t kMixedLength = 49;

inline std::vector<std::uint8_t> mixedDescriptors() {
  DescriptorBuilder b;
  b.text(0, "NAME", 12)
      .plain(12, "CODE", store::FieldType::kSigned32)
      .plain(16, "COUNT", store::FieldType::kUnsigned16)
      .plain(18, "RATE", store::FieldType::kFloat8);
  // After the type come the length in bytes and the decimal places, which dump prints as "bytes 4
  // places 2".
  b.entry(26, "PRICE").raw({store::FieldType::kDecimal, 4, 2});
  b.text(30, "TAG", 8, {}, store::FieldType::kZeroText)
      .plain(38, "SHORT", store::FieldType::kSigned16)
      .plain(40, "FLAG", store::FieldType::kUnsigned8)
      .plain(41, "BIG", store::FieldType::kUnsigned32)
      .plain(45, "RATIO", store::FieldType::kFloat4);
  return b.done();
}

// Fields are packed without gaps, so numbers such as BIG at offset 41 are not aligned; memcpy
// writes them without needing alignment.
inline void fillMixed(TestTable& t, const MixedRow& row) {
  char* r = t.record.data();
  std::memset(r, 0, kMixedLength);
  std::string name = row.name;
  // Pads a short name with spaces and cuts one longer than 12 bytes.
  name.resize(12, ' ');
  std::memcpy(r, name.data(), 12);
  std::memcpy(r + 12, &row.code, 4);
  std::memcpy(r + 16, &row.count, 2);
  std::memcpy(r + 18, &row.rate, 8);
  std::memcpy(r + 26, row.price.data(), 4);
  // Copies at most 7 of the 8 bytes, so the byte at offset 37 keeps the zero from the memset and
  // ends the string.
  std::memcpy(r + 30, row.tag.data(), std::min<std::size_t>(row.tag.size(), 7));
  std::memcpy(r + 38, &row.shortValue, 2);
  std::memcpy(r + 40, &row.flag, 1);
  std::memcpy(r + 41, &row.big, 4);
  std::memcpy(r + 45, &row.ratio, 4);
}

struct CommandRun {
  int code = 0;
  std::string out;
  std::string err;
};

inline CommandRun runVstore(const std::vector<std::string>& arguments) {
  std::ostringstream out;
  std::ostringstream err;
  CommandRun run;
  run.code = runCommandLine(arguments, out, err);
  run.out = out.str();
  run.err = err.str();
  return run;
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
inline std::vector<std::uint8_t> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class VstoreTest : public ::testing::Test {
 protected:
  void SetUp() override { runtime::errorState().clear(); }

  void TearDown() override {
    for (auto& t : tables_) {
      // Tables without state are skipped. An open one is closed before its state is discarded,
      // which also cleans up after a test that stopped half way.
      if (store::tableStateOf(t->table) != nullptr) {
        if (store::tableStateOf(t->table)->has(store::StateFlag::kIsOpen)) store::Close(t->table);
        store::discardTableState(t->table);
      }
    }
  }

  // A declaration served by the store, not yet created.
  TestTable& declare(const std::string& name, std::vector<std::uint8_t> descriptors,
                     std::uint32_t recordLength, std::vector<std::vector<std::int32_t>> keys,
                     std::vector<std::uint32_t> keyAttributes,
                     std::uint8_t attributes = store::TableAttribute::kMayCreate) {
    // Held by pointer so that the references handed out by declare stay valid when the vector
    // grows.
    tables_.push_back(std::make_unique<TestTable>(std::move(descriptors), recordLength,
                                                  std::move(keys), std::move(keyAttributes),
                                                  store::storeEntry, attributes));
    TestTable& t = *tables_.back();
    t.name = name;
    // The declaration points into t.name, so that string must not change while the table is in
    // use.
    t.table.name = {t.name.c_str(), static_cast<std::int32_t>(t.name.size())};
    return t;
  }

  void createAndOpen(TestTable& t) {
    store::Create(t.table);
    EXPECT_EQ(lastError(), 0) << "Create " << t.name;
    store::Open(t.table, 0x42);
    EXPECT_EQ(lastError(), 0) << "Open " << t.name;
  }

  TestTable& openTable(const std::string& name, std::vector<std::uint8_t> descriptors,
                       std::uint32_t recordLength, std::vector<std::vector<std::int32_t>> keys,
                       std::vector<std::uint32_t> keyAttributes) {
    TestTable& t = declare(name, std::move(descriptors), recordLength, std::move(keys),
                           std::move(keyAttributes));
    createAndOpen(t);
    return t;
  }

  TestTable& declareMixed(const std::string& name = "MIXED") {
    // Key components are field numbers counted from 1, negative for descending: {-2, 5} is -CODE
    // +PRICE. Keys and attributes pair up by position.
    return declare(name, mixedDescriptors(), kMixedLength, {{1}, {-2, 5}, {6}},
                   {store::KeyAttribute::kNoCase, store::KeyAttribute::kDuplicates,
                    store::KeyAttribute::kOptional | store::KeyAttribute::kDuplicates});
  }
  TestTable& openMixed(const std::string& name = "MIXED") {
    TestTable& t = declareMixed(name);
    createAndOpen(t);
    return t;
  }

  void add(TestTable& t, const MixedRow& row) {
    fillMixed(t, row);
    store::Add(t.table);
    // A failed ASSERT leaves this helper but not the calling test, which goes on with its next
    // statement.
    ASSERT_EQ(lastError(), 0) << "Add " << row.name;
  }

  void close(TestTable& t) {
    store::Close(t.table);
    ASSERT_EQ(lastError(), 0);
  }

  std::string path(const std::string& name) const { return (folder_ / name).string(); }

  // The order of these members counts: folder_ is read from temp_ and inFolder_ from folder_.
  // Destruction runs the other way, so inFolder_ goes before temp_.
  vellico::testing::TempFolder temp_{"vstore"};
  std::filesystem::path folder_ = temp_.path();

 private:
  vellico::testing::CurrentFolder inFolder_{folder_};
  std::vector<std::unique_ptr<TestTable>> tables_;
};

// Changes a data file through the store's lower layer, as a fault would.
class FileDamage {
 public:
  // The whole lifetime of the object is one write operation, which the destructor ends before
  // closing the file. Keep it in its own block and run commands after that block. The checks are
  // EXPECT because ASSERT cannot be used in a constructor or destructor.
  explicit FileDamage(const std::string& path) {
    EXPECT_EQ(file_.open(path, 0x42), 0);
    file_.beginWriting();
    EXPECT_TRUE(file_.checkHeader());
  }
  ~FileDamage() {
    EXPECT_EQ(file_.endOperation(), 0);
    file_.close();
  }
  FileDamage(const FileDamage&) = delete;
  FileDamage& operator=(const FileDamage&) = delete;

  std::uint32_t tableNumber(const std::string& table) {
    store::RecordNode* name = tree_.find(store::nameRecordKey(table));
    EXPECT_NE(name, nullptr);
    // A missing name has already failed the test above; the 0 just avoids reading through a null
    // pointer.
    return name == nullptr ? 0 : store::readNumber(name->data());
  }
  // The first record whose key starts with `prefix` (or is `prefix`).
  store::RecordNode* firstWithPrefix(const store::KeyBytes& prefix) {
    store::RecordNode* r = tree_.find(prefix);
    // Without an exact match, a probe record with the bare prefix as its key leads to the next
    // record in key order. The following check turns that into null if its key does not start with
    // the prefix.
    if (r == nullptr) r = tree_.findAfter(*store::RecordNode::make(prefix, {}));
    if (r != nullptr && !store::hasPrefix(r->key(), prefix)) return nullptr;
    return r;
  }
  void remove(store::RecordNode* record) {
    ASSERT_NE(record, nullptr);
    tree_.remove(record);
  }
  void insert(store::KeyBytes key, std::vector<std::uint8_t> data) {
    tree_.insert(store::RecordNode::make(key, data));
  }
  // Overwrites the stored count and leaves the records alone, so the two can be made to disagree.
  void setCount(std::uint32_t table, std::uint8_t kind, store::CountRecord value) {
    store::Cursor cursor;
    cursor.init(file_);
    store::positionAtCount(cursor, table, kind);
    ASSERT_TRUE(store::writeCount(cursor, file_, value));
  }

 private:
  store::StoreFile file_;
  // Bound to file_, so it has to be declared after it.
  store::BTree tree_{file_};
};

}  // namespace vellico::tools::vstore::testing
