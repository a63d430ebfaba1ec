#include "app/windows/relation_tree.h"

#include <QtCore/qnamespace.h>

#include <QClipboard>
#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

#include "app/windows/bookmark_form.h"
#include "app/windows/clipboard_monitor.h"
#include "app/windows/folder_form.h"
#include "app/windows/global_state.h"
#include "data/referential_integrity.h"
#include "data/standard_warning.h"
#include "data/table_declarations.h"
#include "data/warning_numbers.h"
#include "repository/address_display.h"
#include "repository/field_text.h"
#include "resources/resource_names.h"
#include "runtime/error_state.h"
#include "runtime/locale_tables.h"
#include "store/operations.h"
#include "ui/key_codes.h"
#include "ui/popup_menu.h"

namespace vellico::app {
namespace {

constexpr std::string_view kBookmarkWord = "vellic";
constexpr std::size_t kTipNotesLength = 500;

// At most `length` bytes of a field text, never inside a reference.
std::string_view cutFieldText(std::string_view text, std::size_t length) {
  std::size_t end = std::min(length, text.size());
  const std::size_t start = text.rfind("&#x", end == 0 ? 0 : end - 1);
  if (start != std::string_view::npos && start < end) {
    const std::size_t close = text.find(';', start);
    if (close == std::string_view::npos || close >= end) end = start;
  }
  return text.substr(0, end);
}

using runtime::lastError;

}  // namespace

RelationTree::RelationTree(OpenAddress openAddress) : openAddress_(std::move(openAddress)) {}

ui::ControlDescription RelationTree::control(int id) const {
  controlId_ = id;
  ui::ListBinding binding = lines_.binding();
  binding.tip = [this](std::size_t position) { return tipOf(position); };
  return ui::tree(id, std::move(binding), 3, 42, 150, 146)
      .column(800)
      .showing(200)
      .following(ui::kGrowsWide | ui::kGrowsHigh)
      .draggingEntries();
}

void RelationTree::configure(ui::Window& mainWindow) {
  mainWindow.setIcon(controlId_, 1, resources::kClosedFolderIcon);
  mainWindow.setIcon(controlId_, 2, resources::kOpenedFolderIcon);
  mainWindow.select(controlId_, 1);
  mainWindow.alert(controlId_, ui::ctrlRight());
  mainWindow.alert(controlId_, ui::ctrlLeft());
  mainWindow.alert(controlId_, ui::kMouseLeft2);
  for (const ui::KeyCode key :
       {ui::keyCode(Qt::Key_Return, 0), ui::keyCode(Qt::Key_Enter, Qt::KeypadModifier),
        ui::keyCode(Qt::Key_Delete, 0), ui::keyCode(Qt::Key_F2, 0),
        ui::keyCode(Qt::Key_C, Qt::ControlModifier)}) {
    mainWindow.alert(controlId_, key);
  }
}

void RelationTree::readFailed(ui::Window& mainWindow) {
  data::standardWarning(data::WarningNumber::kRecordRetrievalFailed, kBookmarkWord);
  mainWindow.postClose();
}

void RelationTree::fillLines() {
  lines_.fill(snapshot_, snapshot_.matches(findWords_));
}

void RelationTree::loadFolders(ui::Window& mainWindow) {
  if (!snapshot_.read()) {
    readFailed(mainWindow);
    lines_.showHintOnly();
    return;
  }
  fillLines();
}

// Reloads the record of current_ into its buffer; false when it could not
// be read (another copy deleted it), leaving the entry's text as it was.
bool RelationTree::reloadRecord() {
  if (current_.position.empty()) return false;
  switch (std::abs(current_.level)) {
    case kFolderLevel:
      store::KeyReget(data::folKeyFolder, current_.position);
      return lastError() == 0;
    case kBookmarkLevel:
      store::Reget(data::bookmarkTable, current_.position);
      return lastError() == 0;
    default:
      return false;
  }
}

void RelationTree::reloadAndFormat() {
  if (!reloadRecord()) return;
  if (std::abs(current_.level) == kFolderLevel) {
    lookAsFolder(current_, data::folFolder().text());
  } else {
    lookAsBookmark(current_, data::velTitle().text());
  }
}

void RelationTree::loadLevel(ui::Window&, std::size_t choice) {
  // What a find shows expanded is not the user's to remember.
  if (!lines_.expand(choice, !finding())) return;
  lines_.entries().get(choice, current_);
  reloadAndFormat();
  lines_.entries().put(choice, current_);
  if (current_.level != kFolderLevel) return;
  const std::size_t folder = snapshot_.folderAt(current_.position);
  if (folder < snapshot_.folders().size()) {
    lines_.insertBookmarks(choice, snapshot_, folder, snapshot_.matches(findWords_));
  }
}

void RelationTree::unloadLevel(ui::Window&, std::size_t choice) {
  if (!lines_.collapse(choice, !finding())) return;
  lines_.entries().get(choice, current_);
  reloadAndFormat();
  lines_.entries().put(choice, current_);
  lines_.removeChildren(choice);
}

void RelationTree::selectNewItem(ui::Window& mainWindow) {
  if (newItemLevel_ == 0) return;
  if (const std::size_t line = lines_.find(newItemLevel_, newItemPosition_); line != 0) {
    mainWindow.select(controlId_, line);
  }
}

void RelationTree::refreshTree(ui::Window& mainWindow) {
  // The old lines stay until the new ones replace them: a lock wait while
  // the tables are read lets the window repaint, and the view draws the
  // lines' texts from this list.
  loadFolders(mainWindow);
  selectNewItem(mainWindow);
  showStatus(mainWindow);
}

// The selected line becomes the one to select again after the lines change.
void RelationTree::keepSelection(ui::Window& mainWindow) {
  if (lines_.entries().get(mainWindow.choice(controlId_), current_)) {
    newItemLevel_ = current_.level;
    newItemPosition_ = current_.position;
  }
}

void RelationTree::refreshOnFocus(ui::Window& mainWindow) {
  keepSelection(mainWindow);
  refreshTree(mainWindow);
}

void RelationTree::setFindText(ui::Window& mainWindow, std::string_view text) {
  FindWords words(text);
  if (words.words() == findWords_.words()) return;
  // The selected entry stays selected when the new list still shows it.
  keepSelection(mainWindow);
  findWords_ = std::move(words);
  fillLines();
  selectNewItem(mainWindow);
  showStatus(mainWindow);
}

void RelationTree::setSortByTitle(ui::Window& mainWindow, bool byTitle) {
  if (snapshot_.byTitle() == byTitle) return;
  snapshot_.order(byTitle);
  keepSelection(mainWindow);
  fillLines();
  selectNewItem(mainWindow);
}

bool RelationTree::readChoice(ui::Window& mainWindow) {
  return lines_.entries().get(mainWindow.choice(controlId_), current_);
}

// A record that another copy of the program deleted since the last rebuild
// cannot be reloaded; the form must not then run on a stale buffer, whose
// change or delete would land on whatever record the table read last.
bool RelationTree::reloadForAction(ui::Window& mainWindow) {
  if (reloadRecord()) return true;
  data::standardWarning(data::WarningNumber::kRecordRetrievalFailed, kBookmarkWord);
  refreshTree(mainWindow);
  return false;
}

void RelationTree::editFolder(ui::Window& mainWindow) {
  if (isUnfiledLine(current_)) return;
  if (!reloadForAction(mainWindow)) return;
  globals().globalRequest = Request::kChange;
  updateFolder();
  if (globals().globalResponse != Response::kCompleted) return;
  newItemLevel_ = kFolderLevel;
  // The folder's position through its key changes with its name.
  newItemPosition_ = store::KeyPosition(data::folKeyFolder);
  refreshTree(mainWindow);
}

void RelationTree::editBookmark(ui::Window& mainWindow) {
  if (!reloadForAction(mainWindow)) return;
  const std::string position = current_.position;
  globals().globalRequest = Request::kChange;
  updateBookmarks();
  if (globals().globalResponse != Response::kCompleted) return;
  newItemLevel_ = kBookmarkLevel;
  newItemPosition_ = position;
  refreshTree(mainWindow);
}

void RelationTree::editEntry(ui::Window& mainWindow) {
  if (!readChoice(mainWindow)) return;
  switch (std::abs(current_.level)) {
    case kFolderLevel:
      return editFolder(mainWindow);
    case kBookmarkLevel:
      return editBookmark(mainWindow);
    default:
      return;
  }
}

void RelationTree::removeEntry(ui::Window& mainWindow) {
  if (!readChoice(mainWindow)) return;
  const std::int32_t level = std::abs(current_.level);
  if (level != kFolderLevel && level != kBookmarkLevel) return;
  if (isUnfiledLine(current_)) return;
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
      if (openAddress_) openAddress_(data::velAddress().trimmed());
      return;
    default:
      return;
  }
}

void RelationTree::copyAddress(ui::Window& mainWindow) {
  if (!readChoice(mainWindow) || std::abs(current_.level) != kBookmarkLevel) return;
  const TreeSnapshot::Bookmark* bookmark = snapshot_.bookmarkAt(current_.position);
  if (bookmark == nullptr) return;
  const QString address = platform::displayedAddress(snapshot_.addressOf(*bookmark));
  if (address.isEmpty()) return;
  // Before the clipboard announces it: the next check already knows it.
  ignoreCopiedText(address);
  QGuiApplication::clipboard()->setText(address);
}

std::string RelationTree::tipOf(std::size_t position) const {
  const ui::MemoryList<RelTreeEntry>& lines = lines_.entries();
  if (position == 0 || position > lines.count()) return {};
  const RelTreeEntry& line = lines.at(position);
  if (std::abs(line.level) != kBookmarkLevel) return {};
  const TreeSnapshot::Bookmark* bookmark = snapshot_.bookmarkAt(line.position);
  if (bookmark == nullptr) return {};
  std::string tip =
      platform::encodeFieldText(platform::displayedAddress(snapshot_.addressOf(*bookmark)));
  std::string_view notes = snapshot_.notesOf(*bookmark);
  if (!notes.empty()) {
    // A tip is no place for a long text: its start says what it is.
    const bool cut = notes.size() > kTipNotesLength;
    if (cut) notes = cutFieldText(notes, kTipNotesLength);
    tip += "\n\n";
    tip += notes;
    if (cut) tip += "...";
  }
  return tip;
}

std::string RelationTree::statusText(ui::Window& mainWindow) const {
  const std::size_t choice = mainWindow.choice(controlId_);
  const ui::MemoryList<RelTreeEntry>& lines = lines_.entries();
  if (choice == 0 || choice > lines.count()) return {};
  const RelTreeEntry& line = lines.at(choice);
  if (std::abs(line.level) != kBookmarkLevel) return {};
  const TreeSnapshot::Bookmark* bookmark = snapshot_.bookmarkAt(line.position);
  if (bookmark == nullptr) return {};
  return platform::encodeFieldText(platform::displayedAddress(snapshot_.addressOf(*bookmark)));
}

void RelationTree::showStatus(ui::Window& mainWindow) {
  if (statusId_ == 0) return;
  const std::string text = statusText(mainWindow);
  if (text != mainWindow.text(statusId_)) mainWindow.setText(statusId_, text);
}

void RelationTree::newBookmark(ui::Window& mainWindow) {
  // The folder of the selected entry, or of the bookmark selected.
  std::string folder;
  if (readChoice(mainWindow)) {
    std::size_t f = snapshot_.folders().size();
    if (isFolderLine(current_)) {
      f = snapshot_.folderAt(current_.position);
    } else if (std::abs(current_.level) == kBookmarkLevel) {
      f = snapshot_.folderOfBookmark(current_.position);
    }
    if (f < snapshot_.folders().size() && f != snapshot_.unfiled()) {
      folder = snapshot_.folders()[f].name;
    }
  }
  data::bookmarkRecord.fill(' ');
  data::velFolder() = folder;
  globals().globalRequest = Request::kInsert;
  updateBookmarks();
  if (globals().globalResponse != Response::kCompleted) return;
  newItemLevel_ = kBookmarkLevel;
  newItemPosition_ = store::Position(data::bookmarkTable);
  // The new bookmark shows in its folder, expanded.
  for (const TreeSnapshot::Folder& node : snapshot_.folders()) {
    if (!node.position.empty() && runtime::textEqualsUpper(node.name, data::velFolder().text())) {
      lines_.rememberExpanded(node.position);
    }
  }
  if (data::velFolder().trimmed().empty()) lines_.rememberExpanded({});
  refreshTree(mainWindow);
}

void RelationTree::newFolder(ui::Window& mainWindow) {
  data::folderRecord.fill(' ');
  globals().globalRequest = Request::kInsert;
  updateFolder();
  if (globals().globalResponse != Response::kCompleted) return;
  newItemLevel_ = kFolderLevel;
  newItemPosition_ = store::KeyPosition(data::folKeyFolder);
  refreshTree(mainWindow);
}

void RelationTree::moveBookmark(ui::Window& mainWindow, std::size_t dragged, std::size_t target) {
  const ui::MemoryList<RelTreeEntry>& lines = lines_.entries();
  if (dragged == 0 || dragged > lines.count()) return;
  const RelTreeEntry bookmark = lines.at(dragged);
  if (std::abs(bookmark.level) != kBookmarkLevel) return;
  // A bookmark's line stands for the folder it is listed under.
  std::size_t folderLine = target;
  while (folderLine > 0 && folderLine <= lines.count() && !isFolderLine(lines.at(folderLine))) {
    --folderLine;
  }
  if (folderLine == 0 || folderLine > lines.count()) return;
  const std::size_t folder = snapshot_.folderAt(lines.at(folderLine).position);
  if (folder >= snapshot_.folders().size()) return;
  current_ = bookmark;
  if (!reloadForAction(mainWindow)) return;
  const std::string name =
      folder == snapshot_.unfiled() ? std::string() : snapshot_.folders()[folder].name;
  if (runtime::textEqualsUpper(data::velFolder().text(), name) &&
      !(name.empty() && !data::velFolder().trimmed().empty())) {
    return;
  }
  data::velFolder() = name;
  if (data::riUpdateVellic() != data::kRiDone) {
    refreshTree(mainWindow);
    return;
  }
  newItemLevel_ = kBookmarkLevel;
  newItemPosition_ = bookmark.position;
  lines_.rememberExpanded(snapshot_.folders()[folder].position);
  refreshTree(mainWindow);
}

void RelationTree::handleKey(ui::Window& mainWindow) {
  const ui::KeyCode key = mainWindow.keyCode();
  if (key == ui::ctrlRight()) {
    mainWindow.post(ui::Event::Expanded, controlId_, mainWindow.choice(controlId_));
  } else if (key == ui::ctrlLeft()) {
    mainWindow.post(ui::Event::Contracted, controlId_, mainWindow.choice(controlId_));
  } else if (key == ui::kMouseLeft2) {
    getWeb(mainWindow);
  } else if (key == ui::keyCode(Qt::Key_Return, 0) ||
             key == ui::keyCode(Qt::Key_Enter, Qt::KeypadModifier)) {
    // Return opens a bookmark; on a folder it opens or closes it.
    if (!readChoice(mainWindow)) return;
    if (std::abs(current_.level) == kBookmarkLevel) return getWeb(mainWindow);
    if (isFolderLine(current_)) {
      mainWindow.post(current_.loaded == 1 ? ui::Event::Contracted : ui::Event::Expanded,
                      controlId_, mainWindow.choice(controlId_));
    }
  } else if (key == ui::keyCode(Qt::Key_Delete, 0)) {
    removeEntry(mainWindow);
  } else if (key == ui::keyCode(Qt::Key_F2, 0)) {
    editEntry(mainWindow);
  } else if (key == ui::keyCode(Qt::Key_C, Qt::ControlModifier)) {
    copyAddress(mainWindow);
  }
}

void RelationTree::handleEvent(ui::Window& mainWindow) {
  if (mainWindow.field() != controlId_) return;
  handleTreeEvent(mainWindow);
  showStatus(mainWindow);
}

void RelationTree::handleTreeEvent(ui::Window& mainWindow) {
  switch (mainWindow.event()) {
    case ui::Event::NewSelection:
      if (ui::lastKeyCode() != ui::kMouseRight) return;
      switch (ui::popup(kTreePopup)) {
        case 1:
          return editEntry(mainWindow);
        case 2:
          return removeEntry(mainWindow);
        case 3:
          return newBookmark(mainWindow);
        case 4:
          return newFolder(mainWindow);
        case 5:
          return copyAddress(mainWindow);
        default:
          return;
      }
    case ui::Event::Expanded:
      return loadLevel(mainWindow, mainWindow.entry());
    case ui::Event::Contracted:
      return unloadLevel(mainWindow, mainWindow.entry());
    case ui::Event::Dropped:
      return moveBookmark(mainWindow, mainWindow.draggedEntry(), mainWindow.entry());
    case ui::Event::AlertKey:
      return handleKey(mainWindow);
    default:
      return;
  }
}

}  // namespace vellico::app
