// What the tree shows, read from both tables into memory at each rebuild:
// the folders in key order with Unfiled last, and every bookmark with its
// folder, its position, its title as a line shows it, its address and notes,
// and a folded text for finding. Bookmarks whose folder is blank or names no folder belong to
// Unfiled. A folder's bookmarks are kept in the store's order or by title.
//
//   TreeSnapshot snapshot;
//   if (!snapshot.read()) ...warn...;      // both tables open
//   snapshot.order(byTitle);
//   const std::vector<char> shown = snapshot.matches(words);
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/find/bookmark_find.h"

namespace vellico::app {

class TreeSnapshot {
 public:
  // A folder with its bookmarks (numbers into bookmarks()) in the order
  // shown; the last folder is Unfiled.
  struct Folder {
    std::string name;
    std::string position;  // through FOL:KeyFolder; empty for Unfiled
    std::vector<std::uint32_t> bookmarks;
  };
  // A bookmark. Each folder's bookmarks lie side by side, and their titles
  // in the same order: a find that lists every bookmark then reads memory
  // front to back instead of jumping about it.
  struct Bookmark {
    std::string position;       // in the bookmark table
    std::uint32_t folder = 0;   // its Folder
    std::uint32_t found = 0;    // its number in the find index
    std::uint32_t titleAt = 0;  // its title in the kept titles, as its line shows it
    std::uint32_t titleLength = 0;
    std::size_t addressAt = 0;  // its address and notes in the kept details
    std::uint32_t addressLength = 0;
    std::uint32_t notesLength = 0;  // the notes follow the address
  };

  // Both tables anew. False when a read failed; the snapshot is then empty.
  // REQUIRES: both tables open.
  bool read();
  // A folder's bookmarks by title (ignoring case), or in the store's order.
  void order(bool byTitle);
  bool byTitle() const { return byTitle_; }

  bool empty() const { return folders_.empty(); }
  const std::vector<Folder>& folders() const { return folders_; }
  const std::vector<Bookmark>& bookmarks() const { return bookmarks_; }
  std::size_t unfiled() const { return folders_.size() - 1; }
  std::string_view titleOf(const Bookmark& bookmark) const {
    return std::string_view(titles_).substr(bookmark.titleAt, bookmark.titleLength);
  }
  // As stored, without the field's trailing blanks.
  std::string_view addressOf(const Bookmark& bookmark) const {
    return std::string_view(details_).substr(bookmark.addressAt, bookmark.addressLength);
  }
  std::string_view notesOf(const Bookmark& bookmark) const {
    return std::string_view(details_).substr(bookmark.addressAt + bookmark.addressLength,
                                             bookmark.notesLength);
  }
  // The bookmark at `position`; null for none.
  const Bookmark* bookmarkAt(std::string_view position) const;

  // The folder at `position` (empty: Unfiled); folders().size() for none.
  std::size_t folderAt(std::string_view position) const;
  // The folder of the bookmark at `position`; folders().size() for none.
  std::size_t folderOfBookmark(std::string_view position) const;

  // Which bookmarks, by their find number, the words match; empty for no
  // words.
  std::vector<char> matches(const FindWords& words);

 private:
  std::vector<Folder> folders_;
  std::vector<Bookmark> bookmarks_;
  std::string titles_;
  std::string details_;  // addresses and notes, in the order read
  BookmarkFindIndex findIndex_;
  bool byTitle_ = false;
};

// A stored text as a tree line shows it: without trailing blanks, at most
// 200 characters.
std::string_view treeLineText(std::string_view stored);

}  // namespace vellico::app
