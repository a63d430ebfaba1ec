// A private current directory with the program's two tables open (created
// there), the tables forgotten afterwards and the store's whole-file check
// run on the data files left behind; and the tables' contents as the user
// sees them.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/exchange/bookmark_file.h"
#include "data/table_declarations.h"
#include "repository/bookmark_repository.h"
#include "repository/field_text.h"
#include "repository/whole_table.h"
#include "runtime/error_state.h"
#include "store/declarations/table_state.h"
#include "store/operations.h"
#include "store/transaction_frame.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/vstore/vstore_check_fixture.h"

// Readable failure messages for Qt's texts.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace vellico::app::testing {

inline QString fixturePath(const char* name) {
  return QStringLiteral(EXCHANGE_FIXTURES "/") + QLatin1String(name);
}

inline QByteArray fixture(const char* name) {
  QFile file(fixturePath(name));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
  return file.readAll();
}

// One bookmark as the tree and the forms show it.
struct Row {
  QString folder;
  QString title;
  QString address;
  QString notes;
  bool operator==(const Row&) const = default;
};

inline void PrintTo(const Row& row, std::ostream* out) {
  *out << "{" << row.folder.toStdString() << " | " << row.title.toStdString() << " | "
       << row.address.toStdString() << " | " << row.notes.toStdString() << "}";
}

// The names of the folders from the top down to `folder` of a read file,
// joined by " / "; empty for the top level.
inline QString folderPath(const BookmarkFile& file, int folder) {
  QStringList names;
  while (folder >= 0) {
    const repository::ImportFolder& f = file.batch.folders[static_cast<std::size_t>(folder)];
    names.prepend(f.name);
    folder = f.parent;
  }
  return names.join(QLatin1String(" / "));
}

// One bookmark of a read file, with the path of its folder.
struct ReadRow {
  QString path;
  QString title;
  QString address;
  QString notes;
  QStringList tags;
  bool operator==(const ReadRow&) const = default;
};

inline void PrintTo(const ReadRow& row, std::ostream* out) {
  *out << "{" << row.path.toStdString() << " | " << row.title.toStdString() << " | "
       << row.address.toStdString() << " | " << row.notes.toStdString() << " | "
       << row.tags.join(',').toStdString() << "}";
}

inline std::vector<ReadRow> readRows(const BookmarkFile& file) {
  std::vector<ReadRow> rows;
  for (const repository::ImportBookmark& b : file.batch.bookmarks) {
    rows.push_back({folderPath(file, b.folder), b.title, b.address, b.notes, b.tags});
  }
  return rows;
}

// Every folder's path, in the order of the file.
inline QStringList folderPaths(const BookmarkFile& file) {
  QStringList paths;
  for (std::size_t i = 0; i < file.batch.folders.size(); ++i) {
    paths << folderPath(file, static_cast<int>(i));
  }
  return paths;
}

// A file of top-level folders only, as given: each row's bookmark in the
// folder of that name ("": none); `emptyFolders` made as well, first.
inline BookmarkFile flatFile(const std::vector<ReadRow>& rows,
                             const QStringList& emptyFolders = {}) {
  BookmarkFile file;
  std::map<QString, int> made;
  const auto folderOf = [&](const QString& name) {
    if (name.isEmpty()) return -1;
    if (const auto known = made.find(name); known != made.end()) return known->second;
    repository::ImportFolder folder;
    folder.name = name;
    return made[name] = file.batch.addFolder(folder);
  };
  for (const QString& name : emptyFolders) folderOf(name);
  for (const ReadRow& row : rows) {
    repository::ImportBookmark bookmark;
    bookmark.folder = folderOf(row.path);
    bookmark.title = row.title;
    bookmark.address = row.address;
    bookmark.notes = row.notes;
    bookmark.tags = row.tags;
    file.batch.addBookmark(bookmark);
  }
  return file;
}

inline void forgetTable(store::TableDeclaration& table) {
  if (store::tableStateOf(table) == nullptr) return;
  if (store::tableStateOf(table)->has(store::StateFlag::kIsOpen)) store::Close(table);
  store::discardTableState(table);
}

// A transaction control file of the test process's own: parallel test
// processes would otherwise meet in the user's one and refuse each other's
// two-table commits. One folder for the whole process, since the store takes
// the control file's name once.
class StateFolderEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    folder_.emplace("exchange-state");
    ::setenv("XDG_STATE_HOME", folder_->path().c_str(), 1);
  }
  void TearDown() override { folder_.reset(); }

 private:
  std::optional<vellico::testing::TempFolder> folder_;
};

inline ::testing::Environment* const stateFolderEnvironment =
    ::testing::AddGlobalTestEnvironment(new StateFolderEnvironment);

class ExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime::errorState().clear();
    openTables();
  }

  void TearDown() override {
    if (store::transactionActive()) store::rollbackTransaction();
    closeTables();
    tools::vstore::testing::expectSoundDataFiles(folder_);
  }

  // Both specified tables, created when missing, as the windows open them.
  void openTables() {
    for (store::TableDeclaration* table : {&data::folderTable, &data::bookmarkTable}) {
      store::Open(*table, data::kTableOpenMode);
      if (runtime::errorState().code() == 2) {
        store::Create(*table);
        store::Open(*table, data::kTableOpenMode);
      }
      ASSERT_EQ(runtime::errorState().code(), 0);
    }
  }

  void closeTables() {
    forgetTable(data::folderTable);
    forgetTable(data::bookmarkTable);
    forgetTable(repository::wholeTable);
  }

  // The folder names as FOLDER holds them, in key order, decoded.
  std::vector<QString> folders() {
    std::vector<QString> names;
    store::SetKey(data::folKeyFolder);
    for (;;) {
      store::Next(data::folderTable);
      if (runtime::errorState().code() != 0) break;
      names.push_back(platform::decodeFieldText(data::folFolder().text()));
    }
    EXPECT_EQ(runtime::errorState().code(), 33);
    return names;
  }

  // Every bookmark as the repository gives it, whole, in the tree's order:
  // folder as its path joined by " / " ("Unfiled" for none).
  std::vector<Row> rows() {
    auto opened = repository::BookmarkRepository::open({}, repository::OpenMode::kReadWriteCreate);
    EXPECT_TRUE(opened.ok()) << opened.result.message.toStdString();
    if (!opened.ok()) return {};
    const repository::Outcome<repository::Snapshot> loaded = (*opened.value)->load();
    EXPECT_TRUE(loaded.ok()) << loaded.result.message.toStdString();
    if (!loaded.ok()) return {};
    std::vector<Row> all;
    for (const repository::Bookmark& bookmark : loaded.value->bookmarks) {
      const QStringList path = loaded.value->path(bookmark.folder);
      all.push_back({path.isEmpty() ? QStringLiteral("Unfiled") : path.join(QStringLiteral(" / ")),
                     bookmark.title, bookmark.address, bookmark.notes});
    }
    return all;
  }

  // Every bookmark as the specified table holds it (cut to its fields), in
  // the order it was added, decoded.
  std::vector<Row> storedRows() {
    std::vector<Row> all;
    store::SetFile(data::bookmarkTable);
    for (;;) {
      store::Next(data::bookmarkTable);
      if (runtime::errorState().code() != 0) break;
      QString notes = platform::decodeFieldText(data::velNotes().text());
      notes.replace(QLatin1String("\r\n"), QLatin1String("\n"));
      all.push_back({platform::decodeFieldText(data::velFolder().text()),
                     platform::decodeFieldText(data::velTitle().text()),
                     platform::decodeAddress(data::velAddress().text()), notes});
    }
    EXPECT_EQ(runtime::errorState().code(), 33);
    return all;
  }

  // Adds a record as a window would.
  void addFolder(const QString& name) {
    data::folFolder() = platform::encodeFieldText(name, data::kFolFolder.width).bytes;
    store::Add(data::folderTable);
    ASSERT_EQ(runtime::errorState().code(), 0);
  }
  void addBookmark(const Row& row) {
    data::velFolder() = platform::encodeFieldText(row.folder, data::kVelFolder.width).bytes;
    data::velTitle() = platform::encodeFieldText(row.title, data::kVelTitle.width).bytes;
    data::velAddress() = platform::encodeAddress(row.address);
    QString notes = row.notes;
    notes.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    data::velNotes() = platform::encodeFieldText(notes, data::kVelNotes.width).bytes;
    store::Add(data::bookmarkTable);
    ASSERT_EQ(runtime::errorState().code(), 0);
  }

  QByteArray fileBytes(const char* name) const {
    QFile file(QString::fromStdString((folder_ / name).string()));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
  }

  vellico::testing::TempFolder temp_{"exchange"};
  std::filesystem::path folder_ = temp_.path();

 private:
  vellico::testing::CurrentFolder inFolder_{folder_};
};

inline QString u8(const char* text) {
  return QString::fromUtf8(text);
}

}  // namespace vellico::app::testing
