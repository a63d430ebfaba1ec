#include "platform/desktop/launcher.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>

#include "platform/desktop/command_line.h"
#include "platform/desktop/program_start.h"

namespace vellico::platform {
namespace {

std::string opener() {
  const char* chosen = std::getenv("VELLICO_OPENER");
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
QString openerFailure(int status) {
  if (WIFSIGNALED(status)) {
    return QStringLiteral("the opener was ended by signal %1").arg(WTERMSIG(status));
  }
  switch (WEXITSTATUS(status)) {
    case 1:
      return QStringLiteral("the opener did not understand its command line");
    case 2:
      return QStringLiteral("the opener found no such file");
    case 3:
      return QStringLiteral("no program to open it was found (is a web browser installed?)");
    case 4:
      return QStringLiteral("the program that should open it failed");
    default:
      return QStringLiteral("the opener ended with status %1").arg(WEXITSTATUS(status));
  }
}

bool isDirectory(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

LaunchOutcome notStarted(const QString& why) {
  return {false, why};
}

Launcher* replacement = nullptr;

}  // namespace

LaunchOutcome DesktopLauncher::open(const QString& document, const QString& directory) {
  const std::string folder = directory.toStdString();
  if (!folder.empty() && !isDirectory(folder)) {
    return notStarted(QStringLiteral("the current folder does not exist"));
  }
  const auto exited = [document](int status) {
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
    std::lock_guard<std::mutex> hold(failuresLock());
    failures().push_back({document, openerFailure(status)});
  };
  const int error = document.isEmpty()
                        ? ENOENT
                        : startProgram({opener(), document.toStdString()}, folder, exited);
  switch (error) {
    case 0:
      return {true, {}};
    case EACCES:
    case EPERM:
      return notStarted(QStringLiteral("the opener may not be started"));
    case ENOMEM:
    case EAGAIN:
      return notStarted(QStringLiteral("there was not memory enough to start the opener"));
    default:
      return notStarted(QStringLiteral("no opener could be started (%1 is missing), or nothing "
                                       "was named")
                            .arg(QString::fromStdString(opener())));
  }
}

std::vector<FailedOpen> DesktopLauncher::takeFailedOpens() {
  std::lock_guard<std::mutex> hold(failuresLock());
  return std::exchange(failures(), {});
}

LaunchOutcome DesktopLauncher::run(const QString& commandLine) {
  const std::vector<std::string> words = splitCommandLine(commandLine.toStdString());
  if (words.empty() || words.front().empty()) return notStarted(QStringLiteral("nothing to start"));
  switch (const int error = startProgram(words)) {
    case 0:
      return {true, {}};
    default:
      return notStarted(QString::fromLocal8Bit(std::strerror(error)));
  }
}

Launcher& desktopLauncher() {
  static DesktopLauncher desktop;
  return replacement != nullptr ? *replacement : desktop;
}

Launcher* replaceDesktopLauncher(Launcher* launcher) {
  return std::exchange(replacement, launcher);
}

}  // namespace vellico::platform
