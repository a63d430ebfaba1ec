/*
 * Builds a fixed-size picture window with one Continue button and runs it until it closes,
 * splash() taking its layout from aboutWindowDescription() and reporting back through the shared
 * GlobalState rather than a return value.
 */
#include "app/about_window.h"

#include "app/global_state.h"
#include "resources/resource_names.h"
#include "ui/key_codes.h"
#include "ui/system_feedback.h"
#include "ui/window.h"

namespace vellico::app {

ui::WindowDescription aboutWindowDescription() {
  ui::WindowDescription description;
  description.width = 205;
  description.height = 173;
  description.frame = {
      .system_menu = false, .minimize = false, .maximize = false, .resizable = false};
  description.controls = {
      ui::image(AboutControl::kImage2, resources::kProductTitle, 15, 9),
      ui::image(AboutControl::kImage3, resources::kVersionPicture, 41, 33),
      ui::image(AboutControl::kImage5, resources::kTrianglePicture, 97, 82),
      ui::image(AboutControl::kImage4, resources::kMakerLogo, 86, 93),
      ui::button(AboutControl::kButton2, "Continue", 82, 154),
  };
  return description;
}

void splash() {
  GlobalState& g = globals();
  ui::Window window(aboutWindowDescription());
  // A plain window: the request is taken and cleared, and never used.
  g.globalRequest = Request::kNone;
  g.globalResponse = Response::kNone;
  // Drops a right-click code left from before the window opened; any other key code stays.
  if (ui::lastKeyCode() == ui::kMouseRight) ui::setKeyCode(ui::kNoKey);

  window.open();
  while (window.accept()) {
    switch (window.event()) {
      case ui::Event::OpenWindow:
        if (!window.inAcceptAll()) window.display();
        window.select(AboutControl::kButton2);
        break;
      case ui::Event::GainFocus:
        if (!window.inAcceptAll()) window.display();
        break;
      case ui::Event::Rejected:
        ui::beep();
        window.display(window.field());
        break;
      default:
        break;
    }
    // Checked after the switch on each pass, so the button works whatever event came with it;
    // postClose() leaves the loop to end through accept(), ahead of close().
    if (window.accepted() == AboutControl::kButton2) window.postClose();
  }
  // PROCEDURERETURN
  window.close();
  // Set however the loop ended, so the caller sees kCancelled even after Continue.
  g.globalResponse = Response::kCancelled;
}

}  // namespace vellico::app
