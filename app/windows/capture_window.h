// The capture window: the always-on-top window that files a
// copied web address as a new bookmark. It works on the address it was
// opened for, whatever the clipboard holds by the time the user decides.
// "Add BookMark" stores it in the folder the list shows (or a typed new
// folder, created first) and plays "drop.wav"; "Skip" and the close box
// store nothing. The clipboard is never touched: the clipboard check does
// not offer the same text again until the clipboard holds another. An
// address already kept (scheme and host in any letter case, a trailing "/"
// ignored) is said below the buttons, "Already in <folder>: <title>";
// adding it again or skipping it stays the user's choice.
//
// An insert of the bookmark that fails is shown (warning 14) and the window
// stays open, so the address is never lost without the user knowing: only a
// stored bookmark plays the sound.
#pragma once

#include <functional>
#include <string_view>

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
  kAdd,       // "Add BookMark"
  kSkip,      // "Skip"
  kKeptNote,  // "Already in <folder>: <title>" for an address kept before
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

namespace testing {
// Replaces the end of the program after Abort in the capture window's
// "Stop" box (exit code 0), for tests; an empty function restores the exit.
using ProgramEnd = std::function<void()>;
ProgramEnd setCaptureAbortHook(ProgramEnd hook);
}  // namespace testing

}  // namespace vellico::app
