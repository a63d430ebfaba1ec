// The folder form: adds or renames a folder, and places it inside another,
// through the repository. Its entry holds the whole name (it scrolls;
// nothing is cut while typing) and its list "Inside:" shows the top level
// and every other folder by its path. A name that another folder under the
// same parent has, in any letter case, is refused with a plain message and
// the form stays open with the name as typed.
//
// Deleting a folder asks first: one that holds bookmarks (in it or in its
// folders) asks whether they go too (Yes), stay as Unfiled (No), or nothing
// happens (Cancel); an empty one gets the usual "Confirm Delete".
#pragma once

#include <optional>
#include <vector>

#include "app/windows/bookmark_form.h"
#include "repository/bookmark_repository.h"
#include "repository/bookmark_values.h"

namespace vellico::app {

// The controls, by the numbers the window gives them.
namespace FolderFormControl {
enum : int {
  kCurrentTab = 1,  // the sheet's only tab
  kFolderPrompt,    // the name's label
  kFolder,          // the name's entry
  kOk,
  kCancel,
  kParent,  // the list of where it goes
};
}  // namespace FolderFormControl

// The list's entry for the top level.
inline constexpr char kTopLevelChoice[] = "(Top Level)";

// Runs the form over `folder` (id 0: a new one, under `folder.parent`);
// `folders` is every folder by its path. Returns the id of the folder
// stored, or nothing when the user cancelled.
std::optional<repository::FolderId> runFolderForm(repository::BookmarkRepository& repository,
                                                  const repository::Folder& folder,
                                                  const std::vector<FolderChoice>& folders);

// Asks, then deletes the folder; true when it was deleted. `bookmarks` is
// how many it holds with its folders, `holdsFolders` whether it holds any.
bool deleteFolderAsked(repository::BookmarkRepository& repository, repository::FolderId id,
                       const QString& name, int bookmarks, bool holdsFolders);

}  // namespace vellico::app
