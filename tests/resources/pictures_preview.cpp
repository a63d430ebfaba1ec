// The main window's head with a tree, or the about window, built with the
// form runtime from the program's own pictures and icons, to look at:
//   tools/screenshot.sh main.png build/tests/resources/pictures_preview main
//   tools/screenshot.sh about.png build/tests/resources/pictures_preview about
// Run it in the resources folder so the tree finds its two icon files.
#include <QApplication>
#include <cstring>
#include <string>

#include "resources/resource_names.h"
#include "ui/memory_list.h"
#include "ui/window.h"

using namespace vellico;
using namespace vellico::ui;

namespace {

// Starts at 1 because 0 is given to the controls that nothing refers to later.
enum Id { kTree = 1, kContinue };

// One tree row; level sets its depth and, in mainWindow, also its colour and icon.
struct Line {
  std::string text;
  std::int32_t level;
};

WindowDescription mainWindow(const MemoryList<Line>& lines) {
  WindowDescription description;
  description.title = "Vellico";
  description.icon = resources::kProgramIcon;
  description.width = 157;
  description.height = 201;
  description.menus = {{"Setup", {MenuItem::item(0, "Exit")}}, {"Help", {}}};
  description.controls = {
      box(0, 0x808080, 4, 1, 104, 25),
      image(0, resources::kTitlePicture, 7, 8),
      image(0, resources::kTrianglePicture, 127, 3),
      image(0, resources::kMakerLogo, 117, 15),
      tree(kTree,
           bindList(lines,
                    [](const Line& l) {
                      ListRow row{l.text};
                      row.level = l.level;
                      // Only level 2 rows get a colour of their own; the others pass -1.
                      row.normalFg = l.level == 2 ? 255 : -1;
                      // Level 0 gets icon 0 and level 2 icon 2; any other level gets 1. So "Work"
                      // at level 1 and "News" at -1 both show icon 1.
                      row.icon = l.level == 0 ? 0 : (l.level == 2 ? 2 : 1);
                      return row;
                    }),
           3, 28, 150, 170)
          .column(800),
  };
  return description;
}

WindowDescription aboutWindow() {
  WindowDescription description;
  description.width = 205;
  description.height = 173;
  description.controls = {
      image(0, resources::kProductTitle, 15, 9),     image(0, resources::kVersionPicture, 41, 33),
      image(0, resources::kTrianglePicture, 97, 82), image(0, resources::kMakerLogo, 86, 93),
      button(kContinue, "Continue", 82, 154),
  };
  return description;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // Anything but "about", including no argument, shows the main window.
  const bool about = argc > 1 && std::strcmp(argv[1], "about") == 0;
  // Declared before the window, so it is destroyed after it and the tree's rows stay valid
  // throughout.
  MemoryList<Line> lines;
  lines.add({"           Right Click to Edit or Delete", 0});
  lines.add({"Home", 1});
  lines.add({"Weather forecast", 2});
  lines.add({"Recipes", 2});
  lines.add({"News", -1});
  lines.add({"Work", 1});
  Window window(about ? aboutWindow() : mainWindow(lines));
  // The about window has no tree to give icons to. Slots 1 and 2 match the icon numbers chosen in
  // mainWindow.
  if (!about) {
    window.setIcon(kTree, 1, resources::kClosedFolderIcon);
    window.setIcon(kTree, 2, resources::kOpenedFolderIcon);
  }
  window.open();
  while (window.accept()) {
    // Continue only asks for the close; the loop runs on until accept returns false. The main
    // window has no such button, so there this branch has nothing to react to.
    if (window.accepted() == kContinue) window.postClose();
  }
  window.close();
  return 0;
}
