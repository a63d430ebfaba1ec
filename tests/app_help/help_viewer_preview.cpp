// The help viewer on the help text of the current directory, to look at
// (from the resources folder, which holds help.txt):
//   ../tools/screenshot.sh -w Vellico viewer.png <build>/tests/app_help/help_viewer_preview
//   ../tools/screenshot.sh -w "Reading File" progress.png
//       <build>/tests/app_help/help_viewer_preview progress   (one command)
// With "progress" it reads a large text made for the purpose in a temporary
// folder, so the progress window stays long enough to be seen.
#include <stdlib.h>

#include <QApplication>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/desktop_hooks.h"
#include "app/help_viewer.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  vellico::data::setWarningBoxHook(vellico::app::showWarningBox);
  std::filesystem::path folder;
  if (argc > 1 && std::strcmp(argv[1], "progress") == 0) {
    std::string pattern = (std::filesystem::temp_directory_path() / "help-preview-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return 1;
    folder = pattern;
    std::ofstream out(folder / "help.txt", std::ios::binary);
    const std::string line = std::string(70, '-') + "\r\n";
    for (int i = 0; i < 300000; ++i) out << line;  // about 20 MB: ten seconds of ticks
    out.close();
    std::filesystem::current_path(folder);
  }
  vellico::app::showHelpViewer();
  if (!folder.empty()) std::filesystem::remove_all(folder);
  return 0;
}
