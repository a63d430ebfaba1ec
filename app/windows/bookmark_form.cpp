/*
 * Runs the window that adds or changes a bookmark, and asks for and carries out a deletion. The
 * form edits copies: the constructor encodes the bookmark into fixed buffers bound to the
 * controls, and store() decodes them into a new bookmark for the repository. OK leads through
 * acceptAll and the Completed event to store(), which closes the window on success and otherwise
 * leaves it open with the texts as typed. folderChoicesOf turns a snapshot's folder tree into the
 * flat list that the form offers.
 */
#include "app/windows/bookmark_form.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>
#include <array>
#include <map>
#include <memory>

#include "app/find/web_address.h"
#include "app/windows/procedure_frame.h"
#include "data/standard_warning.h"
#include "repository/field_text.h"
#include "resources/resource_names.h"
#include "runtime/fixed_text.h"
#include "ui/memory_list.h"
#include "ui/message_box.h"
#include "ui/system_feedback.h"
#include "ui/window.h"

namespace vellico::app {
namespace {

using namespace BookmarkFormControl;
using ui::Event;

// Room for the whole texts as field texts: a character that 1252 cannot
// hold takes up to 10 bytes, and a browser's title reaches 1,000 characters.
constexpr std::size_t kTitleRoom = 16384;
constexpr std::size_t kAddressRoom = 1500;  // the stored address's field
constexpr std::size_t kNotesRoom = 65536;
constexpr std::size_t kPathRoom = 8192;

// One entry of the list as it shows it.
struct FolderLine {
  repository::FolderId id = repository::kNoFolder;
  std::string path;  // a field text
};

std::string stored(const QString& text) {
  return platform::encodeFieldText(text);
}

// What the form edits: every control's variable, and the list.
struct FormValues {
  std::array<char, kTitleRoom> title;
  std::array<char, kAddressRoom> address;
  std::array<char, kNotesRoom> notes;
  std::array<char, kPathRoom> chosen;
  ui::MemoryList<FolderLine> folders;
  std::string addressAtOpening;

  // The buffers have a fixed size and are padded with blanks, so the padding is cut off for
  // reading: a five-character title in its 16,384 bytes reads as five. Blanks typed at the end go
  // with it.
  static std::string_view textOf(const char* bytes, std::size_t size) {
    return runtime::trimTrailingBlanks(std::string_view(bytes, size));
  }
  std::string_view titleText() const { return textOf(title.data(), title.size()); }
  std::string_view addressText() const { return textOf(address.data(), address.size()); }
  std::string_view notesText() const { return textOf(notes.data(), notes.size()); }
  std::string_view chosenText() const { return textOf(chosen.data(), chosen.size()); }
};

ui::WindowDescription bookmarkFormDescription(FormValues& values) {
  ui::WindowDescription description;
  description.title = "Update the vellic File";
  description.default_button = kOk;
  description.icon = resources::kProgramIcon;
  description.width = 209;
  description.height = 153;
  description.frame = {
      .system_menu = true, .minimize = true, .maximize = false, .resizable = false};
  description.font = {.family = "MS Sans Serif"};
  description.controls = {
      ui::tabSheet(kCurrentTab, {""}, 4, 6, 201, 125),
      ui::fixedText(kString1, "Bookmark Properties", 70, 14).onPage(kCurrentTab, 0),
      ui::prompt(0, "&Title:", 8, 31).onPage(kCurrentTab, 0),
      ui::entry(kTitle, ui::TextVariable::fixed(values.title), kTitleRoom, 61, 30, 140, 13)
          .onPage(kCurrentTab, 0),
      ui::prompt(0, "&Address:", 8, 47).onPage(kCurrentTab, 0),
      ui::textBox(kAddress, ui::TextVariable::fixed(values.address), 61, 47, 140, 14)
          .onPage(kCurrentTab, 0)
          .holdsAddress(),
      ui::prompt(0, "&Notes:", 8, 81).onPage(kCurrentTab, 0),
      ui::textBox(kNotes, ui::TextVariable::fixed(values.notes), 61, 65, 140, 46)
          .onPage(kCurrentTab, 0),
      ui::prompt(0, "&Folder:", 8, 117).onPage(kCurrentTab, 0),
      ui::dropList(
          kFolder,
          ui::bindList(values.folders,
                       [](const FolderLine& line) { return ui::ListRow{.text = line.path}; }),
          ui::TextVariable::fixed(values.chosen), 8, 61, 115, 140, 12)
          .onPage(kCurrentTab, 0),
      ui::button(kOk, "OK", 6, 135, 45, 14),
      ui::button(kCancel, "Cancel", 161, 135, 45, 14),
  };
  return description;
}

// The notes as the repository keeps them: lines separated by "\n".
QString notesOf(std::string_view stored) {
  QString notes = platform::decodeFieldText(stored);
  notes.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return notes;
}

// Expects bare "\n" line ends, as the repository keeps them; "a\nb" becomes "a\r\nb", and notesOf
// turns it back.
std::string storedNotes(const QString& notes) {
  QString lines = notes;
  lines.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  return stored(lines);
}

class BookmarkForm {
 public:
  BookmarkForm(repository::BookmarkRepository& repository, const repository::Bookmark& bookmark,
               std::vector<FolderChoice> folders)
      : repository_(repository),
        bookmark_(bookmark),
        values_(std::make_unique<FormValues>()),
        window_(bookmarkFormDescription(*values_)) {
    runtime::assignString(values_->title, stored(bookmark.title));
    runtime::assignString(values_->address, platform::encodeAddress(bookmark.address));
    runtime::assignString(values_->notes, storedNotes(bookmark.notes));
    // Taken back from the buffer, not from the bookmark, so that both sides of the comparison in
    // store() went through the same encoding and trimming.
    values_->addressAtOpening = std::string(values_->addressText());
    fillFolders(folders, bookmark.folder);
  }

  std::optional<repository::BookmarkId> run();

 private:
  void fillFolders(const std::vector<FolderChoice>& folders, repository::FolderId shown);
  void showChosen();
  void handleEvent();
  void store();
  repository::FolderId chosenFolder() const;

  repository::BookmarkRepository& repository_;
  repository::Bookmark bookmark_;
  // Stands before window_, whose controls are bound to these buffers: members are built in this
  // order and destroyed in reverse, so the buffers are there first and go last.
  std::unique_ptr<FormValues> values_;  // large: kept off the stack
  ui::Window window_;
  ProcedureFrame frame_;
  std::size_t shownFolder_ = 0;  // the list's entry chosen at opening
  std::optional<repository::BookmarkId> stored_;
};

// Rebuilds the list and picks the entry to show, counting from 1. The unfiled entry is added last
// and serves when the folder is none or not in the list: with three folders and the second one
// shown, shownFolder_ is 2; with an unknown folder it is 4.
void BookmarkForm::fillFolders(const std::vector<FolderChoice>& folders,
                               repository::FolderId shown) {
  values_->folders.clear();
  shownFolder_ = 0;
  for (const FolderChoice& choice : folders) {
    values_->folders.add(FolderLine{choice.id, stored(choice.path)});
    if (choice.id == shown && shown != repository::kNoFolder) {
      shownFolder_ = values_->folders.count();
    }
  }
  values_->folders.add(FolderLine{repository::kNoFolder, std::string(kUnfiledFolderName)});
  if (shownFolder_ == 0) shownFolder_ = values_->folders.count();
  runtime::assignString(values_->chosen, values_->folders.at(shownFolder_).path);
}

// Must follow fillFolders once the window is open, because that changes the list and its variable
// but not what the control shows.
void BookmarkForm::showChosen() {
  window_.display(kFolder);
  window_.select(kFolder, shownFolder_);
}

// The form keeps the choice as a text, not as an entry, so the path is looked up again to get the
// folder. A text that matches no entry counts as unfiled.
repository::FolderId BookmarkForm::chosenFolder() const {
  const std::string_view chosen = values_->chosenText();
  for (std::size_t n = 1; n <= values_->folders.count(); ++n) {
    if (values_->folders.at(n).path == chosen) return values_->folders.at(n).id;
  }
  return repository::kNoFolder;
}

std::optional<repository::BookmarkId> BookmarkForm::run() {
  frame_.open(window_);
  window_.setTitle(bookmark_.id == repository::kNoBookmark
                       ? std::string("Record Will Be Added")
                       : "Record Will Be Changed  (" + stored(bookmark_.title) + ")");
  frame_.run(window_, {
                          .opening = [this] { showChosen(); },
                          .opened = [this] { window_.select(kString1); },
                          .own = [this] { handleEvent(); },
                      });
  frame_.finish(window_);
  return stored_;
}

void BookmarkForm::handleEvent() {
  // Saving hangs on Completed, not on the button, so that a value refused by a control does not
  // reach the repository.
  if (window_.event() == Event::Completed) store();
  if (window_.accepted() == kOk) {
    // Every control is checked in turn; Completed follows when none refuses.
    window_.acceptAll();
  } else if (window_.accepted() == kCancel) {
    window_.postClose();
  }
}

// Each failure returns with the window still open and the selection on a control to correct;
// stored_ is set and the window closed on success alone.
void BookmarkForm::store() {
  if (values_->addressText().empty()) {
    ui::beep();
    window_.select(kAddress);
    return;
  }
  // Only an address is stored as one; one kept before stays as it is.
  if (values_->addressText() != values_->addressAtOpening) {
    if (const std::string why = addressRefusal(values_->addressText()); !why.empty()) {
      ui::message(why, "Vellico", ui::MessageIcon::Exclamation, ui::kButtonOk, ui::kButtonOk);
      window_.select(kAddress);
      return;
    }
  }
  // Starts from the bookmark as given, so what the form has no control for is carried over, and
  // bookmark_ stays unchanged for another attempt.
  repository::Bookmark bookmark = bookmark_;
  bookmark.title = platform::decodeFieldText(values_->titleText());
  bookmark.address = platform::decodeAddress(values_->addressText());
  bookmark.notes = notesOf(values_->notesText());
  bookmark.folder = chosenFolder();
  ui::setWaitCursor(true);
  repository::Result result;
  repository::BookmarkId id = bookmark.id;
  // No id yet means the bookmark is new, and the repository's answer supplies one, read after the
  // success check. A change keeps the id it has.
  if (bookmark.id == repository::kNoBookmark) {
    const repository::Outcome<repository::BookmarkId> added = repository_.addBookmark(bookmark);
    result = added.result;
    if (added.ok()) id = *added.value;
  } else {
    result = repository_.updateBookmark(bookmark);
  }
  ui::setWaitCursor(false);
  if (result.ok()) {
    stored_ = id;
    window_.postClose();
    return;
  }
  // kGone alone does not tell whether the bookmark or its folder is missing, so the current
  // snapshot is consulted. If the chosen folder is still there, or none was chosen, the general
  // message below is used.
  if (result.kind == repository::FailureKind::kGone && bookmark.folder != repository::kNoFolder) {
    const repository::Outcome<repository::Snapshot> now = repository_.load();
    if (now.ok() && now.value->folder(bookmark.folder) == nullptr) {
      // The folder went meanwhile: said, and the list again as the folders
      // are now, showing where the stored bookmark is.
      ui::message("The folder \"" + std::string(values_->chosenText()) +
                      "\" is no longer there: another copy of Vellico may have deleted it.  "
                      "Choose the folder again.",
                  "Folder Gone", ui::MessageIcon::Exclamation, ui::kButtonOk, ui::kButtonOk);
      // A bookmark still being added has no id to match, so where stays kNoFolder and the list
      // shows the unfiled entry.
      repository::FolderId where = repository::kNoFolder;
      for (const repository::Bookmark& b : now.value->bookmarks) {
        if (b.id == bookmark.id) where = b.folder;
      }
      fillFolders(folderChoicesOf(*now.value), where);
      showChosen();
      window_.select(kFolder);
      return;
    }
  }
  ui::message(stored(result.message), "Vellico", ui::MessageIcon::Exclamation, ui::kButtonOk,
              ui::kButtonOk);
  window_.display();
  window_.select(kTitle);
}

}  // namespace

// Groups the folders by parent, sorts each group and then walks down from the top level, building
// the paths on the way. The unfiled entry is not included; fillFolders adds it.
std::vector<FolderChoice> folderChoicesOf(const repository::Snapshot& snapshot) {
  // Children by name in the user's language, each parent before its own.
  QLocale locale;
  // The C locale carries no language's sorting rules, so English stands in.
  if (locale.language() == QLocale::C) locale = QLocale(QLocale::English);
  QCollator collator{locale};
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  // Digits compare as numbers: "Part 2" comes before "Part 10".
  collator.setNumericMode(true);
  std::map<repository::FolderId, std::vector<const repository::Folder*>> children;
  for (const repository::Folder& folder : snapshot.folders) {
    // A folder whose parent is not in the snapshot is filed under kNoFolder and so appears at the
    // top level; under its missing parent the walk would not reach it.
    children[snapshot.folder(folder.parent) != nullptr ? folder.parent : repository::kNoFolder]
        .push_back(&folder);
  }
  for (auto& [parent, list] : children) {
    // Stable, so that names which compare equal, such as "News" and "news", keep the snapshot's
    // order.
    std::stable_sort(list.begin(), list.end(),
                     [&](const repository::Folder* a, const repository::Folder* b) {
                       return collator.compare(a->shownName(), b->shownName()) < 0;
                     });
  }
  std::vector<FolderChoice> choices;
  choices.reserve(snapshot.folders.size());
  const auto walk = [&](const auto& self, repository::FolderId parent, const QString& above,
                        int depth) -> void {
    const auto list = children.find(parent);
    // Top-level folders have depth 0, so levels up to and including kDeepest are listed; the limit
    // bounds the recursion.
    if (list == children.end() || depth > repository::Snapshot::kDeepest) return;
    for (const repository::Folder* folder : list->second) {
      // Under "Work", a folder "Linux" gets "Work › Linux", and that path is what its own
      // subfolders are appended to.
      const QString path = above.isEmpty()
                               ? folder->shownName()
                               : above + QStringLiteral(" \u203A ") + folder->shownName();
      choices.push_back(FolderChoice{folder->id, path});
      self(self, folder->id, path, depth + 1);
    }
  };
  walk(walk, repository::kNoFolder, QString(), 0);
  return choices;
}

std::optional<repository::BookmarkId> runBookmarkForm(repository::BookmarkRepository& repository,
                                                      const repository::Bookmark& bookmark,
                                                      std::vector<FolderChoice> folders) {
  return BookmarkForm(repository, bookmark, std::move(folders)).run();
}

// Returns true once the repository has deleted the bookmark, false when the user declines the
// first question or a retry. A failure repeats the loop on Yes, and the box defaults to No.
bool deleteBookmarkAsked(repository::BookmarkRepository& repository, repository::BookmarkId id) {
  if (data::standardWarning(data::WarningNumber::kConfirmDelete) != ui::kButtonOk) return false;
  for (;;) {
    ui::setWaitCursor(true);
    const repository::Result result = repository.deleteBookmark(id);
    ui::setWaitCursor(false);
    if (result.ok()) return true;
    if (ui::message(stored(result.message) + "\n\nTry again?", "Vellico",
                    ui::MessageIcon::Exclamation, ui::kButtonYes | ui::kButtonNo,
                    ui::kButtonNo) != ui::kButtonYes) {
      return false;
    }
  }
}

}  // namespace vellico::app
