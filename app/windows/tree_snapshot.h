// What the tree shows, from the repository's snapshot of the data folder:
// the folders nested as they are, each with its child folders (by name in
// the user's locale) and its bookmarks (in the stored order or by title),
// the bookmarks without a folder under Unfiled after the folders. Each
// bookmark keeps its title as a line shows it, its address and notes, and a
// folded text for finding, which holds every folder name on its path.
//
//   TreeSnapshot snapshot;
//   if (const auto result = snapshot.read(repository); !result.ok()) ...warn...;
//   snapshot.order(byTitle);
//   const std::vector<char> shown = snapshot.matches(words);
//   ...later, what changed since stamp():
//   if (!changes.ok() || !snapshot.apply(*changes.value)) snapshot.read(repository);
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/find/bookmark_find.h"
#include "app/windows/bookmark_form.h"
#include "repository/bookmark_repository.h"
#include "repository/bookmark_values.h"
#include "repository/snapshot_changes.h"

class QCollator;

namespace vellico::app {

class TreeSnapshot {
 public:
  // A folder with its child folders and its bookmarks (numbers into
  // folders() and bookmarks()) in the order shown. The last folder is
  // Unfiled, at the top level with id 0.
  struct Folder {
    repository::FolderId id = repository::kNoFolder;
    std::uint32_t parent = 0;  // its parent's number; none() at the top level
    std::uint32_t depth = 1;   // 1 at the top level
    std::string name;          // as shown, a field text
    std::string path;          // the names from the top down, joined by " › "
    std::vector<std::uint32_t> folders;
    std::vector<std::uint32_t> bookmarks;
  };
  // A bookmark. Each folder's bookmarks lie side by side, and their titles
  // in the same order: a find that lists every bookmark then reads memory
  // front to back instead of jumping about it.
  struct Bookmark {
    repository::BookmarkId id = repository::kNoBookmark;
    std::uint32_t folder = 0;   // its Folder
    std::uint32_t found = 0;    // its number in the find index
    std::uint32_t titleAt = 0;  // its title in the kept titles, as its line shows it
    std::uint32_t titleLength = 0;
    std::size_t addressAt = 0;  // its address and notes in the kept details
    std::uint32_t addressLength = 0;
    std::uint32_t notesLength = 0;  // the notes follow the address
  };

  // Everything anew from the repository. When it fails the snapshot is
  // empty and the result says why.
  repository::Result read(repository::BookmarkRepository& repository);
  // Brings the snapshot up to what the data folder holds once `changes`
  // are applied, in memory: bookmarks and folders added, changed and
  // deleted, found by their new texts, in the order in force. False when the
  // changes cannot be applied here: `everything`, an empty snapshot, old
  // texts of changed and deleted bookmarks outweighing those in use, a
  // deleted folder whose contents the changes leave unsaid, or a bookmark
  // placed among a folder's folders (the tree shows folders first and does
  // not keep where bookmarks lie among them). The snapshot is then to be
  // read anew, as it may be half changed.
  bool apply(const repository::SnapshotChanges& changes);
  // A folder's bookmarks by title in the user's locale, or in the stored
  // order.
  void order(bool byTitle);
  bool byTitle() const { return byTitle_; }

  bool empty() const { return folders_.empty(); }
  // The data files' change counts when it was read.
  const repository::ChangeStamp& stamp() const { return stamp_; }
  const std::vector<Folder>& folders() const { return folders_; }
  const std::vector<Bookmark>& bookmarks() const { return bookmarks_; }
  // The top-level folders in the order shown, Unfiled last.
  const std::vector<std::uint32_t>& topFolders() const { return top_; }
  std::size_t unfiled() const { return folders_.size() - 1; }
  std::uint32_t none() const { return static_cast<std::uint32_t>(folders_.size()); }
  std::string_view titleOf(const Bookmark& bookmark) const {
    return std::string_view(titles_).substr(bookmark.titleAt, bookmark.titleLength);
  }
  // As stored (the ASCII form of an address), a field text.
  std::string_view addressOf(const Bookmark& bookmark) const {
    return std::string_view(details_).substr(bookmark.addressAt, bookmark.addressLength);
  }
  std::string_view notesOf(const Bookmark& bookmark) const {
    return std::string_view(details_).substr(bookmark.addressAt + bookmark.addressLength,
                                             bookmark.notesLength);
  }

  // The folder with that id (0: Unfiled); folders().size() for none.
  std::size_t folderWithId(repository::FolderId id) const;
  // The bookmark with that id; null for none.
  const Bookmark* bookmarkWithId(repository::BookmarkId id) const;
  // The bookmark's values as the forms edit them (whole texts, its folder,
  // tags and keyword).
  repository::Bookmark valuesOf(const Bookmark& bookmark) const;
  // The folder's values as the folder form edits them.
  repository::Folder folderValuesOf(std::size_t folder) const;
  // How many bookmarks the folder holds, with those in its folders.
  std::size_t bookmarksWithin(std::size_t folder) const;
  // Every folder by its path, parents before their folders, as the folder
  // lists show them (without Unfiled).
  std::vector<FolderChoice> folderChoices() const;

  // Whether folder `inner` is `outer` or lies below it.
  bool isWithin(std::size_t inner, std::size_t outer) const;

  // Which bookmarks, by their find number, the words match; empty for no
  // words.
  std::vector<char> matches(const FindWords& words);

 private:
  void orderFolders();
  // Sorts one folder's bookmarks in the order in force: stored order is
  // the order of their numbers.
  void orderFolder(Folder& folder, const QCollator& collator);
  // The folder's names from the top down, as the find index holds them.
  std::string findPathOf(std::size_t folder) const;
  // The find texts of bookmark `n` anew, its old entry forgotten.
  void refindBookmark(std::uint32_t n);
  bool applyFolders(const repository::SnapshotChanges& changes);
  // Sets bookmark `n`'s texts from `values`, kept after the others.
  void keepTexts(Bookmark& bookmark, const repository::Bookmark& values);

  std::vector<Folder> folders_;
  std::vector<Bookmark> bookmarks_;
  std::vector<std::uint32_t> top_;
  std::string titles_;
  std::string details_;  // addresses and notes, in the order read
  BookmarkFindIndex findIndex_;
  repository::ChangeStamp stamp_;
  // Tags and keyword of the few bookmarks that have them.
  std::unordered_map<repository::BookmarkId, std::pair<QStringList, QString>> extras_;
  bool byTitle_ = false;
};

// A stored text as a tree line shows it: without trailing blanks.
std::string_view treeLineText(std::string_view stored);

}  // namespace vellico::app
