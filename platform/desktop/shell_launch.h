// Opening documents and addresses, and starting command lines, without a
// shell.
//
// ShellExecuteA "open" hands the document or address, as one argument, to
// the desktop's opener: xdg-open, or the program named by the environment
// variable VELLICO_OPENER (tests point it at a recorder). WinExec splits its
// line into words (command_line.h) and starts the first word with the rest
// as arguments. Texts come in the program's ANSI code page and reach the
// started program as UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/desktop/win_types.h"

namespace vellico::platform {

// Results of ShellExecuteA: above 32 is success.
inline constexpr std::intptr_t kShellStarted = 42;
inline constexpr std::intptr_t SE_ERR_FNF = 2;  // no opener, or no document named
inline constexpr std::intptr_t SE_ERR_PNF = 3;  // `directory` does not exist
inline constexpr std::intptr_t SE_ERR_ACCESSDENIED = 5;
inline constexpr std::intptr_t SE_ERR_OOM = 8;
inline constexpr std::intptr_t SE_ERR_NOASSOC = 31;  // a verb other than "open"

// Results of WinExec: above 31 is success.
inline constexpr UINT kExecStarted = 33;
inline constexpr UINT kExecOutOfResources = 0;
inline constexpr UINT kExecFileNotFound = 2;  // also an empty line
inline constexpr UINT kExecPathNotFound = 3;
inline constexpr UINT kExecAccessDenied = 5;
inline constexpr UINT kExecBadFormat = 11;

// Opens `file` with the verb `operation` ("open", or nullptr for the same).
// `window` and `show` have no effect here: the opener shows what it opens.
// `parameters` are not passed on: the opener takes the document alone.
// `directory`, when given, is the opener's current directory.
std::intptr_t ShellExecuteA(HWND window, const char* operation, const char* file,
                            const char* parameters, const char* directory, int show);

// An open whose opener ended without opening: the document as given and why,
// in a few words.
struct FailedOpen {
  std::string document;
  std::string reason;
};

// The opens that failed after the opener had started (no browser, a
// document it could not open), oldest first; each is given once. Safe to
// call from any thread.
std::vector<FailedOpen> takeFailedOpens();

// Why an open that ShellExecuteA refused at once (a result of 32 or below)
// failed.
std::string shellOpenFailure(std::intptr_t result);

// Starts the command line `commandLine`; `show` has no effect here.
UINT WinExec(const char* commandLine, UINT show);

}  // namespace vellico::platform
