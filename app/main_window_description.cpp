/*
 * Builds the main window's description as plain data, opening nothing. The caller supplies the two
 * live parts, the variable behind the clipboard check item and the tree control, and gets the
 * finished description back by value.
 */
#include "app/main_window_description.h"

#include <utility>

#include "resources/resource_names.h"

namespace vellico::app {

// `monitorClip` is bound to the check item, which flips it directly, so it must outlive the window
// made from this.
ui::WindowSpec mainWindowSpec(std::uint8_t& monitorClip, ui::ControlSpec tree) {
  using ui::MenuItemSpec;
  ui::WindowSpec spec;
  spec.title = "Vellico";
  spec.icon = resources::kProgramIcon;
  spec.width = 157;
  spec.height = 201;
  spec.frame = {.system_menu = true, .minimize = true, .maximize = false, .resizable = false};
  spec.timer = 1;  // every 10 milliseconds: the clipboard check
  spec.menus = {
      {"Setup",
       {MenuItemSpec::check(MainControl::kMonitorClip, "Monitor Clipboard",
                            ui::NumberVariable::of(monitorClip)),
        MenuItemSpec::item(MainControl::kSetupEmail, "Setup E-Mail Client"),
        MenuItemSpec::item(MainControl::kExit, "Exit")}},
      {"Help",
       {MenuItemSpec::item(MainControl::kHelpWithVellico, "Help with Vellico"),
        MenuItemSpec::item(MainControl::kQuorvexSoftware, "Quorvex Software"),
        MenuItemSpec::item(MainControl::kAbout, "About")}},
  };
  // Red, green and blue are equal, so their order in the number does not matter.
  constexpr std::int32_t kGrey = 0x808080;
  spec.controls = {
      ui::box(MainControl::kTitleBox, kGrey, 4, 1, 104, 25),
      ui::image(MainControl::kTitleImage, resources::kTitlePicture, 7, 8),
      ui::image(MainControl::kTriangle, resources::kTrianglePicture, 127, 3),
      ui::image(MainControl::kLogo, resources::kMakerLogo, 117, 15),
  };
  // Whatever number the tree came with is replaced: the event loop recognizes its events by this
  // one. It has to be set before the move below empties `tree`.
  tree.id = MainControl::kRelTree;
  spec.controls.push_back(std::move(tree));
  return spec;
}

}  // namespace vellico::app
