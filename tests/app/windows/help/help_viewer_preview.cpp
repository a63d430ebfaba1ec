// The help viewer on the help text of the current directory, to look at
// (from the resources folder, which holds help.txt):
//   ../tools/screenshot.sh -w Vellico viewer.png <build>/tests/app/windows/help/help_viewer_preview
//   ../tools/screenshot.sh -w "Reading File" progress.png
//       <build>/tests/app/windows/help/help_viewer_preview progress   (one command)
// With "progress" it reads a large text made for the purpose in a temporary
// folder, so the progress window stays long enough to be seen.
#include <stdlib.h>

#include <QApplication>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "app/windows/desktop_hooks.h"
#include "app/windows/help_viewer.h"
#include "tests/support/temp_folder.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  vellico::data::setWarningBoxHook(vellico::app::showWarningBox);
  std::optional<vellico::testing::TempFolder> folder;
  if (argc > 1 && std::strcmp(argv[1], "progress") == 0) {
    folder.emplace("help-preview");
    std::ofstream out(folder->path() / "help.txt", std::ios::binary);
    const std::string line = std::string(70, '-') + "\r\n";
    for (int i = 0; i < 300000; ++i) out << line;  // about 20 MB: ten seconds of ticks
    out.close();
    std::filesystem::current_path(folder->path());
  }
  vellico::app::showHelpViewer();
  return 0;
}
