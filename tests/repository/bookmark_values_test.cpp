/*
 * Checks the repository's plain values by building them in memory and reading back what they work
 * out: the places a batch hands out, the path of a folder in a snapshot and the name a folder is
 * shown by. Three small helpers fill just the fields the tests set and leave the others at their
 * defaults. No store is opened and nothing is shared, so the order of the tests does not matter.
 */
#include "repository/bookmark_values.h"

#include <gtest/gtest.h>

namespace vellico::repository {
namespace {

ImportFolder importFolder(int parent, const QString& name) {
  ImportFolder folder;
  folder.parent = parent;
  folder.name = name;
  return folder;
}

ImportBookmark importBookmark(int folder, const QString& title) {
  ImportBookmark bookmark;
  bookmark.folder = folder;
  bookmark.title = title;
  return bookmark;
}

Folder folder(FolderId id, FolderId parent, const QString& name) {
  Folder f;
  f.id = id;
  f.parent = parent;
  f.name = name;
  return f;
}

TEST(ImportBatch, GivesFoldersAndBookmarksOnePlaceOrderPerParent) {
  ImportBatch batch;
  batch.addBookmark(importBookmark(-1, "top bookmark"));
  const int travel = batch.addFolder(importFolder(-1, "Travel"));
  batch.addBookmark(importBookmark(travel, "first in Travel"));
  const int europe = batch.addFolder(importFolder(travel, "Europe"));
  batch.addBookmark(importBookmark(travel, "after Europe"));
  batch.addBookmark(importBookmark(europe, "in Europe"));
  batch.addFolder(importFolder(-1, "Second top"));

  // One count per parent covers both kinds: at the top the bookmark takes 0, Travel 1 and Second
  // top 2, while inside Travel the count starts again at 0.
  EXPECT_EQ(batch.bookmarks[0].place, 0);
  EXPECT_EQ(batch.folders[0].place, 1);
  EXPECT_EQ(batch.folders[2].place, 2);
  EXPECT_EQ(batch.bookmarks[1].place, 0);
  EXPECT_EQ(batch.folders[1].place, 1);
  EXPECT_EQ(batch.bookmarks[2].place, 2);
  EXPECT_EQ(batch.bookmarks[3].place, 0);
}

TEST(Snapshot, GivesAFoldersPathOutermostFirst) {
  Snapshot snapshot;
  snapshot.folders = {folder(7, kNoFolder, "Travel"), folder(9, 7, "Europe"),
                      folder(3, 9, "Paris")};
  EXPECT_EQ(snapshot.path(3), (QStringList{"Travel", "Europe", "Paris"}));
  EXPECT_TRUE(snapshot.path(kNoFolder).isEmpty());
  EXPECT_TRUE(snapshot.path(42).isEmpty());
}

TEST(Snapshot, EndsAPathThatLoopsInBadData) {
  Snapshot snapshot;
  snapshot.folders = {folder(1, 2, "A"), folder(2, 1, "B")};
  // Folders 1 and 2 are each other's parent, so the climb meets no top and has to end by its depth
  // limit.
  EXPECT_LE(snapshot.path(1).size(), Snapshot::kDeepest + 1);
}

TEST(Folder, ShowsAFolderNamedUnfiledApartFromTheBookmarksWithoutFolder) {
  EXPECT_EQ(folder(1, kNoFolder, "unfiled").shownName(), "Unfiled (folder)");
  EXPECT_EQ(folder(1, kNoFolder, "Unfiled stuff").shownName(), "Unfiled stuff");
}

}  // namespace
}  // namespace vellico::repository
