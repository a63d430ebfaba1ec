#include "platform/desktop/shell_launch.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>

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

std::mutex& failuresLock() {
  static std::mutex lock;
  return lock;
}

std::vector<FailedOpen>& failures() {
  static std::vector<FailedOpen> list;
  return list;
}

// What the opener's status means; xdg-open's exit codes.
std::string openerFailure(int status) {
  if (WIFSIGNALED(status))
    return "the opener was ended by signal " + std::to_string(WTERMSIG(status));
  switch (WEXITSTATUS(status)) {
    case 1:
      return "the opener did not understand its command line";
    case 2:
      return "the opener found no such file";
    case 3:
      return "no program to open it was found (is a web browser installed?)";
    case 4:
      return "the program that should open it failed";
    default:
      return "the opener ended with status " + std::to_string(WEXITSTATUS(status));
  }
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
  if (!folder.empty() && !isDirectory(folder)) return SE_ERR_PNF;
  const std::string document = ansiToUtf8(file);
  const auto exited = [document](int status) {
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
    std::lock_guard<std::mutex> hold(failuresLock());
    failures().push_back({document, openerFailure(status)});
  };
  switch (startProgram({opener(), document}, folder, exited)) {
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

std::vector<FailedOpen> takeFailedOpens() {
  std::lock_guard<std::mutex> hold(failuresLock());
  return std::exchange(failures(), {});
}

std::string shellOpenFailure(std::intptr_t result) {
  switch (result) {
    case SE_ERR_FNF:
      return "no opener could be started (" + opener() + " is missing), or nothing was named";
    case SE_ERR_PNF:
      return "the current folder does not exist";
    case SE_ERR_ACCESSDENIED:
      return "the opener may not be started";
    case SE_ERR_OOM:
      return "there was not memory enough to start the opener";
    default:
      return "the opener could not be started";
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
