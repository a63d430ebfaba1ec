// Handing things to the desktop: addresses, "mailto:" and the maker's home
// page go to the shell's "open" verb through the shell-open block; the
// e-mail program's command line is started directly. An open that fails
// (no opener, no browser) is said in a box that names the address and the
// reason, and the program goes on; the e-mail program's start is not
// examined.
#pragma once

#include <string_view>

class QWidget;

namespace vellico::app {

// The maker's home page, opened from both menus.
inline constexpr std::string_view kMakerHomePage = "https://www.quorvex.example/";
inline constexpr std::string_view kMailTo = "mailto:";

// Fills the shell-open block for `text` and opens it; the block keeps the
// low 16 bits of the result. The whole address
// is handed on: a bookmark's address may hold up to 1500 characters, and a
// cut one would open another page.
void shellOpen(QWidget* owner, std::string_view text);

// Shows the opens that failed since the last look, after their opener had
// started; run from the main window's timer.
void reportFailedOpens();

// Opens the maker's home page.
void goToQuorvex(QWidget* owner);
// A new message with no recipient in the default mail program.
void sendMail(QWidget* owner);
// "Launch E-Mail Client": the e-mail program's setting run as a command line, show state 5.
void launchEmailClient();

}  // namespace vellico::app
