// The e-mail client setup window. Its entry edits the e-mail program's
// command line in place; OK also writes it to the profile ("emailclient" in "vellic"),
// Cancel and the close box do not. "..." picks the program with the
// open-file dialog.
#pragma once

#include "app/windows/profile_settings.h"
#include "ui/window_description.h"

namespace vellico::app {

namespace SetupControl {
inline constexpr int kOkButton = 1;
inline constexpr int kString1 = 2;  // "E-Mail Client Setup"
inline constexpr int kCancelButton = 3;
inline constexpr int kEmailClient = 4;  // the command line's entry
inline constexpr int kLookupFile = 5;   // "...", the open-file dialog
}  // namespace SetupControl

inline constexpr char kEmailClientKey[] = "emailclient";

ui::WindowDescription setupWindowDescription();

// Called without a request; returns when the window was closed.
void openEmailSetupWindow();

}  // namespace vellico::app
