// The program-wide variables that the windows share.
//
// They exist for the whole run; numbers start at 0 and texts blank or empty.
// Every window is a procedure that reads and writes them directly, as the
// program's windows always have: the request code asks a form to insert,
// change or delete the record in a table's buffer, and the response code
// tells the caller how it went.
#pragma once

#include <cstdint>
#include <string>

#include "platform/desktop/win_types.h"
#include "runtime/fixed_text.h"

namespace vellico::app {

// Values of GLOBALREQUEST and of a procedure's LOCALREQUEST.
namespace Request {
inline constexpr std::int32_t kNone = 0;
inline constexpr std::int32_t kInsert = 1;
inline constexpr std::int32_t kChange = 2;
inline constexpr std::int32_t kDelete = 3;
}  // namespace Request

// Values of GLOBALRESPONSE and of a procedure's LOCALRESPONSE.
namespace Response {
inline constexpr std::int32_t kNone = 0;
inline constexpr std::int32_t kCompleted = 1;
inline constexpr std::int32_t kCancelled = 2;
}  // namespace Response

// The shell-open block: the arguments of the last ShellExecuteA call.
struct ShellOpenBlock {
  platform::HWND handle = 0;  // LOC:HANDLE
  runtime::CString<20> op;    // LOC:OP
  // LOC:FILE holds a whole bookmark address (VEL:ADDRESS, 1500 characters):
  // a cut address would open another page.
  runtime::CString<1501> file;     // LOC:FILE
  runtime::CString<256> param;     // LOC:PARAM
  runtime::CString<256> path;      // LOC:PATH
  std::int16_t show = 0;           // LOC:SHOW
  std::uint16_t returnHandle = 0;  // LOC:RETHANDLE, never examined
};

struct GlobalState {
  std::int32_t globalRequest = Request::kNone;    // GLOBALREQUEST
  std::int32_t globalResponse = Response::kNone;  // GLOBALRESPONSE
  std::uint8_t monitorClip = 0;                   // MONITORCLIP
  runtime::String<16> autoMonitor;                // AUTOMONITOR
  runtime::String<2000> clipTemp;                 // CLIPTEMP
  // The text whose capture window was closed without a decision, whole:
  // the clipboard check leaves it alone while the clipboard still holds it.
  std::string closedCapture;
  runtime::String<20> putInFolder;     // PUTINFOLDER
  runtime::String<500> emailClient;    // EMAILLCLIENT
  runtime::CString<80> asciiFileName;  // ASCIIFILENAME
  ShellOpenBlock shellOpen;            // LOC:HANDLE ... LOC:RETHANDLE
  runtime::CString<128> wave;          // LOC:WAVE
  std::int32_t folderUsed = 0;         // FOLDER::USED
  std::int32_t bookmarkUsed = 0;       // VELLIC::USED
};

// The one instance, shared by every window of the run.
GlobalState& globals();

}  // namespace vellico::app
