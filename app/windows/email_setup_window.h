// The e-mail client setup window (SETUP). Its entry edits EMAILLCLIENT in
// place; OK also writes it to the profile ("emailclient" in "vellic"),
// Cancel and the close box do not. "..." picks the program with the
// open-file dialog.
#pragma once

#include "ui/window_description.h"

namespace vellico::app {

namespace SetupControl {
inline constexpr int kOkButton = 1;      // ?OKBUTTON
inline constexpr int kString1 = 2;       // ?STRING1
inline constexpr int kCancelButton = 3;  // ?CANCELBUTTON
inline constexpr int kEmailClient = 4;   // ?EMAILLCLIENT
inline constexpr int kLookupFile = 5;    // ?LOOKUPFILE
}  // namespace SetupControl

inline constexpr char kProfileSection[] = "vellic";
inline constexpr char kEmailClientKey[] = "emailclient";

ui::WindowDescription setupWindowDescription();

// Called without a request; returns when the window was closed.
void openEmailSetupWindow();

}  // namespace vellico::app
