// A private current directory and state directory for each test, the
// program's two tables closed and forgotten afterwards, and the store's
// whole-file check of every data file left behind. A halt raises
// `Halted` instead of ending the test program.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "data/standard_warning.h"
#include "data/table_declarations.h"
#include "runtime/error_state.h"
#include "store/file/transaction.h"
#include "store/operations.h"
#include "store/table_state.h"
#include "store/transaction_frame.h"
#include "tests/vstore/vstore_check_fixture.h"

namespace vellico::data::testing {

struct Halted {
  std::string text;
};

// Closes `table` if open and drops the store's state of it.
inline void forgetTable(store::TableDeclaration& table) {
  if (store::tableStateOf(table) == nullptr) return;
  if (store::tableStateOf(table)->has(store::StateFlag::kIsOpen)) store::Close(table);
  store::discardTableState(table);
}

class DataAccessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "data-access-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
    std::filesystem::create_directory(folder_ / "state");
    ::setenv("XDG_STATE_HOME", (folder_ / "state").c_str(), 1);
    // The process takes its control file's name once; each test has its own.
    store::Transaction::process().setControlFileName(store::Transaction::defaultControlFileName());
    runtime::errorState().clear();
    setHaltHook([](std::string_view text) { throw Halted{std::string(text)}; });
  }

  void TearDown() override {
    setHaltHook({});
    if (store::transactionActive()) store::rollbackTransaction();
    forgetTable(folderTable);
    forgetTable(bookmarkTable);
    tools::vstore::testing::expectSoundDataFiles(folder_);
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  bool fileExists(const std::string& name) const { return std::filesystem::exists(folder_ / name); }

  std::filesystem::path folder_;

 private:
  std::filesystem::path previous_;
};

}  // namespace vellico::data::testing
