// The desktop program `vellico-desktop`, which the `vellico` entry becomes
// when no command is given: enters the data folder of `--data DIR` (else the
// current directory is it), chooses the display platform, creates the
// application, hands over to a copy already running on this display with
// this data folder, wires the store to the desktop and runs the main window.
// The program ends with 0 when the main window's loop returns.
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/windows/desktop_hooks.h"
#include "app/windows/main_procedure.h"
#include "app/windows/running_copy.h"
#include "app/windows/session_ending.h"
#include "app/windows/tray_routines.h"
#include "platform/desktop/display_platform.h"
#include "platform/desktop/session_end.h"

namespace {

constexpr int kUsageError = 2;
constexpr int kNoDisplay = 2;
constexpr int kNoDataFolder = 2;
constexpr int kOtherCopySilent = 2;

vellico::platform::DisplayEnvironment processEnvironment() {
  return {[](const char* name) { return static_cast<const char*>(std::getenv(name)); },
          vellico::platform::xServerReachable};
}

// The data folder is the program's current directory, as the launcher's
// program folder is; a missing one is made, readable by its owner only.
bool enterDataFolder(const char* folder) {
  if (::mkdir(folder, 0700) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "vellico: %s: %s\n", folder, std::strerror(errno));
    return false;
  }
  if (::chdir(folder) != 0) {
    std::fprintf(stderr, "vellico: %s: %s\n", folder, std::strerror(errno));
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // The entry has checked the words; only `--data DIR` comes this far.
  if (argc == 3 && std::strcmp(argv[1], "--data") == 0) {
    if (!enterDataFolder(argv[2])) return kNoDataFolder;
  } else if (argc > 1) {
    std::fprintf(stderr, "vellico: unknown argument '%s' (see vellico --help)\n", argv[1]);
    return kUsageError;
  }
  // Qt would abort deep inside its start without one.
  if (!vellico::platform::displayAvailable(processEnvironment())) {
    std::fprintf(stderr, "%s\n", vellico::platform::noDisplayNotice());
    return kNoDisplay;
  }
  // Must come before the application picks its platform.
  vellico::platform::prepareDisplayPlatform();
  // Qt's own options are not the program's.
  int qtArgc = 1;
  QApplication application(qtArgc, argv);
  // One copy per display and data folder: a second start brings the first
  // forward and ends.
  switch (vellico::app::startAsTheDesktopCopy(&vellico::app::comeForward)) {
    case vellico::app::CopyStart::kFirst:
      break;
    case vellico::app::CopyStart::kAskedForward:
      std::fprintf(stderr,
                   "vellico: already running on this display with this data folder; "
                   "its window was brought forward\n");
      return 0;
    case vellico::app::CopyStart::kOtherSilent:
      std::fprintf(stderr,
                   "vellico: already running on this display with this data folder, "
                   "but it does not answer\n");
      return kOtherCopySilent;
  }
  vellico::app::installDesktopHooks();
  // SIGTERM and the session manager's quit close every window as Cancel.
  if (vellico::platform::SessionEnd* end = vellico::platform::installSessionEndHandling()) {
    QObject::connect(end, &vellico::platform::SessionEnd::endRequested, end,
                     &vellico::app::endWithTheSession);
  }
  vellico::app::mainProcedure();
  return 0;
}
