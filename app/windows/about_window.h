// The about window (SPLASH). Title, version and two decorative pictures and a
// "Continue" button; no title text, no system menu, no close box, so only
// "Continue" closes it.
#pragma once

#include "ui/window_description.h"

namespace vellico::app {

namespace AboutControl {
inline constexpr int kImage2 = 1;   // the product's title
inline constexpr int kImage3 = 2;   // the version
inline constexpr int kImage5 = 3;   // the triangle
inline constexpr int kImage4 = 4;   // the maker's logo
inline constexpr int kButton2 = 5;  // "Continue"
}  // namespace AboutControl

ui::WindowDescription aboutWindowDescription();

// Called without a request; returns when "Continue" was pressed.
void showAboutWindow();

}  // namespace vellico::app
