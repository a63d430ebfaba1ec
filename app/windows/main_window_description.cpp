/*
 * Builds the data from which the main window is opened: frame, timer, menus and controls. The
 * check items and the find entry are bound to the caller's variables, while the tree arrives ready
 * described and only gets its id here. The controls are listed from top to bottom after the title
 * pictures, and their ids come from MainControl, which is also how events on them are told apart.
 */
#include "app/windows/main_window_description.h"

#include <utility>

#include "resources/resource_names.h"

namespace vellico::app {

// The check items dereference the flag pointers in `variables`, so none of them may be null.
// `tree` is taken by value because its id is overwritten and it is then moved into the list.
ui::WindowDescription mainWindowDescription(const MainWindowVariables& variables,
                                            ui::ControlDescription tree) {
  using ui::MenuItem;
  ui::WindowDescription description;
  description.title = "Vellico";
  description.icon = resources::kProgramIcon;
  description.width = 157;
  description.height = 201;
  // It can be resized and maximised; the find entry and the tree grow with it.
  description.frame = {.system_menu = true, .minimize = true, .maximize = true, .resizable = true};
  description.timer = 1;  // every 10 milliseconds: the clipboard check
  // Each menu and item has its Alt letter ("&"); F10 opens "Setup".
  description.menus = {
      {"&Setup",
       {MenuItem::check(MainControl::kMonitorClip, "&Monitor Clipboard",
                        ui::NumberVariable::of(*variables.monitorClip)),
        MenuItem::item(MainControl::kSetupEmail, "Setup &E-Mail Client"),
        MenuItem::check(MainControl::kSortByTitle, "S&ort Bookmarks by Title",
                        ui::NumberVariable::of(*variables.sortByTitle)),
        MenuItem::check(MainControl::kStartWithDesktop, "Start with the &Desktop",
                        ui::NumberVariable::of(*variables.startWithDesktop)),
        MenuItem::check(MainControl::kFetchTitles, "Fetch &Page Titles",
                        ui::NumberVariable::of(*variables.fetchTitles)),
        MenuItem::item(MainControl::kExit, "E&xit")}},
      // Items that bring bookmarks in or send them out follow the separator.
      {"&Bookmarks",
       {MenuItem::item(MainControl::kNewBookmark, "&New Bookmark...").withShortcut("Ctrl+N"),
        MenuItem::item(MainControl::kNewFolder, "New F&older..."),
        MenuItem::item(MainControl::kFind, "&Find").withShortcut("Ctrl+F"), MenuItem::separator(),
        MenuItem::item(MainControl::kImportBookmarks, "&Import Bookmarks..."),
        MenuItem::item(MainControl::kExportBookmarks, "&Export Bookmarks...")}},
      {"&Help",
       {MenuItem::item(MainControl::kHelpWithVellico, "&Help with Vellico"),
        MenuItem::item(MainControl::kQuorvexSoftware, "&Quorvex Software"),
        MenuItem::item(MainControl::kAbout, "&About")}},
  };
  constexpr std::int32_t kGrey = 0x808080;
  description.controls = {
      ui::box(MainControl::kTitleBox, kGrey, 4, 1, 104, 25),
      ui::image(MainControl::kTitleImage, resources::kTitlePicture, 7, 8),
      ui::image(MainControl::kTriangle, resources::kTrianglePicture, 127, 3),
      ui::image(MainControl::kLogo, resources::kMakerLogo, 117, 15),
  };
  // The heights fit together: the entry covers 28 to 40, the tree starts at 42 and the status line
  // at 190 ends at 199, inside the window's 201.
  description.controls.push_back(
      ui::entry(MainControl::kFindEntry, variables.findText, 0, 3, 28, 150, 12)
          .reportingChanges()
          .following(ui::kGrowsWide));
  // RelationTree skips events whose field is not the id its control() was given, so that call must
  // have used kRelTree as well.
  tree.id = MainControl::kRelTree;
  description.controls.push_back(std::move(tree));
  // Grows only in width and moves down, so it stays under the tree when the window gets higher.
  description.controls.push_back(ui::fixedText(MainControl::kStatusLine, "", 3, 190, 150, 9)
                                     .following(ui::kGrowsWide | ui::kMovesDown));
  return description;
}

}  // namespace vellico::app
