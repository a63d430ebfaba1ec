// An export imported into empty data gives the same records again, for a
// large collection with every kind of character.
#include <gtest/gtest.h>

#include <QDir>
#include <algorithm>
#include <random>

#include "app/exchange/bookmark_export.h"
#include "app/exchange/bookmark_import.h"
#include "tests/app/exchange/exchange_fixture.h"

namespace vellico::app {
namespace {

using testing::Row;
using testing::u8;

// Pieces of text from many scripts and of every awkward kind.
const std::vector<QString>& pieces() {
  static const std::vector<QString> all = {
      "plain",
      " ",
      "&",
      "<b>",
      "\"",
      "'",
      "&amp;",
      "&#x41F;",
      "&#x0026;",
      "&#;",
      "%20",
      "\t",
      u8("é ü ß ÿ"),
      u8("€ ‘’ “” — Š ž Ÿ"),                       // what 1252 holds
      u8("\u0081\u008d\u008f\u0090\u009d\u007f"),  // the controls 1252 has bytes for
      u8("\u00a0nbsp\u00a0"),                      // no-break spaces
      u8("Привет мир"),
      u8("Ελληνικά"),
      u8("שלום"),
      u8("مرحبا"),
      u8("中文字"),
      u8("日本語のテキスト"),
      u8("한국어"),
      u8("हिन्दी"),
      u8("ไทย"),
      u8("e\u0301\u0323"),  // combining marks
      u8("😀"),
      u8("👍🏽"),
      u8("👩‍👩‍👧"),
      u8("🇩🇪"),
      u8("𝄞"),
      u8("\U0010FFFD"),
      u8("\u200b\u200e"),
      u8("\ufeff"),
      u8("\uffff"),
      u8("\x01\x07\x1f"),  // control characters
  };
  return all;
}

QString randomText(std::mt19937& random, int pieceCount) {
  std::uniform_int_distribution<std::size_t> pick(0, pieces().size() - 1);
  QString text;
  for (int i = 0; i < pieceCount; ++i) text += pieces()[pick(random)];
  return text;
}

// What a field shows once `text` is stored in it.
QString asStored(const QString& text, std::size_t width) {
  return platform::decodeFieldText(platform::encodeFieldText(text, width).bytes);
}

class RoundTripTest : public testing::ExchangeTest {};

TEST_F(RoundTripTest, AnExportImportedIntoEmptyDataGivesTheSameRecords) {
  constexpr int kFolders = 40;
  constexpr int kBookmarks = 3000;
  std::mt19937 random(13);
  std::vector<QString> folderNames;
  for (int f = 0; f < kFolders; ++f) {
    // A number first keeps the names apart whatever follows; one folder stays empty.
    folderNames.push_back(
        asStored(QStringLiteral("F%1 ").arg(f, 3, 10, QLatin1Char('0')) + randomText(random, 3),
                 data::kFolFolder.width));
  }
  std::uniform_int_distribution<int> folderOf(0, kFolders - 2);
  std::uniform_int_distribution<int> length(0, 6);
  std::vector<Row> original;
  for (int b = 0; b < kBookmarks; ++b) {
    QString notes;
    const int lines = length(random) / 2;
    for (int l = 0; l < lines; ++l) notes += randomText(random, length(random)) + "\n";
    if (!notes.isEmpty()) notes += "end";  // an import does not keep white space at the end
    const QString address = platform::decodeAddress(platform::encodeAddress(
        QStringLiteral("https://h%1.example/").arg(b) + randomText(random, length(random)) +
        "?q=" + randomText(random, 2) + "&r=1#" + randomText(random, 1)));
    original.push_back({folderNames[static_cast<std::size_t>(folderOf(random))],
                        asStored(randomText(random, length(random)), data::kVelTitle.width),
                        address, asStored(notes, data::kVelNotes.width)});
  }
  original.push_back({folderNames[0], "", "https://plain.example/", ""});
  original.push_back({folderNames[1], u8("😀"), "https://xn--e1afmkfd.xn--p1ai/%D0%BF", u8("x")});

  store::TableDeclaration* const tables[] = {&data::folderTable, &data::bookmarkTable};
  ASSERT_EQ(store::beginTransaction(2, tables), 0);
  for (const QString& name : folderNames) addFolder(name);
  for (const Row& row : original) addBookmark(row);
  ASSERT_EQ(store::commitTransaction(), 0);
  const std::vector<Row> stored = storedRows();
  const std::vector<QString> storedFolders = folders();
  ASSERT_EQ(stored.size(), original.size());
  for (std::size_t i = 0; i < original.size(); ++i) ASSERT_EQ(stored[i], original[i]) << i;

  const QString file = QDir::currentPath() + "/exported.html";
  const ExportOutcome exported = exportBookmarks(file);
  ASSERT_TRUE(exported.ok) << exported.error.toStdString();
  EXPECT_EQ(exported.counts.bookmarks, static_cast<int>(original.size()));
  EXPECT_EQ(exported.counts.folders, kFolders);

  closeTables();
  std::filesystem::create_directory(folder_ / "empty");
  std::filesystem::current_path(folder_ / "empty");
  openTables();
  const ImportOutcome imported = importBookmarkFile(file);
  ASSERT_TRUE(imported.ok) << imported.error.toStdString();
  EXPECT_EQ(imported.counts.added, static_cast<int>(original.size()));
  EXPECT_EQ(imported.counts.foldersAdded, kFolders);
  EXPECT_EQ(imported.counts.alreadyThere, 0);

  EXPECT_EQ(folders(), storedFolders);
  // The export lists each folder's bookmarks together, in the order they
  // were added.
  std::vector<Row> expected = stored;
  std::stable_sort(expected.begin(), expected.end(), [&](const Row& a, const Row& b) {
    const auto place = [&](const Row& row) {
      return std::find(storedFolders.begin(), storedFolders.end(), row.folder) -
             storedFolders.begin();
    };
    return place(a) < place(b);
  });
  const std::vector<Row> again = storedRows();
  ASSERT_EQ(again.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(again[i], expected[i]) << "bookmark " << i;
  }
  std::filesystem::current_path(folder_);
  tools::vstore::testing::expectSoundDataFiles(folder_ / "empty");
}

}  // namespace
}  // namespace vellico::app
