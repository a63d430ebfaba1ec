// The capture window (GETTITLE): the always-on-top window that files a copied web address as a
// new bookmark. "Add BookMark" stores it (creating a typed new folder
// first), plays "drop.wav" and empties the clipboard; "Skip" remembers the
// text in CLIPTEMP; the close box does neither.
//
// An insert of the bookmark that fails is shown (warning 14) and the window
// stays open with the clipboard untouched, so the address is never lost
// without the user knowing: only a stored bookmark plays the sound and
// empties the clipboard.
#pragma once

#include <functional>

namespace vellico::app {

// The controls, by the numbers the window gives them.
namespace CaptureControl {
enum : int {
  kString1 = 1,  // ?STRING1
  kString3,      // ?STRING3
  kTitle,        // ?VEL:TITLE
  kFolderList,   // ?FOL:FOLDER
  kString2,      // ?STRING2
  kNewFolder,    // ?BUTTON3
  kNotes,        // ?VEL:NOTES
  kPutInFolder,  // ?PUTINFOLDER
  kLogo,         // ?IMAGE1
  kAdd,          // ?BUTTON1
  kSkip,         // ?BUTTON2
};
}  // namespace CaptureControl

// GETTITLE. Called by the clipboard check while the clipboard holds the
// accepted text. Opens both tables when their use counters are 0 and gives
// the uses back on return.
void openCaptureWindow();

namespace testing {
// Replaces the end of the program after Abort in the capture window's
// "Stop" box (exit code 0), for tests; an empty function restores the exit.
using ProgramEnd = std::function<void()>;
ProgramEnd setCaptureAbortHook(ProgramEnd hook);
}  // namespace testing

}  // namespace vellico::app
