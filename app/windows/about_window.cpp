#include "app/windows/about_window.h"

#include "app/windows/procedure_frame.h"
#include "resources/resource_names.h"
#include "ui/window.h"

namespace vellico::app {

ui::WindowDescription aboutWindowDescription() {
  ui::WindowDescription description;
  description.width = 205;
  description.height = 173;
  // Return and Escape both mean Continue: there is nothing to cancel.
  description.default_button = AboutControl::kButton2;
  description.cancel_button = AboutControl::kButton2;
  // No caption, icon, system menu or close box: no title bar at all.
  description.frame = {.caption = false,
                       .system_menu = false,
                       .minimize = false,
                       .maximize = false,
                       .resizable = false};
  description.controls = {
      ui::image(AboutControl::kImage2, resources::kProductTitle, 15, 9),
      ui::image(AboutControl::kImage3, resources::kVersionPicture, 41, 33),
      ui::image(AboutControl::kImage5, resources::kTrianglePicture, 97, 82),
      ui::image(AboutControl::kImage4, resources::kMakerLogo, 86, 93),
      ui::button(AboutControl::kButton2, "Continue", 82, 154),
  };
  return description;
}

void showAboutWindow() {
  ui::Window window(aboutWindowDescription());
  // A plain window: the request is taken and cleared, and never used.
  ProcedureFrame frame;
  frame.takeRequest();
  frame.open(window);
  frame.run(window, {
                        .opened = [&] { window.select(AboutControl::kButton2); },
                        .own =
                            [&] {
                              if (window.accepted() == AboutControl::kButton2) window.postClose();
                            },
                    });
  frame.finish(window);
}

}  // namespace vellico::app
