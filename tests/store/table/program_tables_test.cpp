// The program's own tables, FOLDER and VELLIC, through the store's entry.
#include <gtest/gtest.h>

#include "data/table_declarations.h"
#include "tests/store/table/table_fixture.h"

namespace vellico::store::testing {
namespace {

using data::bookmarkTable;
using data::folderTable;

// Runs the declared folder and bookmark tables through creating, adding, keyed reading, changing
// and deleting. The tables and their record buffers are globals that outlast a test, so SetUp
// creates and opens both, and TearDown closes whichever is still open. The add helpers fill a
// buffer and return lastError(), and the tests then compare record counts with key counts and read
// back through the keys.
class ProgramTables : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    for (TableDeclaration* t : {&folderTable, &bookmarkTable}) {
      Open(*t, data::kTableOpenMode);
      ASSERT_EQ(lastError(), 2);  // no files yet: the program creates them
      Create(*t);
      ASSERT_EQ(lastError(), 0);
      Open(*t, data::kTableOpenMode);
      ASSERT_EQ(lastError(), 0);
    }
  }
  void TearDown() override {
    for (TableDeclaration* t : {&folderTable, &bookmarkTable}) {
      if (tableStateOf(*t) != nullptr && tableStateOf(*t)->has(StateFlag::kIsOpen)) Close(*t);
    }
    TableTest::TearDown();
  }

  int addFolder(const std::string& name) {
    data::folFolder() = name;
    Add(folderTable);
    return lastError();
  }
  int addBookmark(const std::string& title, const std::string& folder) {
    // Blanks the whole record first, so that fields not set here, such as the notes, do not carry
    // over from an earlier bookmark.
    data::bookmarkRecord.fill(' ');
    data::velTitle() = title;
    data::velFolder() = folder;
    data::velAddress() = "http://example.org/" + title;
    Add(bookmarkTable);
    return lastError();
  }
  // Folder names in FOL:KeyFolder order.
  std::string foldersByKey() {
    std::string names;
    SetKey(data::folKeyFolder);
    // Ends on a nonzero lastError(), with the record buffer changed.
    for (Next(folderTable); lastError() == 0; Next(folderTable)) {
      names += std::string(data::folFolder().trimmed()) + ";";
    }
    return names;
  }
};

TEST_F(ProgramTables, TheFilesAreNamedInTheCurrentDirectory) {
  EXPECT_EQ(Name(folderTable), path("FOLDER.VDB"));
  EXPECT_EQ(Name(bookmarkTable), path("VELLIC.VDB"));
  EXPECT_EQ(Send(folderTable, "PNM="), "UNNAMED");
}

TEST_F(ProgramTables, FolderNamesAreUniqueWithoutRegardToCase) {
  EXPECT_EQ(addFolder("Work"), 0);
  EXPECT_EQ(addFolder("WORK"), 40);
  EXPECT_EQ(addFolder("[misc]"), 0);
  EXPECT_EQ(addFolder("home"), 0);
  EXPECT_EQ(Records(folderTable), 3);
  // Folded to lower case, "[" sorts before every letter.
  EXPECT_EQ(foldersByKey(), "[misc];home;Work;");
}

TEST_F(ProgramTables, BlankFolderNamesAreStoredButNeverReadThroughTheKey) {
  // The key is unique, yet three blank names do not collide, because a blank name gets no entry.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(addFolder(""), 0);
  EXPECT_EQ(addFolder("Work"), 0);
  EXPECT_EQ(Records(folderTable), 4);
  EXPECT_EQ(KeyRecords(data::folKeyFolder), 1);
  EXPECT_EQ(foldersByKey(), "Work;");
}

TEST_F(ProgramTables, BookmarksWithOneTitleInOneFolderAreAllKept) {
  EXPECT_EQ(addBookmark("News", "Daily"), 0);
  EXPECT_EQ(addBookmark("news", "Daily"), 0);
  EXPECT_EQ(addBookmark("Other", ""), 0);
  EXPECT_EQ(Records(bookmarkTable), 3);
  EXPECT_EQ(KeyRecords(data::velKeyTitle), 3);
  EXPECT_EQ(KeyRecords(data::velKeyFolder), 2);  // the blank folder is left out

  data::bookmarkRecord.fill(' ');
  data::velFolder() = "daily";
  // Starts at the folder value in the buffer; "daily" finds "Daily". The loop does not compare
  // folders: it can run to the end of the key because the third bookmark has no entry there.
  SetKeyAtValue(data::velKeyFolder, data::velKeyFolder);
  std::string addresses;
  for (Next(bookmarkTable); lastError() == 0; Next(bookmarkTable)) {
    addresses += std::string(data::velAddress().trimmed()) + ";";
  }
  EXPECT_EQ(addresses, "http://example.org/News;http://example.org/news;");
}

TEST_F(ProgramTables, ABookmarkIsChangedAndDeletedThroughItsPosition) {
  ASSERT_EQ(addBookmark("Title", "Folder"), 0);
  // Taken before the Put, so the position must still lead to the record after its contents change.
  const std::string position = Position(bookmarkTable);
  data::velNotes() = "some notes";
  Put(bookmarkTable);
  ASSERT_EQ(lastError(), 0);
  // Clearing the buffer proves that the notes checked below come from the file.
  data::bookmarkRecord.fill(' ');
  Reget(bookmarkTable, position);
  ASSERT_EQ(lastError(), 0);
  EXPECT_EQ(data::velNotes().trimmed(), "some notes");
  Delete(bookmarkTable);
  EXPECT_EQ(lastError(), 0);
  EXPECT_EQ(Records(bookmarkTable), 0);
  EXPECT_EQ(KeyRecords(data::velKeyTitle), 0);
}

}  // namespace
}  // namespace vellico::store::testing
