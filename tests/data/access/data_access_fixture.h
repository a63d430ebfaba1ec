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
#include "store/declarations/table_state.h"
#include "store/file/transaction.h"
#include "store/operations.h"
#include "store/transaction_frame.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/vstore/vstore_check_fixture.h"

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
  }

  bool fileExists(const std::string& name) const { return std::filesystem::exists(folder_ / name); }

  vellico::testing::TempFolder temp_{"data-access"};
  std::filesystem::path folder_ = temp_.path();

 private:
  vellico::testing::CurrentFolder inFolder_{folder_};
};

}  // namespace vellico::data::testing
