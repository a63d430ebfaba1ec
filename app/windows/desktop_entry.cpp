// The desktop program `vellico-desktop`, which the `vellico` entry becomes
// when no command is given: chooses the display platform, creates the
// application, wires the store to the desktop and runs the main window. The
// program ends with 0 when the main window's loop returns.
#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "app/windows/desktop_hooks.h"
#include "app/windows/main_procedure.h"
#include "app/windows/session_ending.h"
#include "platform/desktop/display_platform.h"
#include "platform/desktop/session_end.h"

namespace {

constexpr int kUsageError = 2;
constexpr int kNoDisplay = 2;

vellico::platform::DisplayEnvironment processEnvironment() {
  return {[](const char* name) { return static_cast<const char*>(std::getenv(name)); },
          vellico::platform::xServerReachable};
}

}  // namespace

int main(int argc, char** argv) {
  // The entry answers every argument; started by hand, this one takes none.
  if (argc > 1) {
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
  QApplication application(argc, argv);
  vellico::app::installDesktopHooks();
  // SIGTERM and the session manager's quit close every window as Cancel.
  if (vellico::platform::SessionEnd* end = vellico::platform::installSessionEndHandling()) {
    QObject::connect(end, &vellico::platform::SessionEnd::endRequested, end,
                     &vellico::app::endWithTheSession);
  }
  vellico::app::mainProcedure();
  return 0;
}
