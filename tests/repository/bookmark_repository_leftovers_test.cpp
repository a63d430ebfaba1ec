// Items of WHOLE left behind by a program that does not know the table:
// removed by the repository's writes, a few at a time, never by a read, and
// never an item whose record is still there.
#include <gtest/gtest.h>

#include "repository/bookmark_repository.h"
#include "repository/whole_items.h"
#include "tests/repository/repository_fixture.h"

namespace vellico::repository::testing {
namespace {

using Lines = std::vector<QString>;

std::size_t folderItems() {
  WholeItems items;
  EXPECT_EQ(readAllWholeItems(items, true), 0);
  return items.folders.size();
}

// What a copy that does not know WHOLE does to a folder.
void deleteFolderRecord(FolderId id) {
  store::GetByPointer(data::folderTable, static_cast<std::int32_t>(id));
  store::Delete(data::folderTable);
  ASSERT_EQ(runtime::errorState().code(), 0);
}
void renameFolderRecord(FolderId id, const char* name) {
  store::GetByPointer(data::folderTable, static_cast<std::int32_t>(id));
  data::folFolder() = name;
  store::Put(data::folderTable);
  ASSERT_EQ(runtime::errorState().code(), 0);
}

TEST_F(RepositoryTest, AGoneFoldersItemIsRemovedByTheNextFolderWriteAndNoOtherIs) {
  const FolderId europe = folderAt({"Travel", u8("Европа")});
  const FolderId asia = folderAt({"Travel", u8("Азия")});
  const FolderId work = folderAt({"Work"});
  add(asia, "Tokyo", "https://tokyo.example/");
  deleteFolderRecord(work);
  renameFolderRecord(europe, "Europe");  // stale now: its record no longer matches
  ASSERT_EQ(folderItems(), 4u);

  // Reading removes nothing, read-write or read-only.
  const Lines before = lines();
  EXPECT_EQ(folderItems(), 4u);
  open(OpenMode::kReadOnly);
  EXPECT_EQ(lines(), before);
  open(OpenMode::kReadWriteCreate);
  EXPECT_EQ(folderItems(), 4u);

  // A write that reads the folders removes the gone one's item only: the
  // stale item still nests "Europe", the matching one keeps its whole name.
  folderAt({"Home"});
  EXPECT_EQ(folderItems(), 4u);  // Work's went, Home's came
  EXPECT_EQ(lines(), (Lines{"folder Travel", "folder Travel / Europe", u8("folder Travel / Азия"),
                            "folder Home", u8("Travel / Азия: Tokyo <https://tokyo.example/>")}));
}

TEST_F(RepositoryTest, LeftoverItemsGoAFewPerWriteAndStayWhenTheWriteFails) {
  std::vector<FolderId> gone;
  for (int n = 0; n < 100; ++n) gone.push_back(folderAt({QStringLiteral("Gone %1").arg(n)}));
  folderAt({"Kept"});
  for (const FolderId id : gone) deleteFolderRecord(id);
  ASSERT_EQ(folderItems(), 101u);

  // A write that fails undoes its removals with the rest.
  Folder taken;
  taken.name = "kept";
  EXPECT_EQ(repository_->addFolder(taken).result.kind, FailureKind::kDuplicate);
  EXPECT_EQ(folderItems(), 101u);

  ASSERT_TRUE(repository_->renameFolder(snapshot().folders.at(0).id, "Still kept").ok());
  EXPECT_EQ(folderItems(), 101u - 64u);
  ASSERT_TRUE(repository_->renameFolder(snapshot().folders.at(0).id, "Kept").ok());
  EXPECT_EQ(folderItems(), 1u);
  EXPECT_EQ(lines(), (Lines{"folder Kept"}));
}

}  // namespace
}  // namespace vellico::repository::testing
