// The program-wide variables that the windows share.
//
// They exist for the whole run; numbers start at 0 and texts blank or empty.
// Every window is a procedure that reads and writes them directly, as the
// program's windows always have: the request code asks a form to insert,
// change or delete the record in a table's buffer, and the response code
// tells the caller how it went.
#pragma once

#include <QString>
#include <cstdint>
#include <string>

#include "runtime/fixed_text.h"

class QWidget;

namespace vellico::app {

// Values of the request a caller passes to a form, and of a procedure's own
// copy of it.
namespace Request {
inline constexpr std::int32_t kNone = 0;
inline constexpr std::int32_t kInsert = 1;
inline constexpr std::int32_t kChange = 2;
inline constexpr std::int32_t kDelete = 3;
}  // namespace Request

// Values of the response a form hands back, and of a procedure's own copy.
namespace Response {
inline constexpr std::int32_t kNone = 0;
inline constexpr std::int32_t kCompleted = 1;
inline constexpr std::int32_t kCancelled = 2;
}  // namespace Response

// The shell-open block: the arguments of the last open of a document.
struct ShellOpenBlock {
  QWidget* owner = nullptr;  // the owner window
  runtime::CString<20> op;   // the shell verb, "open"
  // The file holds a whole bookmark address (VEL:ADDRESS, 1500 characters):
  // a cut address would open another page.
  runtime::CString<1501> file;
  runtime::CString<256> param;     // the command's arguments
  runtime::CString<256> path;      // the working folder
  std::int16_t show = 0;           // the show state of the started window
  std::uint16_t returnHandle = 0;  // above 32 when the opener started; never examined
};

struct GlobalState {
  std::int32_t globalRequest = Request::kNone;
  std::int32_t globalResponse = Response::kNone;
  std::uint8_t monitorClip = 0;     // 1 while the clipboard is watched
  runtime::String<16> autoMonitor;  // the tray menu's switch label
  // The clipboard text seen last, whole: the one on the clipboard at start,
  // or the last one the clipboard check took. It is not offered again while
  // the clipboard still holds it.
  QString seenClipboardText;
  runtime::String<20> putInFolder;     // the capture window's folder choice
  runtime::String<500> emailClient;    // the e-mail program's command line
  runtime::CString<80> asciiFileName;  // the help viewer's file name
  ShellOpenBlock shellOpen;
  runtime::CString<128> wave;  // the sound file's name
  // How many windows have each table open; the last to leave closes it.
  std::int32_t folderUsed = 0;
  std::int32_t bookmarkUsed = 0;
};

// The one instance, shared by every window of the run.
GlobalState& globals();

}  // namespace vellico::app
