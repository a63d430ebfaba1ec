// The folder and bookmark tree of the main window: its list, one entry per
// visible line, and the routines that fill it from the tables,
// expand and collapse folders, rebuild it keeping expansions and selection,
// and act on its popup menu, its keys, drops and double click.
//
// Every rebuild reads both tables once into memory: the folders in key
// order and every bookmark with its folder, its position and a folded text
// for finding. Folders show their bookmarks from there (in the store's order
// or by title); bookmarks whose folder is blank or names no folder show
// under "Unfiled", after the folders. While a find text is set the tree
// shows only the bookmarks that match, expanded under their folders.
//
// The main window owns one RelationTree and calls it in this order:
//   RelationTree tree(openAddress);        // empty lists, before the window
//   description.controls.push_back(tree.control(kRelTree));  // bound to the list
//   ui::Window window(description);
//   ...tables opened...
//   tree.loadFolders(window);              // before it shows
//   window.open();
//   tree.configure(window);                // icons and keys need the open window
//   loop:
//     GainFocus:              tree.refreshOnFocus(window);
//     window.field() == kRelTree:  tree.handleEvent(window);
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/find/bookmark_find.h"
#include "runtime/fixed_text.h"
#include "ui/memory_list.h"
#include "ui/window.h"
#include "ui/window_description.h"

namespace vellico::app {

// One line of the tree. Texts are held at their length: a find can
// list a hundred thousand lines.
struct RelTreeEntry {
  std::string display;  // the line's text, up to 200 characters
  // Colours, -1 for the list's own.
  std::int32_t normalFg = -1;
  std::int32_t normalBg = -1;
  std::int32_t selectedFg = -1;
  std::int32_t selectedBg = -1;
  std::int16_t icon = 0;    // 1 "closed.ico", 2 "opened.ico"
  std::int32_t level = 0;   // 0 hint, 1 folder, 2 bookmark; -n collapsed
  std::int16_t loaded = 0;  // 1 while expanded
  std::string position;     // in its table; empty for the hint line and Unfiled
};

// An expanded line, kept across rebuilds; the list is sorted by (level,
// position).
struct LoadedEntry {
  std::int32_t level = 0;
  std::string position;
};

// Levels of a tree line.
inline constexpr std::int32_t kHintLevel = 0;
inline constexpr std::int32_t kFolderLevel = 1;
inline constexpr std::int32_t kBookmarkLevel = 2;

// The hint line at the top: eleven blanks and the text.
inline constexpr std::string_view kTreeHint = "           Right Click to Edit or Delete";

// The tree's popup menu, its keys shown beside the items.
inline constexpr std::string_view kTreePopup =
    "&Properties\tF2|-|&Delete\tDel|-|New &Bookmark...\tCtrl+N|New &Folder...";

class RelationTree {
 public:
  // Opens a bookmark's address with the shell (the shell-open block of the
  // launching routines); called after the main window was minimised.
  using OpenAddress = std::function<void(std::string_view address)>;

  // Both lists empty, the working variables 0 or blank.
  explicit RelationTree(OpenAddress openAddress);

  // The tree control of the main window, bound to the tree's lines:
  // at 3,42 below the find entry, 150 by 156 units and growing with the
  // window, one column 800 units wide, 200 characters, entries dragged.
  ui::ControlDescription control(int id) const;

  // Fills the list anew. A failed read shows warning 35
  // and posts a close request to `mainWindow`. REQUIRES: both tables open.
  void loadFolders(ui::Window& mainWindow);

  // After the window was opened: the two icons from
  // "closed.ico" and "opened.ico", the first entry selected, Ctrl+Right,
  // Ctrl+Left and the double click alerted.
  void configure(ui::Window& mainWindow);

  // The main window's current event concerns the tree control: expanding,
  // collapsing, the popup menu and the double click.
  void handleEvent(ui::Window& mainWindow);

  // The main window gained focus: rebuild around the selected entry.
  void refreshOnFocus(ui::Window& mainWindow);

  // Rebuilds, then selects the line of the new item's level and position.
  void refreshTree(ui::Window& mainWindow);

  // Shows only the bookmarks that match `text` (every word in the title,
  // address, notes or folder name, ignoring case), or everything again for
  // a text without words. Works from memory: no table is read.
  void setFindText(ui::Window& mainWindow, std::string_view text);
  bool finding() const { return !findWords_.empty(); }

  // Bookmarks of a folder by title (ignoring case) instead of the store's
  // order; shown at the next fill.
  void setSortByTitle(ui::Window& mainWindow, bool byTitle);

  // "New Bookmark...": the bookmark form for a new bookmark in the selected
  // entry's folder; "New Folder...": the folder form for a new folder.
  void newBookmark(ui::Window& mainWindow);
  void newFolder(ui::Window& mainWindow);
  // Files the bookmark of entry `dragged` under the folder of entry `target`
  // (a folder, Unfiled, or a bookmark in one), through the update routine.
  void moveBookmark(ui::Window& mainWindow, std::size_t dragged, std::size_t target);

  // The routines of the tree's events, on the entry `choice` (from 1).
  void loadLevel(ui::Window& mainWindow, std::size_t choice);    // expand
  void unloadLevel(ui::Window& mainWindow, std::size_t choice);  // collapse
  void editEntry(ui::Window& mainWindow);                        // "Properties"
  void removeEntry(ui::Window& mainWindow);                      // "Delete"
  void getWeb(ui::Window& mainWindow);  // opens the selected bookmark's address

  int controlId() const { return controlId_; }
  // Bookmarks kept in memory since the last rebuild.
  std::size_t keptBookmarks() const { return bookmarks_.size(); }
  const ui::MemoryList<RelTreeEntry>& entries() const { return queue_; }
  const ui::MemoryList<LoadedEntry>& loadedEntries() const { return loadedQueue_; }

 private:
  // A folder as the last rebuild read it, with its bookmarks (in
  // bookmarks_) in the order shown; the last one is Unfiled.
  struct FolderNode {
    std::string name;
    std::string position;  // through FOL:KeyFolder; empty for Unfiled
    std::vector<std::uint32_t> bookmarks;
  };
  // A bookmark as the last rebuild read it. bookmarks_ holds each folder's
  // bookmarks side by side, and titles_ their titles in the same order: a
  // find that lists every bookmark then reads memory front to back instead
  // of jumping about it.
  struct BookmarkNode {
    std::string position;       // in the bookmark table
    std::uint32_t folder = 0;   // its FolderNode
    std::uint32_t found = 0;    // its number in findIndex_
    std::uint32_t titleAt = 0;  // its title in titles_, as its line shows it
    std::uint32_t titleLength = 0;
  };
  std::string_view titleOf(const BookmarkNode& bookmark) const {
    return std::string_view(titles_).substr(bookmark.titleAt, bookmark.titleLength);
  }

  bool readTables(ui::Window& mainWindow);
  void orderBookmarks();
  void fillList();
  void insertFolder(std::size_t folder, bool expanded, bool hasBookmarks);
  std::vector<char> findMatches();
  void insertBookmarks(std::size_t folder, const std::vector<char>& matches);
  std::size_t folderOf(const RelTreeEntry& entry) const;
  void formatFolder(std::string_view name);     // the entry buffer for a folder line
  void formatBookmark(std::string_view title);  // the entry buffer for a bookmark line
  void insertCurrent();
  void readFailed(ui::Window& mainWindow);
  bool reloadRecord();
  void reloadAndFormat();
  bool reloadForAction(ui::Window& mainWindow);
  void editFolder(ui::Window& mainWindow);
  void editBookmark(ui::Window& mainWindow);
  bool readChoice(ui::Window& mainWindow);
  void selectNewItem(ui::Window& mainWindow);
  void handleKey(ui::Window& mainWindow);

  OpenAddress openAddress_;
  mutable int controlId_ = 0;
  ui::MemoryList<RelTreeEntry> queue_;       // the tree's lines
  ui::MemoryList<LoadedEntry> loadedQueue_;  // the expanded lines
  RelTreeEntry current_;                     // the queue's entry buffer
  std::int32_t currentChoice_ = 0;           // the selected line, from 1
  std::int32_t currentLevel_ = 0;            // its level
  // The line to select after the next rebuild.
  std::int32_t newItemLevel_ = 0;
  std::string newItemPosition_;
  std::vector<FolderNode> folders_;
  std::vector<BookmarkNode> bookmarks_;
  std::string titles_;
  BookmarkFindIndex findIndex_;
  FindWords findWords_;
  bool sortByTitle_ = false;
};

}  // namespace vellico::app
