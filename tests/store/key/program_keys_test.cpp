// The keys of the program's own tables, FOLDER and VELLIC.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/table_declarations.h"
#include "tests/store/table/table_fixture.h"

namespace vellico::store::testing {
namespace {

using data::bookmarkTable;
using data::folderTable;

class ProgramKeys : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    for (TableDeclaration* table : {&folderTable, &bookmarkTable}) {
      Create(*table);
      ASSERT_EQ(lastError(), 0);
      Open(*table, data::kTableOpenMode);
      ASSERT_EQ(lastError(), 0);
    }
  }
  void TearDown() override {
    // The declarations are the program's: leave them as the next test expects.
    for (TableDeclaration* table : {&folderTable, &bookmarkTable}) {
      if (tableStateOf(*table) == nullptr) continue;
      if (tableStateOf(*table)->has(StateFlag::kIsOpen)) Close(*table);
      discardTableState(*table);
    }
    TableTest::TearDown();
  }

  static std::int32_t addFolder(const std::string& name) {
    data::folFolder() = name;
    Add(folderTable);
    return lastError();
  }
  static std::int32_t addBookmark(const std::string& title, const std::string& folder) {
    data::velTitle() = title;
    data::velFolder() = folder;
    data::velAddress() = "http://example.org/" + title;
    data::velNotes() = "";
    Add(bookmarkTable);
    return lastError();
  }
  static std::vector<std::string> folders() {
    std::vector<std::string> names;
    SetKey(data::folKeyFolder);
    for (Next(folderTable); lastError() == 0; Next(folderTable)) {
      names.emplace_back(data::folFolder().trimmed());
    }
    EXPECT_EQ(lastError(), 33);
    return names;
  }
  // The titles of one folder's bookmarks, read as the tree reads them: from
  // the folder's name on, while the folder stays the same.
  static std::vector<std::string> bookmarksOf(const std::string& folder) {
    std::vector<std::string> titles;
    data::velFolder() = folder;
    SetKeyAtValue(data::velKeyFolder, data::velKeyFolder);
    for (Next(bookmarkTable); lastError() == 0; Next(bookmarkTable)) {
      if (data::velFolder().trimmed() != folder) break;
      titles.emplace_back(data::velTitle().trimmed());
    }
    return titles;
  }
};

TEST_F(ProgramKeys, FolderNamesAreUniqueWithoutRegardToCase) {
  ASSERT_EQ(addFolder("Work"), 0);
  for (const char* name : {"WORK", "work", "wOrK"}) {
    EXPECT_EQ(addFolder(name), 40) << name;
  }
  ASSERT_EQ(addFolder("[Inbox]"), 0);
  ASSERT_EQ(addFolder("home"), 0);
  EXPECT_EQ(Records(folderTable), 3);
  // "[" sorts before every letter once letters are folded to lower case.
  EXPECT_EQ(folders(), (std::vector<std::string>{"[Inbox]", "home", "Work"}));
}

TEST_F(ProgramKeys, BlankFolderNamesAreStoredAnyNumberOfTimesButNeverReadThroughTheKey) {
  for (int i = 0; i < 3; ++i) ASSERT_EQ(addFolder(""), 0);
  ASSERT_EQ(addFolder("News"), 0);
  EXPECT_EQ(Records(folderTable), 4);
  EXPECT_EQ(KeyRecords(data::folKeyFolder), 1);
  EXPECT_EQ(folders(), (std::vector<std::string>{"News"}));
}

TEST_F(ProgramKeys, BookmarksWithEqualTitlesInOneFolderAreBothStored) {
  ASSERT_EQ(addBookmark("Docs", "Work"), 0);
  ASSERT_EQ(addBookmark("docs", "Work"), 0);
  ASSERT_EQ(addBookmark("Docs", "Work"), 0);
  ASSERT_EQ(addBookmark("Mail", "Home"), 0);
  EXPECT_EQ(Records(bookmarkTable), 4);
  EXPECT_EQ(KeyRecords(data::velKeyTitle), 4);
  // Equal values of a key with duplicates keep the order they were added in.
  EXPECT_EQ(bookmarksOf("Work"), (std::vector<std::string>{"Docs", "docs", "Docs"}));
  EXPECT_EQ(bookmarksOf("Home"), (std::vector<std::string>{"Mail"}));
}

TEST_F(ProgramKeys, ABookmarkWithoutFolderIsStoredButNotInTheFolderKey) {
  ASSERT_EQ(addBookmark("Loose", ""), 0);
  ASSERT_EQ(addBookmark("Filed", "Work"), 0);
  EXPECT_EQ(Records(bookmarkTable), 2);
  EXPECT_EQ(KeyRecords(data::velKeyTitle), 2);
  EXPECT_EQ(KeyRecords(data::velKeyFolder), 1);
  std::vector<std::string> titles;
  SetKey(data::velKeyFolder);
  for (Next(bookmarkTable); lastError() == 0; Next(bookmarkTable)) {
    titles.emplace_back(data::velTitle().trimmed());
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"Filed"}));
  // Blank titles are in the title key all the same.
  ASSERT_EQ(addBookmark("", "Work"), 0);
  EXPECT_EQ(KeyRecords(data::velKeyTitle), 3);
}

}  // namespace
}  // namespace vellico::store::testing
