// Each test in a private current directory with its own XDG_CONFIG_HOME,
// XDG_STATE_HOME and XDG_RUNTIME_DIR, the program-wide variables fresh, the
// two tables seeded through the store, and afterwards the tables closed and
// every data file left behind checked by the store's whole-file check. A
// halt raises `ProgramEnded` instead of ending the test program.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QClipboard>
#include <QGuiApplication>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/windows/capture_window.h"
#include "app/windows/global_state.h"
#include "data/check_open.h"
#include "data/standard_warning.h"
#include "data/table_declarations.h"
#include "platform/desktop/profile.h"
#include "platform/desktop/sound.h"
#include "repository/bookmark_repository.h"
#include "repository/field_text.h"
#include "repository/whole_table.h"
#include "runtime/error_state.h"
#include "store/declarations/table_state.h"
#include "store/file/transaction.h"
#include "store/operations.h"
#include "store/transaction_frame.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/vstore/vstore_check_fixture.h"

namespace vellico::app::testing {

struct ProgramEnded {
  std::string text;
};

inline int lastError() {
  return runtime::errorState().code();
}

inline void forgetTable(store::TableDeclaration& table) {
  if (store::tableStateOf(table) == nullptr) return;
  if (store::tableStateOf(table)->has(store::StateFlag::kIsOpen)) store::Close(table);
  store::discardTableState(table);
}

struct Bookmark {
  std::string title;
  std::string folder;
  std::string address;
  std::string notes;
  bool operator==(const Bookmark&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Bookmark& b) {
  return out << "{" << b.title << "|" << b.folder << "|" << b.address << "|" << b.notes << "}";
}

inline int defaultSounds = 0;

class AppTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(folder_ / "state");
    std::filesystem::create_directory(folder_ / "config");
    ::setenv("XDG_STATE_HOME", (folder_ / "state").c_str(), 1);
    // The process takes its control file's name once; each test has its own.
    store::Transaction::process().setControlFileName(store::Transaction::defaultControlFileName());
    ::setenv("XDG_CONFIG_HOME", (folder_ / "config").c_str(), 1);
    // Where running copies meet: each test alone, as if no other copy ran.
    std::filesystem::create_directory(folder_ / "runtime");
    ::setenv("XDG_RUNTIME_DIR", (folder_ / "runtime").c_str(), 1);
    // The tests' addresses name no server: the capture window asks none
    // unless a test switches the fetch on.
    platform::desktopProfile().setValue("vellic", "fetchtitles", "0");
    runtime::errorState().clear();
    globals() = GlobalState{};
    data::folderRecord.fill(' ');
    data::bookmarkRecord.fill(' ');
    data::setHaltHook([](std::string_view text) { throw ProgramEnded{std::string(text)}; });
    defaultSounds = 0;
    previousSound_ = platform::testing::setDefaultSound([] { ++defaultSounds; });
    clearClipboard();
  }

  void TearDown() override {
    platform::testing::setDefaultSound(previousSound_);
    data::setHaltHook({});
    clearClipboard();
    if (store::transactionActive()) store::rollbackTransaction();
    repository_.reset();
    forgetTable(data::folderTable);
    forgetTable(data::bookmarkTable);
    forgetTable(repository::wholeTable);
    tools::vstore::testing::expectSoundDataFiles(folder_);
  }

  // Opens both tables as the main window does, counting the uses.
  void openTables() {
    data::checkOpen(data::folderTable, 1);
    ++globals().folderUsed;
    data::checkOpen(data::bookmarkTable, 1);
    ++globals().bookmarkUsed;
  }

  // The repository over the tables open here, as the main window opens it.
  repository::BookmarkRepository& repository() {
    if (!repository_) {
      auto opened =
          repository::BookmarkRepository::open({}, repository::OpenMode::kReadWriteCreate);
      EXPECT_TRUE(opened.ok()) << opened.result.message.toStdString();
      repository_ = std::move(*opened.value);
    }
    return *repository_;
  }
  void closeRepository() { repository_.reset(); }

  void closeTables() {
    if (--globals().folderUsed == 0) store::Close(data::folderTable);
    if (--globals().bookmarkUsed == 0) store::Close(data::bookmarkTable);
  }

  static void addFolder(std::string_view name) {
    data::folFolder() = name;
    store::Add(data::folderTable);
    ASSERT_EQ(lastError(), 0) << name;
  }

  static void addBookmark(const Bookmark& b) {
    data::velTitle() = b.title;
    data::velFolder() = b.folder;
    data::velAddress() = b.address;
    data::velNotes() = b.notes;
    store::Add(data::bookmarkTable);
    ASSERT_EQ(lastError(), 0) << b;
  }

  // The folder names in key order, read through the store.
  static std::vector<std::string> storedFolders() {
    std::vector<std::string> names;
    store::SetKey(data::folKeyFolder);
    for (store::Next(data::folderTable); lastError() == 0; store::Next(data::folderTable)) {
      names.emplace_back(data::folFolder().trimmed());
    }
    return names;
  }

  // Every bookmark in record order, blank folders included.
  static std::vector<Bookmark> storedBookmarks() {
    std::vector<Bookmark> rows;
    store::SetFile(data::bookmarkTable);
    for (store::Next(data::bookmarkTable); lastError() == 0; store::Next(data::bookmarkTable)) {
      rows.push_back(
          {std::string(data::velTitle().trimmed()), std::string(data::velFolder().trimmed()),
           std::string(data::velAddress().trimmed()), std::string(data::velNotes().trimmed())});
    }
    return rows;
  }

  // Makes the folder the table's current record, as the tree does before
  // it calls a form.
  static void readFolder(std::string_view name) {
    data::folFolder() = name;
    store::GetByKey(data::folderTable, data::folKeyFolder);
    ASSERT_EQ(lastError(), 0) << name;
  }

  static void readBookmark(std::string_view title, std::string_view folder) {
    data::velTitle() = title;
    data::velFolder() = folder;
    store::GetByKey(data::bookmarkTable, data::velKeyTitle);
    ASSERT_EQ(lastError(), 0) << title;
  }

  static void setClipboard(const std::string& text) {
    QGuiApplication::clipboard()->setText(QString::fromLatin1(text));
  }
  // What the user has on the clipboard, as field text; the program never
  // empties it, only the tests do between their cases.
  static std::string clipboardText() {
    return platform::encodeFieldText(QGuiApplication::clipboard()->text());
  }
  static void clearClipboard() { QGuiApplication::clipboard()->clear(); }

  vellico::testing::TempFolder temp_{"app-tree"};
  std::filesystem::path folder_ = temp_.path();

 private:
  vellico::testing::CurrentFolder inFolder_{folder_};
  std::unique_ptr<repository::BookmarkRepository> repository_;
  platform::testing::DefaultSound previousSound_ = nullptr;
};

}  // namespace vellico::app::testing
