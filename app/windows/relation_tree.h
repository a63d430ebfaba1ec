// The folder and bookmark tree of the main window: what it does. Its lines
// (tree_lines.h) come from a snapshot of both tables (tree_snapshot.h); this
// class rebuilds them keeping expansions and selection, expands and
// collapses folders, and acts on the tree's popup menu, its keys, drops and
// double click through the bookmark and folder forms.
//
// Folders show their folders, nested at any depth, and their bookmarks in the
// stored order or by title; bookmarks without a folder show under "Unfiled",
// after the folders. While a find text is set the tree shows only the bookmarks that
// match, expanded under their folders.
//
// The main window owns one RelationTree and calls it in this order:
//   RelationTree tree(openAddress);        // empty lists, before the window
//   tree.attach(repository);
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
#include <unordered_map>

#include "app/find/bookmark_find.h"
#include "app/windows/tree_lines.h"
#include "app/windows/tree_snapshot.h"
#include "repository/bookmark_repository.h"
#include "ui/memory_list.h"
#include "ui/window.h"
#include "ui/window_description.h"

namespace vellico::app {

// The tree's popup menu, its keys shown beside the items.
inline constexpr std::string_view kTreePopup =
    "&Properties\tF2|-|&Delete\tDel|-|New &Bookmark...\tCtrl+N|New &Folder...|-|"
    "Copy &Address\tCtrl+C|Move to &Top Level";

class RelationTree {
 public:
  // Opens a bookmark's address with the desktop; called after the main
  // window was minimised.
  using OpenAddress = std::function<void(std::string_view address)>;

  // Both lists empty.
  explicit RelationTree(OpenAddress openAddress);

  // The repository the tree reads and writes through; before loadFolders.
  void attach(repository::BookmarkRepository& repository) { repository_ = &repository; }

  // The tree control of the main window, bound to the lines: at 3,42 below
  // the find entry, 150 by 146 units and growing with the window, one column
  // 800 units wide, 200 characters, entries dragged; a bookmark's line shows
  // its address and notes when the pointer rests on it.
  ui::ControlDescription control(int id) const;

  // The lines anew from the repository. A failed read shows warning 35 and
  // posts a close request to `mainWindow`. REQUIRES: attached.
  void loadFolders(ui::Window& mainWindow);

  // After the window was opened: the two icons from "closed.ico" and
  // "opened.ico", the first entry selected, Ctrl+Right, Ctrl+Left and the
  // double click alerted.
  void configure(ui::Window& mainWindow);

  // The fixed text below the tree that shows the selected bookmark's
  // address; 0 for none.
  void setStatusLine(int id) { statusId_ = id; }

  // The main window's current event concerns the tree control: expanding,
  // collapsing, the popup menu and the double click.
  void handleEvent(ui::Window& mainWindow);

  // The main window gained focus: when a data file was committed since the
  // last read (by this copy or another), catch up around the selected entry.
  void refreshOnFocus(ui::Window& mainWindow);

  // Catch up with what was committed since the snapshot (only what changed
  // is read, and everything when the repository cannot tell what did), then
  // select the line chosen last (new, edited or selected). Expanded folders
  // and the find text stay.
  void refreshTree(ui::Window& mainWindow);

  // Shows only the bookmarks that match `text` (every word in the title,
  // address, notes or folder name, ignoring case), or everything again for
  // a text without words. Works from memory: no table is read.
  void setFindText(ui::Window& mainWindow, std::string_view text);
  bool finding() const { return !findWords_.empty(); }

  // Bookmarks of a folder by title (in the user's locale, ignoring case)
  // instead of the stored order; shown at the next fill.
  void setSortByTitle(ui::Window& mainWindow, bool byTitle);

  // "New Bookmark...": the bookmark form for a new bookmark in the selected
  // entry's folder; "New Folder...": the folder form for a new folder.
  void newBookmark(ui::Window& mainWindow);
  void newFolder(ui::Window& mainWindow);
  // A drop of entry `dragged` on entry `target`. A bookmark goes to the
  // folder of the target (a folder, Unfiled, or a bookmark in one); a folder
  // goes inside the target folder (or the folder of a bookmark), or to the
  // top level when dropped on the hint line; never into itself.
  void drop(ui::Window& mainWindow, std::size_t dragged, std::size_t target);
  // "Move to Top Level" on the selected folder.
  void moveToTopLevel(ui::Window& mainWindow);

  // The tree's events on the entry `choice` (from 1): expand, collapse.
  void loadLevel(ui::Window& mainWindow, std::size_t choice);
  void unloadLevel(ui::Window& mainWindow, std::size_t choice);
  // Properties, Delete and opening, on the selected entry.
  void editEntry(ui::Window& mainWindow);
  void removeEntry(ui::Window& mainWindow);
  void getWeb(ui::Window& mainWindow);
  // "Copy Address": the selected bookmark's address, as shown, onto the
  // clipboard, where the program's own capture leaves it alone.
  void copyAddress(ui::Window& mainWindow);

  // "Already in <folder path>: <title>" for the first bookmark kept with the
  // same address (app/find/address_match.h) as `stored`, from memory; empty
  // when none is.
  std::string keptNote(std::string_view stored) const;

  // What a pointer resting on line `position` shows: a bookmark's address
  // and notes; empty for other lines.
  std::string tipOf(std::size_t position) const;
  // The selected bookmark's address as the status line shows it.
  std::string statusText(ui::Window& mainWindow) const;

  // Every folder by its path, from memory, as the folder lists show them.
  std::vector<FolderChoice> folderChoices() const { return snapshot_.folderChoices(); }

  int controlId() const { return controlId_; }
  // Bookmarks kept in memory since the last rebuild.
  std::size_t keptBookmarks() const { return snapshot_.bookmarks().size(); }
  // How many times the tree read everything anew (the start, and where the
  // changes could not be applied in memory).
  std::size_t wholeReads() const { return wholeReads_; }
  const ui::MemoryList<RelTreeEntry>& entries() const { return lines_.entries(); }
  const ui::MemoryList<LoadedEntry>& loadedEntries() const { return lines_.loadedEntries(); }

 private:
  void fillLines();
  // The snapshot up to date, in memory where the changes allow; false when
  // a full read was needed and failed (warned, the window asked to close).
  bool catchUp(ui::Window& mainWindow);
  // The kept addresses as the changes leave them: before they are applied
  // the changed ones are let go, after it the new ones taken in.
  void forgetKeptAddresses(const repository::SnapshotChanges& changes);
  void keepAddresses(const repository::SnapshotChanges& changes);
  void readFailed(ui::Window& mainWindow);
  bool reloadRecord();
  bool reloadForAction(ui::Window& mainWindow);
  // The folder a line stands for as a drop's target; folders().size() for none.
  std::size_t targetFolderOf(std::size_t line) const;
  void moveFolder(ui::Window& mainWindow, repository::FolderId id, repository::FolderId parent);
  void writeFailed(const repository::Result& result);
  // Keeps the folders down to `folder` expanded at the next fill.
  void expandTo(std::size_t folder);
  void editFolder(ui::Window& mainWindow);
  void editBookmark(ui::Window& mainWindow);
  bool readChoice(ui::Window& mainWindow);
  void keepSelection(ui::Window& mainWindow);
  void selectNewItem(ui::Window& mainWindow);
  void handleKey(ui::Window& mainWindow);
  void handleTreeEvent(ui::Window& mainWindow);
  void showStatus(ui::Window& mainWindow);

  OpenAddress openAddress_;
  mutable int controlId_ = 0;
  int statusId_ = 0;
  TreeSnapshot snapshot_;
  TreeLines lines_;
  RelTreeEntry current_;  // the line acted on
  // The line to select after a rebuild.
  LineKind newItemKind_ = LineKind::Hint;
  std::uint32_t newItemId_ = 0;
  bool newItem_ = false;
  repository::BookmarkRepository* repository_ = nullptr;
  FindWords findWords_;
  // The bookmarks by the address form that compares, made at the first
  // look after a read and kept up with the changes applied.
  mutable std::unordered_map<std::string, repository::BookmarkId> byAddress_;
  mutable bool byAddressMade_ = false;
  std::size_t wholeReads_ = 0;
};

}  // namespace vellico::app
