// Shows one of the windows for tools/screenshot.sh:
//   app_shell_preview main    the main window past the about window, in a
//                             fresh folder with two folders and a bookmark
//   app_shell_preview about   the about window
//   app_shell_preview setup   the e-mail setup window
#include <stdlib.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/windows/about_window.h"
#include "app/windows/desktop_hooks.h"
#include "app/windows/email_setup_window.h"
#include "app/windows/global_state.h"
#include "app/windows/main_procedure.h"
#include "data/check_open.h"
#include "data/table_declarations.h"
#include "store/operations.h"
#include "ui/interaction_hooks.h"
#include "ui/window.h"

namespace {

namespace fs = std::filesystem;
using namespace vellico;

void seedFolder() {
  std::string pattern = (fs::temp_directory_path() / "shell-preview-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) std::exit(3);
  fs::current_path(pattern);
  for (const char* icon : {"closed.ico", "opened.ico"}) {
    fs::copy_file(fs::path(RESOURCES_DIR) / icon, icon);
  }
  data::checkOpen(data::folderTable, 1);
  data::checkOpen(data::bookmarkTable, 1);
  for (const char* folder : {"News", "Recipes"}) {
    data::folFolder() = folder;
    store::Add(data::folderTable);
  }
  data::velTitle() = "Example Domain";
  data::velFolder() = "News";
  data::velAddress() = "https://example.org/";
  data::velNotes() = "";
  store::Add(data::bookmarkTable);
  store::Close(data::folderTable);
  store::Close(data::bookmarkTable);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  app::installDesktopHooks();
  const std::string which = argc > 1 ? argv[1] : "main";
  if (which == "about") {
    app::showAboutWindow();
  } else if (which == "setup") {
    app::globals().emailClient = "thunderbird -compose";
    app::openEmailSetupWindow();
  } else {
    seedFolder();
    // Past the about window at once, as a user would press Continue.
    ui::setWaitingHook([](const ui::WaitingPoint& point) {
      // The about window is the one without a title.
      if (point.kind != ui::Waiting::Window || !point.window->title().empty()) return;
      auto* button =
          static_cast<QAbstractButton*>(point.window->widget(app::AboutControl::kButton2));
      QTimer::singleShot(0, button, [button] { button->click(); });
    });
    app::mainProcedure();
  }
  return 0;
}
