// A private current directory for table tests, declarations served by the
// store, and a whole-file check of every data file a test leaves behind.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "runtime/error_state.h"
#include "store/declarations/table_state.h"
#include "store/operations.h"
#include "store/store_entry.h"
#include "tests/store/entry/descriptor_builder.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/vstore/vstore_check_fixture.h"

namespace vellico::store::testing {

// Reading the code does not clear it, so callers may test it and then print it.
inline int lastError() {
  return runtime::errorState().code();
}

// `prefix` followed by `n` in decimal.
inline std::string numbered(std::string_view prefix, long n) {
  std::string text(prefix);
  text += std::to_string(n);
  return text;
}

// A table of three fields: NAME (text 10), CODE (signed 32) and NOTE (text 6).
struct PlainTable {
  // 10 + 4 + 6 bytes. fillPlain, plainName and plainCode use the same offsets as plain numbers, so
  // a change of layout must reach them too.
  static constexpr std::uint32_t kLength = 20;
  static std::vector<std::uint8_t> descriptors(const std::string& firstName = "NAME",
                                               bool extraField = false) {
    DescriptorBuilder b;
    b.text(0, firstName, 10).plain(10, "CODE", FieldType::kSigned32).text(14, "NOTE", 6);
    // EXTRA lies over NOTE at offset 14, so the record length stays 20.
    if (extraField) b.text(14, "EXTRA", 6);
    return b.done();
  }
};

class TableTest : public ::testing::Test {
 protected:
  // The error state outlives a single test, so an error left by an earlier one must not count
  // here.
  void SetUp() override { runtime::errorState().clear(); }

  void TearDown() override {
    for (auto& table : tables_) {
      if (tableStateOf(table->table) != nullptr) {
        // Closing comes before the state is discarded, and both before the check below, so the
        // files are examined with none of these tables open.
        if (tableStateOf(table->table)->has(StateFlag::kIsOpen)) Close(table->table);
        discardTableState(table->table);
      }
    }
    tools::vstore::testing::expectSoundDataFiles(folder_);
  }

  // A declaration served by the store, closed at the end of the test.
  TestTable& declare(const std::string& name, std::vector<std::uint8_t> descriptors,
                     std::uint32_t recordLength, std::vector<std::vector<std::int32_t>> keys = {},
                     std::vector<std::uint32_t> keyAttributes = {}) {
    // Held by pointer so that references returned earlier stay valid while the vector grows.
    tables_.push_back(std::make_unique<TestTable>(std::move(descriptors), recordLength,
                                                  std::move(keys), std::move(keyAttributes),
                                                  storeEntry, TableAttribute::kMayCreate));
    TestTable& t = *tables_.back();
    t.name = name;
    // The declaration points into t.name without owning the text, so t.name must be set first and
    // not change afterwards.
    t.table.name = {t.name.c_str(), static_cast<std::int32_t>(t.name.size())};
    return t;
  }

  TestTable& plainTable(const std::string& name = "PLAIN",
                        std::vector<std::vector<std::int32_t>> keys = {},
                        std::vector<std::uint32_t> keyAttributes = {}) {
    return declare(name, PlainTable::descriptors(), PlainTable::kLength, std::move(keys),
                   std::move(keyAttributes));
  }

  bool fileExists(const std::string& name) const { return std::filesystem::exists(folder_ / name); }
  std::string path(const std::string& name) const { return (folder_ / name).string(); }

  // Order matters: folder_ is built from temp_, and inFolder_ from folder_; destruction runs the
  // other way, so the declarations go first and the temporary folder last.
  vellico::testing::TempFolder temp_{"tables"};
  std::filesystem::path folder_ = temp_.path();

 private:
  vellico::testing::CurrentFolder inFolder_{folder_};
  std::vector<std::unique_ptr<TestTable>> tables_;
};

// Writes NAME, CODE and NOTE into a PlainTable record buffer.
inline void fillPlain(TestTable& t, const std::string& name, std::int32_t code,
                      const std::string& note = "") {
  std::string padded = name;
  // Pads with blanks to the field's 10 characters and cuts longer names, so nothing runs into
  // CODE.
  padded.resize(10, ' ');
  std::copy(padded.begin(), padded.end(), t.record.begin());
  // Copied as bytes because offset 10 is not a multiple of 4, the usual alignment of a 32-bit
  // integer.
  std::memcpy(t.record.data() + 10, &code, 4);
  std::string n = note;
  n.resize(6, ' ');
  std::copy(n.begin(), n.end(), t.record.begin() + 14);
}

inline std::string plainName(const TestTable& t) {
  // The padding is taken off again, so a name written with blanks at its end comes back without
  // them.
  std::string name(t.record.begin(), t.record.begin() + 10);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

inline std::int32_t plainCode(const TestTable& t) {
  std::int32_t code;
  std::memcpy(&code, t.record.data() + 10, 4);
  return code;
}

}  // namespace vellico::store::testing
