#include "app/windows/relation_tree.h"

#include <QtCore/qnamespace.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <utility>

#include "app/windows/bookmark_form.h"
#include "app/windows/folder_form.h"
#include "app/windows/global_state.h"
#include "data/referential_integrity.h"
#include "data/standard_warning.h"
#include "data/table_declarations.h"
#include "resources/resource_names.h"
#include "runtime/error_codes.h"
#include "runtime/error_state.h"
#include "runtime/locale_tables.h"
#include "store/operations.h"
#include "ui/key_codes.h"
#include "ui/popup_menu.h"

namespace vellico::app {
namespace {

constexpr int kRecordRetrievalWarning = 35;
constexpr std::string_view kBookmarkWord = "vellic";
constexpr std::size_t kDisplayLength = 200;
constexpr std::int32_t kBookmarkColour = 255;  // bookmark titles are red

int lastError() {
  return runtime::errorState().code();
}

bool loadedLess(const LoadedEntry& a, const LoadedEntry& b) {
  if (a.level != b.level) return a.level < b.level;
  return a.position < b.position;
}

// A stored text as a tree line shows it: the one place where the tree turns
// a field's bytes into its display.
std::string_view displayed(std::string_view stored) {
  return runtime::trimTrailingBlanks(stored).substr(0, kDisplayLength);
}
std::string displayOf(std::string_view stored) {
  return std::string(displayed(stored));
}

// Folder names compare as the folder key does: ignoring letter case.
std::string folderKey(std::string_view name) {
  std::string key(runtime::trimTrailingBlanks(name));
  for (char& c : key) c = static_cast<char>(runtime::toUpper(static_cast<std::uint8_t>(c)));
  return key;
}

// All of a line but its text, which the view reads from the entry: a find
// can list a hundred thousand lines.
ui::ListRow lookOf(const RelTreeEntry& entry) {
  ui::ListRow row;
  row.normalFg = entry.normalFg;
  row.normalBg = entry.normalBg;
  row.selectedFg = entry.selectedFg;
  row.selectedBg = entry.selectedBg;
  row.icon = entry.icon;
  row.level = entry.level;
  return row;
}

bool isFolderLine(const RelTreeEntry& entry) {
  return std::abs(entry.level) == kFolderLevel;
}

// Unfiled is a folder line without a folder record.
bool isUnfiledLine(const RelTreeEntry& entry) {
  return isFolderLine(entry) && entry.position.empty();
}

}  // namespace

RelationTree::RelationTree(OpenAddress openAddress) : openAddress_(std::move(openAddress)) {}

ui::ControlDescription RelationTree::control(int id) const {
  controlId_ = id;
  return ui::tree(id,
                  ui::bindListKeepingTexts(
                      queue_, lookOf,
                      [](const RelTreeEntry& entry) -> std::string_view { return entry.display; }),
                  3, 42, 150, 156)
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
        ui::keyCode(Qt::Key_Delete, 0), ui::keyCode(Qt::Key_F2, 0)}) {
    mainWindow.alert(controlId_, key);
  }
}

void RelationTree::formatFolder(std::string_view name) {
  current_.display = displayOf(name);
  current_.normalFg = -1;
  current_.normalBg = -1;
  current_.selectedFg = -1;
  current_.selectedBg = -1;
  current_.icon = 1;
}

void RelationTree::formatBookmark(std::string_view title) {
  current_.display = displayOf(title);
  current_.normalFg = kBookmarkColour;
  current_.normalBg = -1;
  current_.selectedFg = -1;
  current_.selectedBg = -1;
  current_.icon = 2;
}

void RelationTree::insertCurrent() {
  queue_.insert(queue_.pointer() + 1, current_);
}

void RelationTree::readFailed(ui::Window& mainWindow) {
  data::standardWarning(kRecordRetrievalWarning, kBookmarkWord);
  mainWindow.postClose();
}

// Both tables into memory: every folder in key order, every bookmark in
// record order, which within one folder is the order of VEL:KeyFolder.
bool RelationTree::readTables(ui::Window& mainWindow) {
  folders_.clear();
  bookmarks_.clear();
  titles_.clear();
  findIndex_.clear();
  std::unordered_map<std::string, std::uint32_t> folderByKey;
  store::SetKey(data::folKeyFolder);
  for (;;) {
    store::Next(data::folderTable);
    if (lastError() == ErrorCode::kRecordNotAvailable) break;
    if (lastError() != 0) {
      readFailed(mainWindow);
      return false;
    }
    folderByKey.emplace(folderKey(data::folFolder().text()),
                        static_cast<std::uint32_t>(folders_.size()));
    folders_.push_back(FolderNode{
        std::string(data::folFolder().trimmed()), store::KeyPosition(data::folKeyFolder), {}});
  }
  const auto unfiled = static_cast<std::uint32_t>(folders_.size());
  folders_.push_back(FolderNode{std::string(kUnfiledFolderName), {}, {}});

  // Read in record order, then set side by side per folder.
  std::vector<BookmarkNode> read;
  std::string readTitles;
  std::vector<std::uint32_t> perFolder(folders_.size(), 0);
  const std::int32_t records = store::Records(data::bookmarkTable);
  if (records > 0) {
    read.reserve(static_cast<std::size_t>(records));
    findIndex_.reserve(static_cast<std::size_t>(records));
  }
  store::SetFile(data::bookmarkTable);
  for (;;) {
    store::Next(data::bookmarkTable);
    if (lastError() == ErrorCode::kRecordNotAvailable) break;
    if (lastError() != 0) {
      folders_.clear();
      findIndex_.clear();
      readFailed(mainWindow);
      return false;
    }
    const auto found = folderByKey.find(folderKey(data::velFolder().text()));
    const std::uint32_t folder = found != folderByKey.end() ? found->second : unfiled;
    const auto number = static_cast<std::uint32_t>(
        findIndex_.add({data::velTitle().text(), data::velAddress().text(), data::velNotes().text(),
                        data::velFolder().text()}));
    const std::string_view title = displayed(data::velTitle().text());
    read.push_back(BookmarkNode{store::Position(data::bookmarkTable), folder, number,
                                static_cast<std::uint32_t>(readTitles.size()),
                                static_cast<std::uint32_t>(title.size())});
    readTitles.append(title);
    ++perFolder[folder];
  }
  std::vector<std::uint32_t> next(folders_.size(), 0);
  for (std::size_t f = 0, at = 0; f < folders_.size(); ++f) {
    next[f] = static_cast<std::uint32_t>(at);
    at += perFolder[f];
    folders_[f].bookmarks.reserve(perFolder[f]);
  }
  bookmarks_.resize(read.size());
  for (BookmarkNode& bookmark : read) {
    const std::uint32_t slot = next[bookmark.folder]++;
    folders_[bookmark.folder].bookmarks.push_back(slot);
    bookmarks_[slot] = std::move(bookmark);
  }
  read = {};
  titles_.reserve(readTitles.size());
  for (BookmarkNode& bookmark : bookmarks_) {
    const std::string_view title =
        std::string_view(readTitles).substr(bookmark.titleAt, bookmark.titleLength);
    bookmark.titleAt = static_cast<std::uint32_t>(titles_.size());
    titles_.append(title);
  }
  orderBookmarks();
  return true;
}

void RelationTree::orderBookmarks() {
  for (FolderNode& folder : folders_) {
    if (sortByTitle_) {
      std::stable_sort(folder.bookmarks.begin(), folder.bookmarks.end(),
                       [this](std::uint32_t a, std::uint32_t b) {
                         return runtime::compareTextUpper(titleOf(bookmarks_[a]),
                                                          titleOf(bookmarks_[b])) < 0;
                       });
    } else {
      std::sort(folder.bookmarks.begin(), folder.bookmarks.end());
    }
  }
}

void RelationTree::insertFolder(std::size_t folder, bool expanded, bool hasBookmarks) {
  current_ = RelTreeEntry{};
  current_.position = folders_[folder].position;
  current_.loaded = expanded ? 1 : 0;
  current_.level = expanded || !hasBookmarks ? kFolderLevel : -kFolderLevel;
  formatFolder(folders_[folder].name);
  insertCurrent();
}

// Which bookmarks the find text matches, by number; empty when not finding.
std::vector<char> RelationTree::findMatches() {
  std::vector<char> matches;
  if (!finding()) return matches;
  matches.assign(findIndex_.size(), 0);
  for (const std::size_t n : findIndex_.find(findWords_)) matches[n] = 1;
  return matches;
}

// The folder's bookmarks after the current entry; while finding, only those
// marked in `matches`.
void RelationTree::insertBookmarks(std::size_t folder, const std::vector<char>& matches) {
  for (const std::uint32_t n : folders_[folder].bookmarks) {
    const BookmarkNode& bookmark = bookmarks_[n];
    if (finding() && matches[bookmark.found] == 0) continue;
    // Built in place and moved in: a find can list every bookmark.
    RelTreeEntry entry;
    entry.position = bookmark.position;
    entry.level = kBookmarkLevel;
    entry.display = titleOf(bookmark);
    entry.normalFg = kBookmarkColour;
    entry.icon = 2;
    queue_.insert(queue_.pointer() + 1, std::move(entry));
  }
}

// The list from what the last rebuild read: the hint line, the folders, and
// Unfiled when it has bookmarks.
void RelationTree::fillList() {
  queue_.clear();
  current_ = RelTreeEntry{};
  current_.display = kTreeHint;
  insertCurrent();
  if (folders_.empty()) return;
  const std::vector<char> matches = findMatches();
  queue_.reserve(1 + folders_.size() + (finding() ? bookmarks_.size() : 0));
  const std::size_t unfiled = folders_.size() - 1;
  for (std::size_t f = 0; f < folders_.size(); ++f) {
    const FolderNode& folder = folders_[f];
    if (finding()) {
      const bool any =
          std::any_of(folder.bookmarks.begin(), folder.bookmarks.end(),
                      [&](std::uint32_t n) { return matches[bookmarks_[n].found] != 0; });
      if (!any) continue;
      insertFolder(f, true, true);
    } else {
      if (f == unfiled && folder.bookmarks.empty()) continue;
      const bool expanded =
          loadedQueue_.findSorted(LoadedEntry{kFolderLevel, folder.position}, loadedLess) != 0;
      insertFolder(f, expanded, !folder.bookmarks.empty());
      if (!expanded) continue;
    }
    insertBookmarks(f, matches);
  }
}

void RelationTree::loadFolders(ui::Window& mainWindow) {
  if (!readTables(mainWindow)) {
    queue_.clear();
    current_ = RelTreeEntry{};
    current_.display = kTreeHint;
    insertCurrent();
    return;
  }
  fillList();
}

std::size_t RelationTree::folderOf(const RelTreeEntry& entry) const {
  if (entry.position.empty()) return folders_.size() - 1;
  for (std::size_t f = 0; f + 1 < folders_.size(); ++f) {
    if (folders_[f].position == entry.position) return f;
  }
  return folders_.size();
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
    formatFolder(data::folFolder().text());
  } else {
    formatBookmark(data::velTitle().text());
  }
}

void RelationTree::loadLevel(ui::Window&, std::size_t choice) {
  currentChoice_ = static_cast<std::int32_t>(choice);
  if (!queue_.get(choice, current_)) return;
  if (current_.loaded == 1) return;
  current_.level = std::abs(current_.level);
  queue_.put(choice, current_);
  current_.loaded = 1;
  // What a find shows expanded is not the user's to remember.
  if (!finding()) {
    loadedQueue_.addSorted(LoadedEntry{current_.level, current_.position}, loadedLess);
  }
  reloadAndFormat();
  queue_.put(choice, current_);
  if (current_.level != kFolderLevel) return;
  const std::size_t folder = folderOf(current_);
  if (folder < folders_.size()) insertBookmarks(folder, findMatches());
}

void RelationTree::unloadLevel(ui::Window&, std::size_t choice) {
  currentChoice_ = static_cast<std::int32_t>(choice);
  if (!queue_.get(choice, current_)) return;
  if (current_.loaded == 0) return;
  current_.level = -std::abs(current_.level);
  queue_.put(choice, current_);
  current_.loaded = 0;
  if (!finding()) {
    const LoadedEntry key{std::abs(current_.level), current_.position};
    if (const std::size_t found = loadedQueue_.findSorted(key, loadedLess); found != 0) {
      loadedQueue_.remove(found);
    }
  }
  reloadAndFormat();
  queue_.put(choice, current_);
  currentLevel_ = std::abs(current_.level);
  const std::size_t next = choice + 1;
  while (next <= queue_.count() && std::abs(queue_.at(next).level) > currentLevel_) {
    queue_.remove(next);
  }
}

void RelationTree::selectNewItem(ui::Window& mainWindow) {
  if (newItemLevel_ == 0) return;
  for (std::size_t p = 1; p <= queue_.count(); ++p) {
    const RelTreeEntry& entry = queue_.at(p);
    if (std::abs(entry.level) == std::abs(newItemLevel_) && entry.position == newItemPosition_) {
      mainWindow.select(controlId_, p);
      return;
    }
  }
}

void RelationTree::refreshTree(ui::Window& mainWindow) {
  // The old lines stay until the new ones replace them: a lock wait while
  // the tables are read lets the window repaint, and the view draws the
  // lines' texts from this list.
  loadFolders(mainWindow);
  selectNewItem(mainWindow);
}

void RelationTree::refreshOnFocus(ui::Window& mainWindow) {
  currentChoice_ = static_cast<std::int32_t>(mainWindow.choice(controlId_));
  if (queue_.get(static_cast<std::size_t>(currentChoice_), current_)) {
    newItemLevel_ = current_.level;
    newItemPosition_ = current_.position;
  }
  refreshTree(mainWindow);
}

void RelationTree::setFindText(ui::Window& mainWindow, std::string_view text) {
  FindWords words(text);
  if (words.words() == findWords_.words()) return;
  // The selected entry stays selected when the new list still shows it.
  if (queue_.get(mainWindow.choice(controlId_), current_)) {
    newItemLevel_ = current_.level;
    newItemPosition_ = current_.position;
  }
  findWords_ = std::move(words);
  fillList();
  selectNewItem(mainWindow);
}

void RelationTree::setSortByTitle(ui::Window& mainWindow, bool byTitle) {
  if (sortByTitle_ == byTitle) return;
  sortByTitle_ = byTitle;
  orderBookmarks();
  if (queue_.get(mainWindow.choice(controlId_), current_)) {
    newItemLevel_ = current_.level;
    newItemPosition_ = current_.position;
  }
  fillList();
  selectNewItem(mainWindow);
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

void RelationTree::newBookmark(ui::Window& mainWindow) {
  // The folder of the selected entry, or of the bookmark selected.
  std::string folder;
  if (readChoice(mainWindow)) {
    std::size_t f = folders_.size();
    if (isFolderLine(current_)) {
      f = folderOf(current_);
    } else if (std::abs(current_.level) == kBookmarkLevel) {
      for (const BookmarkNode& b : bookmarks_) {
        if (b.position == current_.position) f = b.folder;
      }
    }
    if (f + 1 < folders_.size()) folder = folders_[f].name;
  }
  data::bookmarkRecord.fill(' ');
  data::velFolder() = folder;
  globals().globalRequest = Request::kInsert;
  updateBookmarks();
  if (globals().globalResponse != Response::kCompleted) return;
  newItemLevel_ = kBookmarkLevel;
  newItemPosition_ = store::Position(data::bookmarkTable);
  // The new bookmark shows in its folder, expanded.
  for (const FolderNode& node : folders_) {
    if (!node.position.empty() && runtime::textEqualsUpper(node.name, data::velFolder().text())) {
      loadedQueue_.addSorted(LoadedEntry{kFolderLevel, node.position}, loadedLess);
    }
  }
  if (data::velFolder().trimmed().empty()) {
    loadedQueue_.addSorted(LoadedEntry{kFolderLevel, {}}, loadedLess);
  }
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
  if (!queue_.get(dragged, current_) || std::abs(current_.level) != kBookmarkLevel) return;
  const RelTreeEntry bookmark = current_;
  // A bookmark's line stands for the folder it is listed under.
  std::size_t folderLine = target;
  while (folderLine > 0 && folderLine <= queue_.count() && !isFolderLine(queue_.at(folderLine))) {
    --folderLine;
  }
  if (folderLine == 0 || folderLine > queue_.count()) return;
  const std::size_t folder = folderOf(queue_.at(folderLine));
  if (folder >= folders_.size()) return;
  current_ = bookmark;
  if (!reloadForAction(mainWindow)) return;
  const std::string name = folder + 1 == folders_.size() ? std::string() : folders_[folder].name;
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
  loadedQueue_.addSorted(LoadedEntry{kFolderLevel, folders_[folder].position}, loadedLess);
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
        case 2:
          return removeEntry(mainWindow);
        case 3:
          return newBookmark(mainWindow);
        case 4:
          return newFolder(mainWindow);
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
