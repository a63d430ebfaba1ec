// The program entry of `vellico`: answers --help and --version on the
// terminal without a window; otherwise chooses the display platform, creates
// the application, wires the store to the desktop and runs MAIN. The
// program ends with 0 when MAIN returns.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/desktop_hooks.h"
#include "app/main_procedure.h"
#include "platform/desktop/display_platform.h"
#include "platform/desktop/session_end.h"

namespace {

constexpr const char kUsage[] =
    "Usage: vellico [--help | --version]\n"
    "\n"
    "Vellico keeps web bookmarks in folders and files copied web addresses\n"
    "from the tray. Its data files (FOLDER.VDB, VELLIC.VDB), help.txt,\n"
    "closed.ico, opened.ico and drop.wav live in the current directory.\n"
    "\n"
    "  --help     show this text and end\n"
    "  --version  show the version and end\n";

constexpr const char kVersion[] = "Vellico " VELLICO_VERSION "\n";

constexpr int kUsageError = 2;

// Capture cannot work here: the help says so too.
bool waylandWithoutX() {
  using vellico::platform::DisplayPlatformChoice;
  const vellico::platform::DisplayEnvironment environment{
      [](const char* name) { return static_cast<const char*>(std::getenv(name)); },
      vellico::platform::xServerReachable};
  return vellico::platform::chooseDisplayPlatform(environment) ==
         DisplayPlatformChoice::kWaylandOnly;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    const bool help = std::strcmp(argv[1], "--help") == 0;
    const bool version = std::strcmp(argv[1], "--version") == 0;
    if (argc == 2 && (help || version)) {
      std::fputs(help ? kUsage : kVersion, stdout);
      if (help && waylandWithoutX())
        std::printf("\n%s\n", vellico::platform::clipboardCaptureNotice());
      return 0;
    }
    const char* unknown = help || version ? argv[2] : argv[1];
    std::fprintf(stderr, "vellico: unknown argument '%s'\n\n%s", unknown, kUsage);
    return kUsageError;
  }
  // Must come before the application picks its platform.
  vellico::platform::prepareDisplayPlatform();
  QApplication application(argc, argv);
  vellico::app::installDesktopHooks();
  vellico::platform::installSessionEndHandling();
  vellico::app::mainProcedure();
  return 0;
}
