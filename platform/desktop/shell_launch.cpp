/*
 * Offers two Windows-style launch calls over startProgram() and translates its errno results into
 * the codes their callers expect. One hands a file to the desktop's opener, the other splits a
 * command line into words and runs it directly. Texts are converted from the ANSI code page to
 * UTF-8 before use.
 */
#include "platform/desktop/shell_launch.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/desktop/ansi_text.h"
#include "platform/desktop/command_line.h"
#include "platform/desktop/program_start.h"

namespace vellico::platform {
namespace {

std::string opener() {
  const char* chosen = std::getenv("VELLICO_OPENER");
  // An unset or empty variable falls back to xdg-open.
  return chosen != nullptr && *chosen != '\0' ? chosen : "xdg-open";
}

bool isDirectory(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

std::intptr_t ShellExecuteA(HWND, const char* operation, const char* file, const char*,
                            const char* directory, int) {
  if (operation != nullptr && *operation != '\0' && std::strcmp(operation, "open") != 0) {
    return SE_ERR_NOASSOC;
  }
  if (file == nullptr || *file == '\0') return SE_ERR_FNF;
  const std::string folder = directory != nullptr ? ansiToUtf8(directory) : std::string();
  // Checked up front because a missing folder and a missing program could both come back as
  // ENOENT.
  if (!folder.empty() && !isDirectory(folder)) return SE_ERR_PNF;
  // The file is one argument, so blanks in its name do not split it. The result tells whether the
  // opener started, not whether it could open the file.
  switch (startProgram({opener(), ansiToUtf8(file)}, folder)) {
    case 0:
      return kShellStarted;
    case EACCES:
    case EPERM:
      return SE_ERR_ACCESSDENIED;
    case ENOMEM:
    case EAGAIN:
      return SE_ERR_OOM;
    default:
      return SE_ERR_FNF;
  }
}

UINT WinExec(const char* commandLine, UINT) {
  if (commandLine == nullptr) return kExecFileNotFound;
  const std::vector<std::string> words = splitCommandLine(ansiToUtf8(commandLine));
  // An empty first word, as a quoted empty program name may give, names no program.
  if (words.empty() || words.front().empty()) return kExecFileNotFound;
  switch (startProgram(words)) {
    case 0:
      return kExecStarted;
    case ENOTDIR:
      return kExecPathNotFound;
    case EACCES:
    case EPERM:
      return kExecAccessDenied;
    case ENOEXEC:
      return kExecBadFormat;
    case ENOMEM:
    case EAGAIN:
      return kExecOutOfResources;
    default:
      return kExecFileNotFound;
  }
}

}  // namespace vellico::platform
