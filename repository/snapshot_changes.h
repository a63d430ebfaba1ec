// What changed in the data folder between two stamps, so that a window that
// holds a snapshot can bring it up to date without reading everything again.
//
// BookmarkRepository::changesSince(stamp) gives it. When the repository
// cannot tell what changed (a program that does not know the change log
// wrote, the log no longer reaches back that far, or too much changed),
// `everything` is true and the holder loads a whole snapshot instead.
#pragma once

#include <vector>

#include "repository/bookmark_values.h"

namespace vellico::repository {

// Applying them: drop the deleted ones, then put each listed folder and
// bookmark (new or changed) under its parent at its `place`, in the order
// listed: folders outer ones first, then by parent and place; bookmarks by
// folder and place. What is not listed keeps its order among its siblings
// (its place number may shift as listed ones come and go). The result is
// what load() would give now.
//
// A place of kKeptPlace (-1) means it cannot be told cheaply (a top-level
// folder or an Unfiled bookmark while Unfiled holds bookmarks the log does
// not place), but the item kept its parent and place since the stamp (a
// rename, an edit): it stays where the holder has it, among the ones not
// listed, and is not taken out.
struct SnapshotChanges {
  static constexpr int kKeptPlace = -1;
  // True: reload everything; the lists below are then empty.
  bool everything = false;
  // Folders added or changed (name, parent, place), with whole values.
  std::vector<Folder> folders;
  std::vector<FolderId> deletedFolders;
  // Bookmarks added or changed, with whole values as load() gives them
  // (place included).
  std::vector<Bookmark> bookmarks;
  std::vector<BookmarkId> deletedBookmarks;
  // The stamp the snapshot has once these are applied (with `everything`,
  // take the stamp of the snapshot loaded instead).
  ChangeStamp stamp;

  bool none() const {
    return !everything && folders.empty() && deletedFolders.empty() && bookmarks.empty() &&
           deletedBookmarks.empty();
  }
};

}  // namespace vellico::repository
