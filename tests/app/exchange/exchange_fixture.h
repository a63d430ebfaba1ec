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
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/exchange/exchange_tables.h"
#include "data/table_declarations.h"
#include "repository/field_text.h"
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
    tables_.reset();
    forgetTable(data::folderTable);
    forgetTable(data::bookmarkTable);
    tools::vstore::testing::expectSoundDataFiles(folder_);
  }

  void openTables() {
    tables_ = std::make_unique<ExchangeTables>(true);
    ASSERT_TRUE(tables_->ok()) << tables_->error().toStdString();
  }

  void closeTables() {
    tables_.reset();
    forgetTable(data::folderTable);
    forgetTable(data::bookmarkTable);
  }

  // The folder names in key order, decoded.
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

  // Every bookmark in the order it was added, decoded.
  std::vector<Row> rows() {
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
  std::unique_ptr<ExchangeTables> tables_;
};

inline QString u8(const char* text) {
  return QString::fromUtf8(text);
}

}  // namespace vellico::app::testing
