// A private data folder with the repository open on it (created there), the
// tables forgotten afterwards and the store's whole-file check run on every
// data file left behind; and the snapshot written out as lines to compare.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QString>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/table_declarations.h"
#include "repository/bookmark_repository.h"
#include "repository/whole_table.h"
#include "runtime/error_state.h"
#include "store/declarations/table_state.h"
#include "store/operations.h"
#include "store/transaction_frame.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/vstore/vstore_check_fixture.h"

// Gives a repository test its own folder and keeps table state from passing to the next test. The
// table declarations are shared by the whole process, so closing the repository also discards
// their states. SetUp opens the repository, a test works through folderAt(), add() and snapshot(),
// and TearDown rolls back, closes and then checks the files, in that order. A process-wide
// environment points XDG_STATE_HOME at a temporary folder before the tests start.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace vellico::repository::testing {

inline void forgetTable(store::TableDeclaration& table) {
  if (store::tableStateOf(table) == nullptr) return;
  // An open table has to be closed while its state still exists, so the discard comes last. A
  // table without any state was left at the first line, which makes a second call harmless.
  if (store::tableStateOf(table)->has(store::StateFlag::kIsOpen)) store::Close(table);
  store::discardTableState(table);
}

inline void forgetTables() {
  forgetTable(data::folderTable);
  forgetTable(data::bookmarkTable);
  forgetTable(wholeTable);
}

// A transaction control file of the test process's own, so that parallel
// test processes do not meet in the user's one.
class StateFolderEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // The folder is made here rather than with the object, which is constructed during static
    // initialization.
    folder_.emplace("repository-state");
    ::setenv("XDG_STATE_HOME", folder_->path().c_str(), 1);
  }
  void TearDown() override { folder_.reset(); }

 private:
  std::optional<vellico::testing::TempFolder> folder_;
};

// Being an inline variable, this registers one environment per program however many sources
// include the header. GoogleTest takes ownership of the pointer.
inline ::testing::Environment* const stateFolderEnvironment =
    ::testing::AddGlobalTestEnvironment(new StateFolderEnvironment);

// The snapshot as one line per folder ("folder A / B") and bookmark
// ("A / B: title <address>"), in the snapshot's order.
inline std::vector<QString> linesOf(const Snapshot& snapshot) {
  std::vector<QString> lines;
  for (const Folder& folder : snapshot.folders)
    lines.push_back(QStringLiteral("folder ") +
                    snapshot.path(folder.id).join(QStringLiteral(" / ")));
  for (const Bookmark& bookmark : snapshot.bookmarks) {
    const QString path = bookmark.folder == kNoFolder
                             ? QStringLiteral("Unfiled")
                             : snapshot.path(bookmark.folder).join(QStringLiteral(" / "));
    lines.push_back(path + QStringLiteral(": ") + bookmark.title + QStringLiteral(" <") +
                    bookmark.address + QStringLiteral(">"));
  }
  return lines;
}

class RepositoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime::errorState().clear();
    open(OpenMode::kReadWriteCreate);
  }

  void TearDown() override {
    // A test that an ASSERT stopped midway can leave its transaction active; it is rolled back
    // before the tables are closed.
    if (store::transactionActive()) store::rollbackTransaction();
    close();
    tools::vstore::testing::expectSoundDataFiles(folder_);
  }

  void open(OpenMode mode) {
    // Closing first lets a test call open() again, for example in another mode. If opening then
    // fails, repository_ stays null, and the ASSERT returns from this method without stopping the
    // caller.
    close();
    auto opened = BookmarkRepository::open(QString::fromStdString(folder_.string()), mode);
    ASSERT_TRUE(opened.ok()) << opened.result.message.toStdString();
    repository_ = std::move(*opened.value);
  }
  void close() {
    repository_.reset();
    forgetTables();
  }

  Snapshot snapshot() {
    Outcome<Snapshot> loaded = repository_->load();
    EXPECT_TRUE(loaded.ok()) << loaded.result.message.toStdString();
    return loaded.ok() ? *loaded.value : Snapshot{};
  }
  std::vector<QString> lines() { return linesOf(snapshot()); }

  FolderId folderAt(const QStringList& path) {
    // A failure is recorded with EXPECT because ASSERT cannot be used in a function that returns a
    // value; the caller goes on with kNoFolder.
    Outcome<FolderId> made = repository_->folderAtPath(path);
    EXPECT_TRUE(made.ok()) << made.result.message.toStdString();
    return made.value.value_or(kNoFolder);
  }
  BookmarkId add(FolderId folder, const QString& title, const QString& address,
                 const QString& notes = {}) {
    Bookmark bookmark;
    bookmark.folder = folder;
    bookmark.title = title;
    bookmark.address = address;
    bookmark.notes = notes;
    Outcome<BookmarkId> added = repository_->addBookmark(bookmark);
    EXPECT_TRUE(added.ok()) << added.result.message.toStdString();
    return added.value.value_or(kNoBookmark);
  }

  // The order of these members matters: folder_ is read from temp_, and inFolder_ from folder_.
  // Destruction runs the other way, so the repository goes first and the temporary folder last.
  vellico::testing::TempFolder temp_{"repository"};
  std::filesystem::path folder_ = temp_.path();
  vellico::testing::CurrentFolder inFolder_{folder_};
  std::unique_ptr<BookmarkRepository> repository_;
};

inline QString u8(const char* text) {
  return QString::fromUtf8(text);
}

}  // namespace vellico::repository::testing
