/*
 * Keeps the main window's folder tree as a flat list, in which an expanded folder is followed by
 * its bookmarks, and carries out the tree's events. Expanded folders are also noted in
 * loadedQueue_, which a rebuild does not clear, so loadFolders can open them again. Actions read
 * the chosen row into the shared buffer current_, reload its record into the table's buffer and
 * run a form through globalRequest; the tree is rebuilt when globalResponse says the form
 * completed.
 */
#include "app/relation_tree.h"

#include <cstdlib>
#include <string>
#include <utility>

#include "app/bookmark_form.h"
#include "app/folder_form.h"
#include "app/global_state.h"
#include "data/standard_warning.h"
#include "data/table_declarations.h"
#include "resources/resource_names.h"
#include "runtime/error_codes.h"
#include "runtime/error_state.h"
#include "store/operations.h"
#include "ui/key_codes.h"
#include "ui/popup_menu.h"

namespace vellico::app {
namespace {

constexpr int kRecordRetrievalWarning = 35;
constexpr std::string_view kBookmarkWord = "vellic";

int lastError() {
  return runtime::errorState().code();
}

// Level decides first and position breaks ties. Searching and adding in loadedQueue_ must both use
// this order, or findSorted would look in the wrong place and an expanded folder would come back
// collapsed.
bool loadedLess(const LoadedEntry& a, const LoadedEntry& b) {
  if (a.level != b.level) return a.level < b.level;
  return runtime::compareText(a.position.text(), b.position.text()) < 0;
}

bool samePosition(const runtime::String<512>& a, const runtime::String<512>& b) {
  return runtime::compareText(a.text(), b.text()) == 0;
}

ui::ListRow rowOf(const RelTreeEntry& entry) {
  ui::ListRow row;
  row.text = std::string(entry.display.trimmed());
  row.normalFg = entry.normalFg;
  row.normalBg = entry.normalBg;
  row.selectedFg = entry.selectedFg;
  row.selectedBg = entry.selectedBg;
  row.icon = entry.icon;
  row.level = entry.level;
  return row;
}

}  // namespace

RelationTree::RelationTree(OpenAddress openAddress) : openAddress_(std::move(openAddress)) {}

ui::ControlDescription RelationTree::control(int id) const {
  controlId_ = id;
  return ui::tree(id, ui::bindList(queue_, rowOf), 3, 28, 150, 170).column(800).showing(200);
}

void RelationTree::configure(ui::Window& mainWindow) {
  mainWindow.setIcon(controlId_, 1, resources::kClosedFolderIcon);
  mainWindow.setIcon(controlId_, 2, resources::kOpenedFolderIcon);
  mainWindow.select(controlId_, 1);
  mainWindow.alert(controlId_, ui::ctrlRight());
  mainWindow.alert(controlId_, ui::ctrlLeft());
  mainWindow.alert(controlId_, ui::kMouseLeft2);
}

void RelationTree::formatFolder() {
  displayString_ = data::folFolder().text();
  current_.display = displayString_.text();
  current_.normalFg = -1;
  current_.normalBg = -1;
  current_.selectedFg = -1;
  current_.selectedBg = -1;
  current_.icon = 1;
}

void RelationTree::formatBookmark() {
  displayString_ = data::velTitle().text();
  current_.display = displayString_.text();
  current_.normalFg = 255;  // bookmark titles are red
  current_.normalBg = -1;
  current_.selectedFg = -1;
  current_.selectedBg = -1;
  current_.icon = 2;
}

// Places the row just behind the list's pointer, not at the end. loadLevel depends on this: the
// bookmarks go directly below the folder it has just written, ahead of the folders that follow.
void RelationTree::insertCurrent() {
  queue_.insert(queue_.pointer() + 1, current_);
}

void RelationTree::readFailed(ui::Window& mainWindow) {
  data::standardWarning(kRecordRetrievalWarning, kBookmarkWord);
  mainWindow.postClose();
}

// Walks the folder table in key order and adds one row per folder. Existing rows are not removed,
// so a rebuild has to clear the list first.
void RelationTree::loadFolders(ui::Window& mainWindow) {
  current_ = RelTreeEntry{};
  current_.display = kTreeHint;
  insertCurrent();

  store::SetKey(data::folKeyFolder);
  for (;;) {
    store::Next(data::folderTable);
    if (lastError() == ErrorCode::kRecordNotAvailable) return;
    if (lastError() != 0) return readFailed(mainWindow);
    current_.loaded = 0;
    current_.position = store::KeyPosition(data::folKeyFolder);
    current_.level = kFolderLevel;
    // loadedQueue_ holds positive levels, so the probe does too; a level of -1 would find nothing.
    LoadedEntry probe{kFolderLevel, current_.position};
    if (loadedQueue_.findSorted(probe, loadedLess) != 0) {
      current_.loaded = 1;
      formatFolder();
      insertCurrent();
      if (loadBookmarks(mainWindow) == Load::Failed) return;
      continue;
    }
    // For a folder that stays closed, one read at its name in the bookmark key tells whether it
    // holds anything. With three bookmarks, just the first is read and the level becomes -1,
    // collapsed; with none it stays 1.
    data::velFolder() = data::folFolder().text();
    store::SetKeyAtValue(data::velKeyFolder, data::velKeyFolder);
    store::Next(data::bookmarkTable);
    if (lastError() != 0 && lastError() != ErrorCode::kRecordNotAvailable)
      return readFailed(mainWindow);
    // The read delivers the next record in key order, which may belong to a later folder, so the
    // name has to be compared.
    if (lastError() == 0 &&
        runtime::compareTextUpper(data::velFolder().text(), data::folFolder().text()) == 0) {
      current_.level = -kFolderLevel;
    }
    formatFolder();
    insertCurrent();
  }
}

// Takes the folder's name from the folder table's buffer, starts the bookmark key at that name and
// reads on until the name changes or the table ends. Failed means that the warning was shown and
// the close request posted, so the caller has just to stop.
RelationTree::Load RelationTree::loadBookmarks(ui::Window& mainWindow) {
  data::velFolder() = data::folFolder().text();
  store::SetKeyAtValue(data::velKeyFolder, data::velKeyFolder);
  for (;;) {
    store::Next(data::bookmarkTable);
    if (lastError() == ErrorCode::kRecordNotAvailable) return Load::Done;
    if (lastError() != 0) {
      readFailed(mainWindow);
      return Load::Failed;
    }
    if (runtime::compareText(data::velFolder().text(), data::folFolder().text()) != 0) {
      return Load::Done;
    }
    current_.loaded = 0;
    // Bookmarks are noted by table position and folders by key position; reloadRecord has to use
    // the matching call for each.
    current_.position = store::Position(data::bookmarkTable);
    current_.level = kBookmarkLevel;
    formatBookmark();
    insertCurrent();
  }
}

// Reloads the record of current_ into its buffer; false when it could not
// be read (another copy deleted it), leaving the entry's text as it was.
bool RelationTree::reloadRecord() {
  switch (std::abs(current_.level)) {
    case kFolderLevel:
      store::KeyReget(data::folKeyFolder, current_.position.text());
      return lastError() == 0;
    case kBookmarkLevel:
      store::Reget(data::bookmarkTable, current_.position.text());
      return lastError() == 0;
    default:
      return false;
  }
}

void RelationTree::reloadAndFormat() {
  if (!reloadRecord()) return;
  if (std::abs(current_.level) == kFolderLevel) {
    formatFolder();
  } else {
    formatBookmark();
  }
}

// An entry already expanded is left alone, as a second pass would insert its bookmarks twice. For
// a collapsed folder in row 4, the level goes from -1 to 1, loaded becomes 1 and the bookmarks
// follow from row 5.
void RelationTree::loadLevel(ui::Window& mainWindow, std::size_t choice) {
  currentChoice_ = static_cast<std::int32_t>(choice);
  if (!queue_.get(choice, current_)) return;
  if (current_.loaded == 1) return;
  current_.level = std::abs(current_.level);
  queue_.put(choice, current_);
  current_.loaded = 1;
  loadedQueue_.addSorted(LoadedEntry{current_.level, current_.position}, loadedLess);
  reloadAndFormat();
  // Written back before loadBookmarks, which reuses current_ for the bookmark rows.
  queue_.put(choice, current_);
  if (current_.level == kFolderLevel) loadBookmarks(mainWindow);
}

// Undoes loadLevel: the level turns negative, the note in loadedQueue_ goes so that the next
// rebuild shows the folder closed, and the rows beneath it are removed.
void RelationTree::unloadLevel(ui::Window&, std::size_t choice) {
  currentChoice_ = static_cast<std::int32_t>(choice);
  if (!queue_.get(choice, current_)) return;
  if (current_.loaded == 0) return;
  current_.level = -std::abs(current_.level);
  queue_.put(choice, current_);
  current_.loaded = 0;
  const LoadedEntry key{std::abs(current_.level), current_.position};
  if (const std::size_t found = loadedQueue_.findSorted(key, loadedLess); found != 0) {
    loadedQueue_.remove(found);
  }
  reloadAndFormat();
  queue_.put(choice, current_);
  currentLevel_ = std::abs(current_.level);
  const std::size_t next = choice + 1;
  // next stays put because each removal moves the later rows up. With the folder in row 4, its
  // bookmarks in 5 to 7 and another folder in 8, row 5 is removed three times; then the other
  // folder stands there with level 1 or -1, and the loop ends.
  while (next <= queue_.count() && std::abs(queue_.at(next).level) > currentLevel_) {
    queue_.remove(next);
  }
}

void RelationTree::refreshTree(ui::Window& mainWindow) {
  queue_.clear();
  loadFolders(mainWindow);
  if (newItemLevel_ == 0) return;
  // Row numbers can shift in a rebuild, so the item is found by level and position. Signs are
  // dropped because a folder may have been closed when it was noted and be open now, or the
  // reverse.
  for (std::size_t p = 1; p <= queue_.count(); ++p) {
    const RelTreeEntry& entry = queue_.at(p);
    if (std::abs(entry.level) == std::abs(newItemLevel_) &&
        samePosition(entry.position, newItemPosition_)) {
      mainWindow.select(controlId_, p);
      return;
    }
  }
}

void RelationTree::refreshOnFocus(ui::Window& mainWindow) {
  currentChoice_ = static_cast<std::int32_t>(mainWindow.choice(controlId_));
  // With no valid choice, the item remembered earlier is kept and selected again if it is still
  // there.
  if (queue_.get(static_cast<std::size_t>(currentChoice_), current_)) {
    newItemLevel_ = current_.level;
    newItemPosition_ = current_.position.text();
  }
  refreshTree(mainWindow);
}

bool RelationTree::readChoice(ui::Window& mainWindow) {
  currentChoice_ = static_cast<std::int32_t>(mainWindow.choice(controlId_));
  return queue_.get(static_cast<std::size_t>(currentChoice_), current_);
}

// A record that another copy of the program deleted since the last rebuild
// cannot be reloaded; the form must not then run on a stale buffer, whose
// change or delete would land on whatever record the table read last.
bool RelationTree::reloadForAction(ui::Window& mainWindow) {
  if (reloadRecord()) return true;
  data::standardWarning(kRecordRetrievalWarning, kBookmarkWord);
  refreshTree(mainWindow);
  return false;
}

void RelationTree::editFolder(ui::Window& mainWindow) {
  if (!reloadForAction(mainWindow)) return;
  globals().globalRequest = Request::kChange;
  updateFolder();
  if (globals().globalResponse != Response::kCompleted) return;
  newItemLevel_ = kFolderLevel;
  // The folder's position through its key changes with its name.
  newItemPosition_ = store::KeyPosition(data::folKeyFolder);
  refreshTree(mainWindow);
}

void RelationTree::editEntry(ui::Window& mainWindow) {
  if (!readChoice(mainWindow)) return;
  switch (std::abs(current_.level)) {
    case kFolderLevel:
      return editFolder(mainWindow);
    case kBookmarkLevel: {
      if (!reloadForAction(mainWindow)) return;
      // Copied because current_ is a working buffer that a rebuild overwrites. A bookmark's
      // position is reused after the edit, while a folder's is fetched anew.
      const runtime::String<512> position = current_.position;
      globals().globalRequest = Request::kChange;
      updateBookmarks();
      if (globals().globalResponse != Response::kCompleted) return;
      newItemLevel_ = kBookmarkLevel;
      newItemPosition_ = position.text();
      refreshTree(mainWindow);
      return;
    }
    default:
      return;
  }
}

void RelationTree::removeEntry(ui::Window& mainWindow) {
  if (!readChoice(mainWindow)) return;
  const std::int32_t level = std::abs(current_.level);
  if (level != kFolderLevel && level != kBookmarkLevel) return;
  if (!reloadForAction(mainWindow)) return;
  globals().globalRequest = Request::kDelete;
  if (level == kFolderLevel) {
    updateFolder();
  } else {
    updateBookmarks();
  }
  if (globals().globalResponse == Response::kCompleted) refreshTree(mainWindow);
}

void RelationTree::getWeb(ui::Window& mainWindow) {
  if (!readChoice(mainWindow)) return;
  switch (std::abs(current_.level)) {
    case kFolderLevel:
      return editFolder(mainWindow);
    case kBookmarkLevel:
      if (!reloadForAction(mainWindow)) return;
      mainWindow.minimize();
      // An empty std::function would throw when called, hence the test; the window is minimised
      // either way.
      if (openAddress_) openAddress_(data::velAddress().trimmed());
      return;
    default:
      return;
  }
}

void RelationTree::handleEvent(ui::Window& mainWindow) {
  if (mainWindow.field() != controlId_) return;
  switch (mainWindow.event()) {
    case ui::Event::NewSelection:
      if (ui::lastKeyCode() != ui::kMouseRight) return;
      switch (ui::popup(kTreePopup)) {
        case 1:
          return editEntry(mainWindow);
        // The separator in kTreePopup gets no number, so Delete is 2; other results do nothing.
        case 2:
          return removeEntry(mainWindow);
        default:
          return;
      }
    case ui::Event::Expanded:
      return loadLevel(mainWindow, mainWindow.entry());
    case ui::Event::Contracted:
      return unloadLevel(mainWindow, mainWindow.entry());
    case ui::Event::AlertKey:
      if (mainWindow.keyCode() == ui::ctrlRight()) {
        // Posted as the control's own event, so the keys take the same path through this switch as
        // expanding or collapsing in the tree itself.
        mainWindow.post(ui::Event::Expanded, controlId_, mainWindow.choice(controlId_));
      } else if (mainWindow.keyCode() == ui::ctrlLeft()) {
        mainWindow.post(ui::Event::Contracted, controlId_, mainWindow.choice(controlId_));
      } else if (mainWindow.keyCode() == ui::kMouseLeft2) {
        getWeb(mainWindow);
      }
      return;
    default:
      return;
  }
}

}  // namespace vellico::app
