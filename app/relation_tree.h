// The folder and bookmark tree of the main window: QUEUE:RELTREE, one entry
// per visible line, and the REL3:: routines that fill it from the tables,
// expand and collapse folders, rebuild it keeping expansions and selection,
// and act on its popup menu and double click.
//
// MAIN owns one RelationTree and calls it in this order:
//   RelationTree tree(openAddress);        // empty lists, before the window
//   description.controls.push_back(tree.control(kRelTree));  // bound to the list
//   ui::Window window(description);
//   ...tables opened...
//   tree.loadFolders(window);              // REL3::LOAD:FOLDER, before it shows
//   window.open();
//   tree.configure(window);                // icons and keys need the open window
//   loop:
//     GainFocus:              tree.refreshOnFocus(window);
//     window.field() == kRelTree:  tree.handleEvent(window);
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "runtime/fixed_text.h"
#include "ui/memory_list.h"
#include "ui/window.h"
#include "ui/window_description.h"

namespace vellico::app {

// One line of QUEUE:RELTREE.
struct RelTreeEntry {
  runtime::String<200> display;   // REL3::DISPLAY
  std::int32_t normalFg = -1;     // REL3::NORMALFG
  std::int32_t normalBg = -1;     // REL3::NORMALBG
  std::int32_t selectedFg = -1;   // REL3::SELECTEDFG
  std::int32_t selectedBg = -1;   // REL3::SELECTEDBG
  std::int16_t icon = 0;          // REL3::ICON: 1 "closed.ico", 2 "opened.ico"
  std::int32_t level = 0;         // REL3::LEVEL: 0 hint, 1 folder, 2 bookmark; -n collapsed
  std::int16_t loaded = 0;        // REL3::LOADED: 1 while expanded
  runtime::String<512> position;  // REL3::POSITION, blank for the hint line
};

// One line of REL3::LOADEDQUEUE, kept sorted by (level, position).
struct LoadedEntry {
  std::int32_t level = 0;         // REL3::LOADEDLEVEL
  runtime::String<512> position;  // REL3::LOADEDPOSITION
};

// Levels of REL3::LEVEL.
inline constexpr std::int32_t kHintLevel = 0;
inline constexpr std::int32_t kFolderLevel = 1;
inline constexpr std::int32_t kBookmarkLevel = 2;

// The hint line at the top: eleven blanks and the text.
inline constexpr std::string_view kTreeHint = "           Right Click to Edit or Delete";

// The tree's popup menu.
inline constexpr std::string_view kTreePopup = "&Properties|-|&Delete";

class RelationTree {
 public:
  // Opens a bookmark's address with the shell (the shell-open block of the
  // launching routines); called after the main window was minimised.
  using OpenAddress = std::function<void(std::string_view address)>;

  // Both lists empty, the working variables 0 or blank.
  explicit RelationTree(OpenAddress openAddress);

  // The tree control ?RELTREE of the main window, bound to QUEUE:RELTREE:
  // at 3,28, 150 by 170 units, one column 800 units wide, 200 characters.
  ui::ControlDescription control(int id) const;

  // REL3::LOAD:FOLDER into the empty list. A failed read shows warning 35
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

  // REL3::REFRESHTREE: rebuild, then select NEWITEMLEVEL/NEWITEMPOSITION.
  void refreshTree(ui::Window& mainWindow);

  // The routines of the tree's events, on the entry `choice` (from 1).
  void loadLevel(ui::Window& mainWindow, std::size_t choice);    // REL3::LOADLEVEL
  void unloadLevel(ui::Window& mainWindow, std::size_t choice);  // REL3::UNLOADLEVEL
  void editEntry(ui::Window& mainWindow);                        // REL3::EDITENTRY
  void removeEntry(ui::Window& mainWindow);                      // REL3::REMOVEENTRY
  void getWeb(ui::Window& mainWindow);                           // REL3::GETWEB

  int controlId() const { return controlId_; }
  const ui::MemoryList<RelTreeEntry>& entries() const { return queue_; }
  const ui::MemoryList<LoadedEntry>& loadedEntries() const { return loadedQueue_; }

 private:
  enum class Load { Done, Failed };

  Load loadBookmarks(ui::Window& mainWindow);  // REL3::LOAD:VELLIC
  void formatFolder();                         // REL3::FORMAT:FOLDER
  void formatBookmark();                       // REL3::FORMAT:VELLIC
  void insertCurrent();
  void readFailed(ui::Window& mainWindow);
  bool reloadRecord();
  void reloadAndFormat();
  bool reloadForAction(ui::Window& mainWindow);
  void editFolder(ui::Window& mainWindow);
  bool readChoice(ui::Window& mainWindow);

  OpenAddress openAddress_;
  mutable int controlId_ = 0;
  ui::MemoryList<RelTreeEntry> queue_;       // QUEUE:RELTREE
  ui::MemoryList<LoadedEntry> loadedQueue_;  // REL3::LOADEDQUEUE
  RelTreeEntry current_;                     // the queue's entry buffer
  std::int32_t currentChoice_ = 0;           // REL3::CURRENTCHOICE
  std::int32_t currentLevel_ = 0;            // REL3::CURRENTLEVEL
  std::int32_t newItemLevel_ = 0;            // REL3::NEWITEMLEVEL
  runtime::String<512> newItemPosition_;     // REL3::NEWITEMPOSITION
  runtime::String<255> displayString_;       // DISPLAYSTRING
};

}  // namespace vellico::app
