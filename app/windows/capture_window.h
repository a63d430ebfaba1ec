// The capture window: the always-on-top window that files a
// copied web address as a new bookmark. It works on the address it was
// opened for (without the blanks around it), whatever the clipboard holds by
// the time the user decides. "Add BookMark" stores it in the folder the list
// shows, or in a typed new folder. That may be a path, "Travel › Europe ›
// Rome" as the list shows paths or "Travel/Europe/Rome"
// (app/windows/typed_folder_path.h): each name that exists under the one
// before it, in any letter case, is that folder, the missing ones are made
// in the same transaction as the bookmark, and the window says under the
// name where it goes when that differs from what was typed ("Goes into
// "Travel › Europe › Rome""). A blank name is Unfiled. It then
// plays "drop.wav". "Skip" and the close box store nothing. The clipboard is
// never touched: the clipboard check does not offer the same text again
// until the clipboard holds another. An address already kept (scheme and
// host in any letter case, a trailing "/" ignored) is said below the
// buttons, "Already in <folder>: <title>"; adding it again or skipping it
// stays the user's choice.
//
// Nothing the user typed is lost to a failure: an address longer than its
// 1,500-character field once stored, a folder name that cannot be used and a
// failed insert (warning 14; then no folder is made either) are each said in
// a box, and the window stays open with what was typed. Only a stored
// bookmark plays the sound.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/windows/bookmark_form.h"
#include "repository/bookmark_repository.h"

namespace vellico::app {

// The controls, by the numbers the window gives them.
namespace CaptureControl {
enum : int {
  kString1 = 1,  // "Title for New Bookmark"
  kString3,      // "Folders"
  kTitle,
  kFolderList,
  kString2,    // "Notes"
  kNewFolder,  // "Create New Folder"
  kNotes,
  kPutInFolder,  // the hidden entry holding the chosen folder's name
  kLogo,
  kAdd,           // "Add BookMark"
  kSkip,          // "Skip"
  kKeptNote,      // "Already in <folder>: <title>" for an address kept before
  kFolderNote,    // the existing folder that a typed new name goes into
  kAddressShown,  // the address the window is for, as a person reads it
};
}  // namespace CaptureControl

// How the window was left.
enum class CaptureEnd {
  Added,    // "Add BookMark" stored the bookmark
  Skipped,  // "Skip"
  Closed,   // the close box, or a folder list that could not be read
};

// Runs the capture window. Called by the clipboard check with the accepted text on the
// clipboard. Opens both tables when their use counters are 0 and gives the
// uses back on return. A blank `address` opens nothing (Closed).
CaptureEnd openCaptureWindow(std::string_view address);

// Where the window looks up whether its address is kept: the main window's
// snapshot in memory, with the same-address rule. Given the address as
// stored (a field text), it returns "Already in <folder>: <title>" or
// nothing. Without one the bookmark table is read.
using KeptAddressLookup = std::function<std::string(std::string_view stored)>;
void setKeptAddressLookup(KeptAddressLookup lookup);

// What the window files through: the main window's repository and its
// folders by path from memory. Without them (null) the window opens a
// repository of its own over the tables and reads the folders.
using FolderChoices = std::function<std::vector<FolderChoice>()>;
void setCaptureRepository(repository::BookmarkRepository* repository, FolderChoices folders);

namespace testing {
// Called after the window has looked at a fetched title (taken or not), for
// tests; an empty function for none. Returns the previous one.
using TitleFetched = std::function<void()>;
TitleFetched setTitleFetchedHook(TitleFetched hook);
// How long the window's title fetch may take before it gives up, for tests
// whose steps may take longer than that on a busy machine. Returns the
// previous limit.
int setTitleFetchMilliseconds(int milliseconds);
}  // namespace testing

}  // namespace vellico::app
