// The `vellico` entry: runs the commands, answers --help and --version on
// the terminal and says so when there is no display to show windows on;
// otherwise it becomes the desktop program beside it (the same process, so
// its id and exit status are the program's). It links no widgets: a command
// loads Qt Core at most.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <system_error>

#include "app/cli/command_line.h"
#include "app/cli/command_line_help.h"
#include "platform/desktop/display_platform.h"

namespace {

constexpr const char kUsage[] =
    "Usage: vellico [--data DIR]\n"
    "       vellico [-h | --help | -v | -V | --version]\n"
    "       vellico COMMAND [OPTION...] [ARGUMENT...]\n"
    "\n"
    "Vellico keeps web bookmarks in folders and files copied web addresses\n"
    "from the tray. Its data files (FOLDER.VDB, VELLIC.VDB), help.txt,\n"
    "closed.ico, opened.ico and drop.wav live in the current directory, or\n"
    "in DIR. One copy runs per display and data folder: starting another\n"
    "brings the running one forward.\n"
    "\n"
    "  --data DIR         the folder of the data files (made when missing)\n"
    "  -h, --help         show this text and end\n"
    "  -v, -V, --version  show the version and end\n";

constexpr const char kVersion[] = "Vellico " VELLICO_VERSION "\n";

constexpr int kUsageError = 2;
constexpr int kNoDisplay = 2;
constexpr int kNoDesktopProgram = 2;

bool isOneOf(const char* argument, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (std::strcmp(argument, name) == 0) return true;
  }
  return false;
}

vellico::platform::DisplayEnvironment processEnvironment() {
  return {[](const char* name) { return static_cast<const char*>(std::getenv(name)); },
          vellico::platform::xServerReachable};
}

// Capture cannot work here: the help says so too.
bool waylandWithoutX() {
  return vellico::platform::chooseDisplayPlatform(processEnvironment()) ==
         vellico::platform::DisplayPlatformChoice::kWaylandOnly;
}

// The desktop program lives beside this one, in the build tree and installed.
std::filesystem::path desktopProgram() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return VELLICO_DESKTOP_PROGRAM;
  return self.parent_path() / VELLICO_DESKTOP_PROGRAM;
}

// Replaces this process; returns only when that failed.
int startDesktopProgram(char** argv) {
  const std::filesystem::path program = desktopProgram();
  ::execv(program.c_str(), argv);
  const int error = errno;
  std::fprintf(stderr, "vellico: cannot start the desktop program %s: %s\n", program.c_str(),
               std::strerror(error));
  return kNoDesktopProgram;
}

}  // namespace

int main(int argc, char** argv) {
  // The commands need no display.
  if (argc > 1 && vellico::app::isCommandWord(argv[1])) {
    return vellico::app::runCommandLine(argc, argv);
  }
  const bool dataFolder = argc == 3 && std::strcmp(argv[1], "--data") == 0;
  if (argc > 1 && !dataFolder) {
    const bool help = isOneOf(argv[1], {"-h", "--help"});
    const bool version = isOneOf(argv[1], {"-v", "-V", "--version"});
    if (argc == 2 && (help || version)) {
      std::fputs(help ? kUsage : kVersion, stdout);
      if (help) {
        const std::string_view commands = vellico::app::commandSummary();
        std::printf("\n%.*s", static_cast<int>(commands.size()), commands.data());
      }
      if (help && waylandWithoutX())
        std::printf("\n%s\n", vellico::platform::clipboardCaptureNotice());
      return 0;
    }
    const char* unknown = help || version ? argv[2] : argv[1];
    std::fprintf(stderr, "vellico: unknown argument '%s'\n\n%s", unknown, kUsage);
    return kUsageError;
  }
  if (!vellico::platform::displayAvailable(processEnvironment())) {
    std::fprintf(stderr, "%s\n", vellico::platform::noDisplayNotice());
    return kNoDisplay;
  }
  return startDesktopProgram(argv);
}
