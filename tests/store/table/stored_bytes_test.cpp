// The exact bytes the store writes for a fixed sequence of operations on the
// program's tables. The write path (slot allocation, page images, run-length
// compression, key entries) is tuned for speed; none of that may change a
// byte of a data file, so the files are pinned here by a hash of every byte,
// the log area behind the data end included.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/table_declarations.h"
#include "store/transaction_frame.h"
#include "tests/store/table/file_bytes.h"
#include "tests/store/table/table_fixture.h"

namespace vellico::store::testing {
namespace {

using data::bookmarkTable;
using data::folderTable;

class StoredBytes : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    for (TableDeclaration* t : {&folderTable, &bookmarkTable}) {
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

  static std::string folderOf(int i) { return numbered("Folder ", (i * 7919) % 37); }

  // Notes of varying length give pages of many size classes, so slots are
  // pushed, pulled and compacted across several blocks.
  static void fillBookmark(int i) {
    data::bookmarkRecord.fill(' ');
    data::velTitle() = numbered(i % 3 == 0 ? "Linux notes " : "Garden diary ", i);
    data::velFolder() = folderOf(i);
    data::velAddress() = numbered("https://www.example.org/articles/page-", i * 31 % 1000);
    std::string notes;
    for (int w = 0; w < (i * 13) % 60; ++w) notes += numbered("word", (i + w) % 97) + " ";
    data::velNotes() = notes;
  }

  // One transaction per table, so each commit is a plain one (a multi-file
  // commit writes a marker holding the time of day).
  void addBookmarks(int from, int to) {
    TableDeclaration* tables[] = {&bookmarkTable};
    ASSERT_EQ(beginTransaction(2, tables), 0);
    for (int i = from; i < to; ++i) {
      fillBookmark(i);
      Add(bookmarkTable);
      ASSERT_EQ(lastError(), 0) << "bookmark " << i;
      numbers_.push_back(Pointer(bookmarkTable));
    }
    ASSERT_EQ(commitTransaction(), 0);
  }

  std::vector<std::int32_t> numbers_;  // record numbers in the order added
};

TEST_F(StoredBytes, AFixedSequenceOfOperationsWritesTheSameFiles) {
  {
    TableDeclaration* tables[] = {&folderTable};
    ASSERT_EQ(beginTransaction(2, tables), 0);
    for (int f = 0; f < 37; ++f) {
      data::folFolder() = numbered("Folder ", f);
      Add(folderTable);
      ASSERT_EQ(lastError(), 0);
    }
    ASSERT_EQ(commitTransaction(), 0);
  }
  addBookmarks(0, 700);
  // Single commits into a file that has data: pages inside the old data go
  // through the log.
  for (int i = 700; i < 720; ++i) {
    fillBookmark(i);
    Add(bookmarkTable);
    ASSERT_EQ(lastError(), 0);
    numbers_.push_back(Pointer(bookmarkTable));
  }
  // Grow and shrink records in place, and delete some: pages change class
  // and slots are freed.
  for (int i = 1; i <= 60; i += 7) {
    GetByPointer(bookmarkTable, numbers_[static_cast<std::size_t>(i)]);
    ASSERT_EQ(lastError(), 0);
    data::velNotes() = i % 2 == 0 ? std::string(300, 'x') : std::string();
    Put(bookmarkTable);
    ASSERT_EQ(lastError(), 0);
  }
  for (int i = 100; i < 400; i += 9) {
    GetByPointer(bookmarkTable, numbers_[static_cast<std::size_t>(i)]);
    ASSERT_EQ(lastError(), 0);
    Delete(bookmarkTable);
    ASSERT_EQ(lastError(), 0);
  }
  addBookmarks(720, 1100);
  Close(bookmarkTable);
  Close(folderTable);

  const std::vector<char> bookmarks = fileBytes(path("VELLIC.VDB"));
  const std::vector<char> folders = fileBytes(path("FOLDER.VDB"));
  EXPECT_EQ(bookmarks.size(), 452352u);
  EXPECT_EQ(folders.size(), 1536u);
  EXPECT_EQ(fnv1a(bookmarks), 9513879749613590474u);
  EXPECT_EQ(fnv1a(folders), 18031097719441206237u);
}

}  // namespace
}  // namespace vellico::store::testing
