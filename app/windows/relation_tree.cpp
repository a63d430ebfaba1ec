/*
 * Shows folders and bookmarks as tree lines and carries out what the user does with them. Data
 * flows from the repository into snapshot_ and from there into lines_, which the control draws;
 * edits, moves and deletes go to the repository and come back through refreshTree(). Events enter
 * at handleEvent(), and most actions copy the chosen line into current_ first. Line positions
 * start at 1 and change with each fill, so the newItem members carry the selection across by kind
 * and id. A folder index equal to the folder count means "no folder".
 */
#include "app/windows/relation_tree.h"

#include <QtCore/qnamespace.h>

#include <QClipboard>
#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

#include "app/find/address_match.h"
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
#include "ui/message_box.h"
#include "ui/popup_menu.h"

namespace vellico::app {
namespace {

constexpr std::string_view kBookmarkWord = "vellic";
constexpr std::size_t kTipNotesLength = 500;

// At most `length` bytes of a field text, never inside a reference.
std::string_view cutFieldText(std::string_view text, std::size_t length) {
  // Cutting "ab&#x20AC;cd" to 5 bytes would end inside the reference: its start is found at 2 and
  // its ";" at 9, past the cut, so only "ab" is kept. With a length of 10 the reference is
  // complete and stays.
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
  // The other methods address the control by this id, so control() has to be called before
  // configure() or any event.
  controlId_ = id;
  ui::ListBinding binding = lines_.binding();
  // The binding holds `this`, so the RelationTree must stay at its address and outlive the
  // control.
  binding.tip = [this](std::size_t position) { return tipOf(position); };
  // Whole titles and names: the view cuts a line only where the column ends.
  return ui::tree(id, std::move(binding), 3, 42, 150, 146)
      .column(800)
      .following(ui::kGrowsWide | ui::kGrowsHigh)
      .draggingEntries();
}

void RelationTree::configure(ui::Window& mainWindow) {
  mainWindow.setIcon(controlId_, 1, resources::kClosedFolderIcon);
  mainWindow.setIcon(controlId_, 2, resources::kOpenedFolderIcon);
  mainWindow.select(controlId_, 1);
  // handleKey() has a branch for each key alerted from here on; a key added to this list needs one
  // there too.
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

// A failed read also ends the main window, once its loop gets to the posted close.
void RelationTree::readFailed(ui::Window& mainWindow) {
  data::standardWarning(data::WarningNumber::kRecordRetrievalFailed, kBookmarkWord);
  mainWindow.postClose();
}

void RelationTree::fillLines() {
  lines_.fill(snapshot_, snapshot_.matches(findWords_));
}

std::string RelationTree::keptNote(std::string_view stored) const {
  // The address index is made at the first question after it was dropped, so a whole read or a
  // change costs nothing until a note is wanted.
  if (!byAddressMade_) {
    byAddress_.clear();
    byAddress_.reserve(snapshot_.bookmarks().size());
    for (const TreeSnapshot::Bookmark& bookmark : snapshot_.bookmarks()) {
      // emplace() keeps the first bookmark for an address; later ones with an equal comparable
      // address are not entered. forgetKeptAddresses() has to allow for that.
      byAddress_.emplace(comparableStoredAddress(snapshot_.addressOf(bookmark)), bookmark.id);
    }
    byAddressMade_ = true;
  }
  const auto found = byAddress_.find(comparableStoredAddress(stored));
  if (found == byAddress_.end()) return {};
  const TreeSnapshot::Bookmark* bookmark = snapshot_.bookmarkWithId(found->second);
  if (bookmark == nullptr) return {};
  return "Already in " + snapshot_.folders()[bookmark->folder].path + ": " +
         std::string(snapshot_.titleOf(*bookmark));
}

// Must run before the snapshot takes the changes, because it compares with the addresses held so
// far. If bookmarks 7 and 9 share an address and the index names 7, deleting 7 must let 9 be
// found, so the index is dropped; deleting 9 leaves it valid.
void RelationTree::forgetKeptAddresses(const repository::SnapshotChanges& changes) {
  if (!byAddressMade_) return;
  // A bookmark that held its address for the note and now goes or takes
  // another: another one may hold that address too, which only a look over
  // all of them finds, at the next note.
  const auto lets = [&](repository::BookmarkId id, const QString* address) {
    const TreeSnapshot::Bookmark* bookmark = snapshot_.bookmarkWithId(id);
    if (bookmark == nullptr) return;
    const std::string key = comparableStoredAddress(snapshot_.addressOf(*bookmark));
    const auto held = byAddress_.find(key);
    if (held == byAddress_.end() || held->second != id) return;
    // A change that leaves the comparable address as it was, such as a new title, keeps the index.
    if (address != nullptr && comparableStoredAddress(platform::encodeAddress(*address)) == key) {
      return;
    }
    // Drops the whole index instead of one entry; keptNote() builds it again.
    byAddressMade_ = false;
  };
  // A null address stands for a bookmark that goes altogether.
  for (const repository::BookmarkId id : changes.deletedBookmarks) lets(id, nullptr);
  for (const repository::Bookmark& b : changes.bookmarks) lets(b.id, &b.address);
}

// The second half, run after the snapshot has taken the changes: it enters new and changed
// addresses as they are now stored. An address already in the index keeps its first bookmark.
void RelationTree::keepAddresses(const repository::SnapshotChanges& changes) {
  if (!byAddressMade_) return;
  for (const repository::Bookmark& b : changes.bookmarks) {
    if (const TreeSnapshot::Bookmark* bookmark = snapshot_.bookmarkWithId(b.id)) {
      byAddress_.emplace(comparableStoredAddress(snapshot_.addressOf(*bookmark)), b.id);
    }
  }
}

// Tries the cheap way first, applying only what changed since the snapshot's stamp. If the changes
// cannot be had or do not apply, everything is read anew. The result is false when the snapshot is
// empty after that.
bool RelationTree::catchUp(ui::Window& mainWindow) {
  if (repository_ != nullptr && !snapshot_.empty()) {
    const repository::Outcome<repository::SnapshotChanges> changes =
        repository_->changesSince(snapshot_.stamp());
    if (changes.ok()) {
      // This order is needed: the old addresses are looked at before apply(), the new ones after
      // it.
      forgetKeptAddresses(*changes.value);
      if (snapshot_.apply(*changes.value)) {
        keepAddresses(*changes.value);
        fillLines();
        return true;
      }
    }
  }
  loadFolders(mainWindow);
  return !snapshot_.empty();
}

void RelationTree::loadFolders(ui::Window& mainWindow) {
  // Nothing in the index can be relied on after a whole read, whether or not it succeeds.
  byAddressMade_ = false;
  ++wholeReads_;
  if (repository_ == nullptr || !snapshot_.read(*repository_).ok()) {
    readFailed(mainWindow);
    // After a failed read only the hint line stands, so no line is left to act on a record that is
    // not in the snapshot.
    lines_.showHintOnly();
    return;
  }
  fillLines();
}

// Reads the record of current_ into its table's buffer, for the forms;
// false when it could not be read (another copy deleted it).
bool RelationTree::reloadRecord() {
  if (current_.id == 0) return false;
  switch (current_.kind) {
    case LineKind::Folder:
      // The id serves directly as the record's pointer in the table, so no search by key is
      // needed.
      store::GetByPointer(data::folderTable, static_cast<std::int32_t>(current_.id));
      return lastError() == 0;
    case LineKind::Bookmark:
      store::GetByPointer(data::bookmarkTable, static_cast<std::int32_t>(current_.id));
      return lastError() == 0;
    default:
      return false;
  }
}

void RelationTree::loadLevel(ui::Window&, std::size_t choice) {
  // What a find shows expanded is not the user's to remember.
  if (!lines_.expand(choice, !finding())) return;
  // Read again for this line, since the event may concern another line than the one last put into
  // current_.
  lines_.entries().get(choice, current_);
  if (!isFolderLine(current_)) return;
  const std::size_t folder = snapshot_.folderWithId(current_.id);
  // A folder that has left the snapshot gives an index past the end, and nothing is inserted. The
  // children pass the same find words as the rest of the list.
  if (folder < snapshot_.folders().size()) {
    lines_.insertChildren(choice, snapshot_, folder, snapshot_.matches(findWords_));
  }
}

void RelationTree::unloadLevel(ui::Window&, std::size_t choice) {
  // While a find is on, closing a folder is not remembered either, so the user's own open folders
  // come back when the find text is cleared.
  if (!lines_.collapse(choice, !finding())) return;
  lines_.removeChildren(choice);
}

void RelationTree::selectNewItem(ui::Window& mainWindow) {
  if (!newItem_) return;
  if (const std::size_t line = lines_.find(newItemKind_, newItemId_); line != 0) {
    mainWindow.select(controlId_, line);
  }
}

void RelationTree::refreshTree(ui::Window& mainWindow) {
  // The old lines stay until the new ones replace them: a lock wait while
  // the tables are read lets the window repaint, and the view draws the
  // lines' texts from this list.
  catchUp(mainWindow);
  selectNewItem(mainWindow);
  showStatus(mainWindow);
}

// The selected line becomes the one to select again after the lines change.
void RelationTree::keepSelection(ui::Window& mainWindow) {
  // Without a valid choice the item remembered earlier stays the one to select.
  if (lines_.entries().get(mainWindow.choice(controlId_), current_)) {
    newItem_ = true;
    newItemKind_ = current_.kind;
    newItemId_ = current_.id;
  }
}

void RelationTree::refreshOnFocus(ui::Window& mainWindow) {
  // Nothing committed by anyone since the last read: a header check per
  // data file, and the lines stay as they are.
  if (repository_ != nullptr && !snapshot_.empty() &&
      !repository_->changedSince(snapshot_.stamp())) {
    return;
  }
  keepSelection(mainWindow);
  refreshTree(mainWindow);
}

void RelationTree::setFindText(ui::Window& mainWindow, std::string_view text) {
  FindWords words(text);
  // Compares the words, not the text, so typing that yields the same words does not rebuild the
  // list and lose the user's place.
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
  // The lines still stand in their old order here, although the snapshot is already sorted, so the
  // chosen position still names the right entry. After fillLines() it would not.
  keepSelection(mainWindow);
  fillLines();
  selectNewItem(mainWindow);
}

// Fills current_ from the chosen line. On false current_ still holds an earlier line, so callers
// must stop there.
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
  // Copied, because current_ is rewritten whenever a line is read into it.
  const std::uint32_t id = current_.id;
  const std::size_t folder = snapshot_.folderWithId(id);
  // The record may be readable in the table while the snapshot does not know it; then there are no
  // values to hand to the form.
  if (folder >= snapshot_.folders().size() || repository_ == nullptr) return;
  if (!runFolderForm(*repository_, snapshot_.folderValuesOf(folder), snapshot_.folderChoices())) {
    return;
  }
  newItem_ = true;
  newItemKind_ = LineKind::Folder;
  newItemId_ = id;
  refreshTree(mainWindow);
  // Where it is now is shown open.
  if (const std::size_t moved = snapshot_.folderWithId(id); moved < snapshot_.folders().size()) {
    // A folder's line exists only when the folders above it are open, so they are marked open and
    // the lines filled a second time. For a folder at the top level the parent index is past the
    // end and nothing is marked.
    expandTo(snapshot_.folders()[moved].parent);
    fillLines();
    selectNewItem(mainWindow);
  }
}

void RelationTree::editBookmark(ui::Window& mainWindow) {
  if (!reloadForAction(mainWindow)) return;
  const std::uint32_t id = current_.id;
  // Points into the snapshot and is used only up to the form's start; refreshTree() may replace
  // what it points to.
  const TreeSnapshot::Bookmark* bookmark = snapshot_.bookmarkWithId(id);
  if (bookmark == nullptr || repository_ == nullptr) return;
  if (!runBookmarkForm(*repository_, snapshot_.valuesOf(*bookmark), snapshot_.folderChoices())) {
    return;
  }
  newItem_ = true;
  newItemKind_ = LineKind::Bookmark;
  newItemId_ = id;
  refreshTree(mainWindow);
}

void RelationTree::editEntry(ui::Window& mainWindow) {
  if (!readChoice(mainWindow)) return;
  if (isFolderLine(current_)) return editFolder(mainWindow);
  // A line that is neither folder nor bookmark, such as the hint, does nothing.
  if (isBookmarkLine(current_)) return editBookmark(mainWindow);
}

void RelationTree::removeEntry(ui::Window& mainWindow) {
  if (!readChoice(mainWindow)) return;
  // Tests the kind itself, so only lines of these two kinds can lead to a delete.
  if (current_.kind != LineKind::Folder && current_.kind != LineKind::Bookmark) return;
  if (!reloadForAction(mainWindow)) return;
  if (current_.kind == LineKind::Bookmark) {
    // False leaves the lines as they are; a refresh is needed only after a delete.
    if (repository_ != nullptr && deleteBookmarkAsked(*repository_, current_.id)) {
      refreshTree(mainWindow);
    }
    return;
  }
  const std::size_t folder = snapshot_.folderWithId(current_.id);
  if (folder >= snapshot_.folders().size() || repository_ == nullptr) return;
  const TreeSnapshot::Folder& node = snapshot_.folders()[folder];
  // The question gets the name as readable text, the number of bookmarks counted by
  // bookmarksWithin() and whether there are subfolders. `node` refers into the snapshot, so it
  // must not be used after the refresh.
  if (deleteFolderAsked(*repository_, current_.id, platform::decodeFieldText(node.name),
                        static_cast<int>(snapshot_.bookmarksWithin(folder)),
                        !node.folders.empty())) {
    refreshTree(mainWindow);
  }
}

// Serves the double click and Return. A double click on a folder opens its form, whereas
// handleKey() lets Return on a folder open or close it and does not come here.
void RelationTree::getWeb(ui::Window& mainWindow) {
  if (!readChoice(mainWindow)) return;
  if (isFolderLine(current_)) return editFolder(mainWindow);
  if (!isBookmarkLine(current_) || !reloadForAction(mainWindow)) return;
  mainWindow.minimize();
  // The address is taken from the table's record buffer, not from the snapshot, which is why
  // reloadForAction() has to succeed first.
  if (openAddress_) openAddress_(data::velAddress().trimmed());
}

void RelationTree::copyAddress(ui::Window& mainWindow) {
  if (!readChoice(mainWindow) || !isBookmarkLine(current_)) return;
  const TreeSnapshot::Bookmark* bookmark = snapshot_.bookmarkWithId(current_.id);
  if (bookmark == nullptr) return;
  // The clipboard gets the address in its displayed form, taken from the snapshot, so no record is
  // reloaded. An empty address leaves the clipboard's content alone.
  const QString address = platform::displayedAddress(snapshot_.addressOf(*bookmark));
  if (address.isEmpty()) return;
  // Before the clipboard announces it: the next check already knows it.
  ignoreCopiedText(address);
  QGuiApplication::clipboard()->setText(address);
}

std::string RelationTree::tipOf(std::size_t position) const {
  const ui::MemoryList<RelTreeEntry>& lines = lines_.entries();
  // Position 0 and positions past the end give no tip, so the lookup below stays inside the list.
  if (position == 0 || position > lines.count()) return {};
  const RelTreeEntry& line = lines.at(position);
  if (!isBookmarkLine(line)) return {};
  const TreeSnapshot::Bookmark* bookmark = snapshot_.bookmarkWithId(line.id);
  if (bookmark == nullptr) return {};
  // The address is encoded as field text again after being made readable, because the notes are
  // added in their stored form and the tip must be in one encoding.
  std::string tip =
      platform::encodeFieldText(platform::displayedAddress(snapshot_.addressOf(*bookmark)));
  std::string_view notes = snapshot_.notesOf(*bookmark);
  if (!notes.empty()) {
    // A tip is no place for a long text: its start says what it is.
    const bool cut = notes.size() > kTipNotesLength;
    // 500 bytes are shown whole; 501 are cut to 500 or a little less and get the three dots.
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
  // Folder and hint lines give an empty text, which clears the address of the bookmark selected
  // before.
  if (!isBookmarkLine(line)) return {};
  const TreeSnapshot::Bookmark* bookmark = snapshot_.bookmarkWithId(line.id);
  if (bookmark == nullptr) return {};
  return platform::encodeFieldText(platform::displayedAddress(snapshot_.addressOf(*bookmark)));
}

void RelationTree::showStatus(ui::Window& mainWindow) {
  // An id of 0 means that there is no status line to write to.
  if (statusId_ == 0) return;
  const std::string text = statusText(mainWindow);
  if (text != mainWindow.text(statusId_)) mainWindow.setText(statusId_, text);
}

void RelationTree::expandTo(std::size_t folder) {
  // Goes up from `folder` through its parents and stops at an index past the end. With five
  // folders, where 3 lies in 1 and 1 has parent 5, it marks 3 and 1. The chain must not run in a
  // circle, which is one reason why drop() refuses to put a folder below itself. The lines do not
  // change until the next fill.
  for (std::size_t f = folder; f < snapshot_.folders().size(); f = snapshot_.folders()[f].parent) {
    lines_.rememberExpanded(snapshot_.folders()[f].id);
  }
}

void RelationTree::newBookmark(ui::Window& mainWindow) {
  if (repository_ == nullptr) return;
  // In the folder of the selected entry, or of the bookmark selected.
  repository::Bookmark bookmark;
  // With no valid choice, or on the hint line, the new bookmark keeps the default folder of an
  // empty record.
  if (readChoice(mainWindow)) {
    if (current_.kind == LineKind::Folder) {
      bookmark.folder = current_.id;
    } else if (isBookmarkLine(current_)) {
      if (const TreeSnapshot::Bookmark* b = snapshot_.bookmarkWithId(current_.id)) {
        bookmark.folder = snapshot_.folders()[b->folder].id;
      }
    }
  }
  const std::optional<repository::BookmarkId> added =
      runBookmarkForm(*repository_, bookmark, snapshot_.folderChoices());
  if (!added) return;
  newItem_ = true;
  newItemKind_ = LineKind::Bookmark;
  newItemId_ = *added;
  refreshTree(mainWindow);
  // The new bookmark shows in its folder, expanded.
  if (const TreeSnapshot::Bookmark* added = snapshot_.bookmarkWithId(newItemId_)) {
    expandTo(added->folder);
    // Filled once more because the refresh above built the lines before the folder was marked
    // open.
    fillLines();
    selectNewItem(mainWindow);
    showStatus(mainWindow);
  }
}

void RelationTree::newFolder(ui::Window& mainWindow) {
  if (repository_ == nullptr) return;
  // Starts from an empty record: unlike a new bookmark, a new folder does not take its place from
  // the selection.
  const std::optional<repository::FolderId> added =
      runFolderForm(*repository_, repository::Folder{}, snapshot_.folderChoices());
  if (!added) return;
  newItem_ = true;
  newItemKind_ = LineKind::Folder;
  newItemId_ = *added;
  refreshTree(mainWindow);
  if (const std::size_t folder = snapshot_.folderWithId(*added);
      folder < snapshot_.folders().size()) {
    expandTo(snapshot_.folders()[folder].parent);
    fillLines();
    selectNewItem(mainWindow);
  }
}

void RelationTree::writeFailed(const repository::Result& result) {
  ui::message(platform::encodeFieldText(result.message), "Vellico", ui::MessageIcon::Exclamation,
              ui::kButtonOk, ui::kButtonOk);
}

// Translates a line into the folder a drop there would go to: a folder line means itself, a
// bookmark line the folder holding it. Any other line, or none, gives the folder count, which
// callers test with >=.
std::size_t RelationTree::targetFolderOf(std::size_t line) const {
  const ui::MemoryList<RelTreeEntry>& lines = lines_.entries();
  if (line == 0 || line > lines.count()) return snapshot_.folders().size();
  const RelTreeEntry& target = lines.at(line);
  if (isFolderLine(target)) return snapshot_.folderWithId(target.id);
  if (isBookmarkLine(target)) {
    if (const TreeSnapshot::Bookmark* b = snapshot_.bookmarkWithId(target.id)) return b->folder;
  }
  return snapshot_.folders().size();
}

void RelationTree::moveFolder(ui::Window& mainWindow, repository::FolderId id,
                              repository::FolderId parent) {
  // repository_ is used without a test, so callers check it first, as drop() and moveToTopLevel()
  // do.
  const repository::Result moved = repository_->moveFolder(id, parent);
  if (!moved.ok()) writeFailed(moved);
  // Done after a failure as well: the refresh shows where the folder really is, and it stays
  // selected. Only a successful move opens the folders above it.
  newItem_ = true;
  newItemKind_ = LineKind::Folder;
  newItemId_ = id;
  refreshTree(mainWindow);
  // Where it went is shown open.
  if (const std::size_t folder = snapshot_.folderWithId(id);
      moved.ok() && folder < snapshot_.folders().size()) {
    expandTo(snapshot_.folders()[folder].parent);
    fillLines();
    selectNewItem(mainWindow);
  }
}

void RelationTree::drop(ui::Window& mainWindow, std::size_t dragged, std::size_t target) {
  const ui::MemoryList<RelTreeEntry>& lines = lines_.entries();
  if (repository_ == nullptr || dragged == 0 || dragged > lines.count()) return;
  // A copy, not a reference, since the refresh after the move refills the list it came from.
  const RelTreeEntry moved = lines.at(dragged);
  if (moved.kind == LineKind::Folder) {
    // On the hint line: out to the top level.
    if (target >= 1 && target <= lines.count() && lines.at(target).kind == LineKind::Hint) {
      const std::size_t folder = snapshot_.folderWithId(moved.id);
      if (folder >= snapshot_.folders().size() ||
          snapshot_.folders()[folder].parent >= snapshot_.folders().size()) {
        return;  // at the top level already
      }
      return moveFolder(mainWindow, moved.id, repository::kNoFolder);
    }
    const std::size_t into = targetFolderOf(target);
    // The unfiled group can take bookmarks but no folders, so only this branch tests for it.
    if (into >= snapshot_.folders().size() || into == snapshot_.unfiled()) return;
    const std::size_t folder = snapshot_.folderWithId(moved.id);
    if (folder >= snapshot_.folders().size()) return;
    // Not into itself or below it, and not where it is.
    if (snapshot_.isWithin(into, folder) || snapshot_.folders()[folder].parent == into) return;
    return moveFolder(mainWindow, moved.id, snapshot_.folders()[into].id);
  }
  if (!isBookmarkLine(moved)) return;
  const std::size_t into = targetFolderOf(target);
  if (into >= snapshot_.folders().size()) return;
  const TreeSnapshot::Bookmark* bookmark = snapshot_.bookmarkWithId(moved.id);
  // Dropped within its own folder, a bookmark stays as it is and nothing is written.
  if (bookmark == nullptr || bookmark->folder == into) return;
  const repository::Result result =
      repository_->moveBookmark(moved.id, snapshot_.folders()[into].id);
  if (!result.ok()) writeFailed(result);
  newItem_ = true;
  newItemKind_ = LineKind::Bookmark;
  newItemId_ = moved.id;
  // `into` is an index into the present snapshot, so it must be used before the refresh, which may
  // renumber the folders. Marking the folder open first also saves a second fill.
  expandTo(into);
  refreshTree(mainWindow);
}

void RelationTree::moveToTopLevel(ui::Window& mainWindow) {
  if (repository_ == nullptr || !readChoice(mainWindow) || current_.kind != LineKind::Folder) {
    return;
  }
  // A parent index past the end means that the folder is at the top level already, so there is
  // nothing to write.
  const std::size_t folder = snapshot_.folderWithId(current_.id);
  if (folder >= snapshot_.folders().size() ||
      snapshot_.folders()[folder].parent >= snapshot_.folders().size()) {
    return;
  }
  moveFolder(mainWindow, current_.id, repository::kNoFolder);
}

void RelationTree::handleKey(ui::Window& mainWindow) {
  const ui::KeyCode key = mainWindow.keyCode();
  if (key == ui::ctrlRight()) {
    // Posted as an event instead of calling loadLevel(), so that key and mouse take the same way
    // through handleTreeEvent().
    mainWindow.post(ui::Event::Expanded, controlId_, mainWindow.choice(controlId_));
  } else if (key == ui::ctrlLeft()) {
    mainWindow.post(ui::Event::Contracted, controlId_, mainWindow.choice(controlId_));
  } else if (key == ui::kMouseLeft2) {
    getWeb(mainWindow);
  } else if (key == ui::keyCode(Qt::Key_Return, 0) ||
             key == ui::keyCode(Qt::Key_Enter, Qt::KeypadModifier)) {
    // Return opens a bookmark; on a folder it opens or closes it.
    if (!readChoice(mainWindow)) return;
    if (isBookmarkLine(current_)) return getWeb(mainWindow);
    if (isFolderLine(current_)) {
      // `loaded` is 1 for a folder whose children are showing, so Return switches between open and
      // closed.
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
  // Events of the window's other controls, and those of the window itself, pass by here untouched.
  if (mainWindow.field() != controlId_) return;
  handleTreeEvent(mainWindow);
  // Runs after each event on the tree, so the address shown follows the selection however it was
  // changed.
  showStatus(mainWindow);
}

void RelationTree::handleTreeEvent(ui::Window& mainWindow) {
  switch (mainWindow.event()) {
    case ui::Event::NewSelection:
      // A selection made by the keyboard or the left button needs nothing here beyond the status
      // line; only the right button brings up the menu.
      if (ui::lastKeyCode() != ui::kMouseRight) return;
      // The case numbers are the results of this popup and must be kept in step with kTreePopup.
      // Any other result, such as none chosen, does nothing.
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
        case 6:
          return moveToTopLevel(mainWindow);
        default:
          return;
      }
    case ui::Event::Expanded:
      // Uses the line that the event names, which need not be the selected one.
      return loadLevel(mainWindow, mainWindow.entry());
    case ui::Event::Contracted:
      return unloadLevel(mainWindow, mainWindow.entry());
    case ui::Event::Dropped:
      // draggedEntry() is the line picked up and entry() the one it was let go on; drop() checks
      // both against the list.
      return drop(mainWindow, mainWindow.draggedEntry(), mainWindow.entry());
    case ui::Event::AlertKey:
      return handleKey(mainWindow);
    default:
      return;
  }
}

}  // namespace vellico::app
