#include "app/windows/folder_form.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>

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

using namespace FolderFormControl;
using ui::Event;

constexpr std::size_t kNameRoom = 16384;  // a whole name as a field text
constexpr std::size_t kPathRoom = 8192;

std::string stored(const QString& text) {
  return platform::encodeFieldText(text);
}

struct ParentLine {
  repository::FolderId id = repository::kNoFolder;
  std::string path;  // a field text
};

struct FormValues {
  std::array<char, kNameRoom> name;
  std::array<char, kPathRoom> chosen;
  ui::MemoryList<ParentLine> parents;

  std::string_view nameText() const {
    return runtime::trimTrailingBlanks(std::string_view(name.data(), name.size()));
  }
  std::string_view chosenText() const {
    return runtime::trimTrailingBlanks(std::string_view(chosen.data(), chosen.size()));
  }
};

ui::WindowDescription folderFormDescription(FormValues& values) {
  ui::WindowDescription description;
  description.title = "Update the Folder File";
  description.default_button = kOk;
  description.icon = resources::kProgramIcon;
  description.width = 151;
  description.height = 74;
  description.frame = {
      .system_menu = true, .minimize = true, .maximize = false, .resizable = false};
  description.font = {.family = "MS Sans Serif"};
  description.controls = {
      ui::tabSheet(kCurrentTab, {""}, 4, 9, 143, 43),
      ui::prompt(kFolderPrompt, "Folder", 5, 17)
          .withFont({.family = "Arial", .bold = true})
          .onPage(kCurrentTab, 0),
      ui::entry(kFolder, ui::TextVariable::fixed(values.name), kNameRoom, 36, 14, 105, 16)
          .onPage(kCurrentTab, 0),
      ui::prompt(0, "&Inside:", 5, 36).onPage(kCurrentTab, 0),
      ui::dropList(
          kParent,
          ui::bindList(values.parents,
                       [](const ParentLine& line) { return ui::ListRow{.text = line.path}; }),
          ui::TextVariable::fixed(values.chosen), 8, 36, 34, 105, 12)
          .onPage(kCurrentTab, 0),
      ui::button(kOk, "OK", 4, 56, 45, 14),
      ui::button(kCancel, "Cancel", 104, 56, 45, 14),
  };
  return description;
}

class FolderForm {
 public:
  FolderForm(repository::BookmarkRepository& repository, const repository::Folder& folder,
             const std::vector<FolderChoice>& folders)
      : repository_(repository),
        folder_(folder),
        values_(std::make_unique<FormValues>()),
        window_(folderFormDescription(*values_)) {
    runtime::assignString(values_->name, stored(folder.shownName()));
    values_->parents.add(ParentLine{repository::kNoFolder, kTopLevelChoice});
    shownParent_ = 1;
    // Not into itself or below itself: its own path and what starts with it.
    const QString own = ownPath(folders);
    for (const FolderChoice& choice : folders) {
      if (folder.id != repository::kNoFolder &&
          (choice.id == folder.id || choice.path.startsWith(own + QStringLiteral(" \u203A ")))) {
        continue;
      }
      values_->parents.add(ParentLine{choice.id, stored(choice.path)});
      if (choice.id == folder.parent && folder.parent != repository::kNoFolder) {
        shownParent_ = values_->parents.count();
      }
    }
    runtime::assignString(values_->chosen, values_->parents.at(shownParent_).path);
  }

  std::optional<repository::FolderId> run();

 private:
  QString ownPath(const std::vector<FolderChoice>& folders) const {
    for (const FolderChoice& choice : folders) {
      if (choice.id == folder_.id) return choice.path;
    }
    return QString();
  }
  repository::FolderId chosenParent() const {
    for (std::size_t n = 1; n <= values_->parents.count(); ++n) {
      if (values_->parents.at(n).path == values_->chosenText()) return values_->parents.at(n).id;
    }
    return repository::kNoFolder;
  }
  void handleEvent();
  void store();
  void refuse(const repository::Result& result);

  repository::BookmarkRepository& repository_;
  repository::Folder folder_;
  std::unique_ptr<FormValues> values_;
  ui::Window window_;
  ProcedureFrame frame_;
  std::size_t shownParent_ = 1;
  std::optional<repository::FolderId> stored_;
};

std::optional<repository::FolderId> FolderForm::run() {
  frame_.open(window_);
  window_.setTitle(folder_.id == repository::kNoFolder
                       ? std::string("Record Will Be Added")
                       : "Record Will Be Changed  (" + stored(folder_.shownName()) + ")");
  frame_.run(window_, {
                          .opening =
                              [this] {
                                window_.display(kParent);
                                window_.select(kParent, shownParent_);
                              },
                          .opened = [this] { window_.select(kFolderPrompt); },
                          .own = [this] { handleEvent(); },
                      });
  frame_.finish(window_);
  return stored_;
}

void FolderForm::handleEvent() {
  if (window_.event() == Event::Completed) store();
  if (window_.accepted() == kOk) {
    window_.acceptAll();
  } else if (window_.accepted() == kCancel) {
    window_.postClose();
  }
}

void FolderForm::refuse(const repository::Result& result) {
  if (result.kind == repository::FailureKind::kDuplicate) {
    ui::message("A folder named \"" + std::string(values_->nameText()) +
                    "\" is already there.  Give this folder another name.",
                "Folder Name Taken", ui::MessageIcon::Exclamation, ui::kButtonOk, ui::kButtonOk);
  } else {
    ui::message(stored(result.message), "Vellico", ui::MessageIcon::Exclamation, ui::kButtonOk,
                ui::kButtonOk);
  }
  window_.display();
  window_.select(kFolder);
}

void FolderForm::store() {
  if (values_->nameText().empty()) {
    ui::beep();
    window_.select(kFolder);
    return;
  }
  const QString name = platform::decodeFieldText(values_->nameText());
  const repository::FolderId parent = chosenParent();
  ui::setWaitCursor(true);
  repository::Result result;
  repository::FolderId id = folder_.id;
  if (folder_.id == repository::kNoFolder) {
    repository::Folder added;
    added.parent = parent;
    added.name = name;
    const repository::Outcome<repository::FolderId> outcome = repository_.addFolder(added);
    result = outcome.result;
    if (outcome.ok()) id = *outcome.value;
  } else {
    if (name != folder_.shownName()) {
      result = repository_.renameFolder(folder_.id, name);
      if (result.ok()) folder_.name = name;
    }
    if (result.ok() && parent != folder_.parent) {
      result = repository_.moveFolder(folder_.id, parent);
      if (result.ok()) folder_.parent = parent;
    }
  }
  ui::setWaitCursor(false);
  if (!result.ok()) return refuse(result);
  stored_ = id;
  window_.postClose();
}

}  // namespace

std::optional<repository::FolderId> runFolderForm(repository::BookmarkRepository& repository,
                                                  const repository::Folder& folder,
                                                  const std::vector<FolderChoice>& folders) {
  return FolderForm(repository, folder, folders).run();
}

bool deleteFolderAsked(repository::BookmarkRepository& repository, repository::FolderId id,
                       const QString& name, int bookmarks, bool holdsFolders) {
  repository::DeletedFolderContents contents = repository::DeletedFolderContents::kKeepUnfiled;
  if (bookmarks <= 0 && !holdsFolders) {
    if (data::standardWarning(data::WarningNumber::kConfirmDelete) != ui::kButtonOk) return false;
  } else {
    const bool one = bookmarks == 1;
    const std::string them = one ? "it" : "them";
    const std::string text = "The folder " + stored(name) + " holds " + std::to_string(bookmarks) +
                             (one ? " bookmark" : " bookmarks") + ".  Do you want to delete " +
                             them + " too?  Yes deletes " + them + " with the folder, No keeps " +
                             them + " as Unfiled.";
    switch (ui::message(text, "Confirm Delete", ui::MessageIcon::Question,
                        ui::kButtonYes | ui::kButtonNo | ui::kButtonCancel, ui::kButtonCancel)) {
      case ui::kButtonYes:
        contents = repository::DeletedFolderContents::kDeleteThem;
        break;
      case ui::kButtonNo:
        break;
      default:
        return false;
    }
  }
  for (;;) {
    ui::setWaitCursor(true);
    const repository::Result result = repository.deleteFolder(id, contents);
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
