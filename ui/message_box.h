#pragma once

#include <string_view>

namespace vellico::ui {

// Button codes of a message box; a set of buttons is the sum of their codes.
inline constexpr int kButtonOk = 1;
inline constexpr int kButtonYes = 2;
inline constexpr int kButtonNo = 4;
inline constexpr int kButtonAbort = 8;
inline constexpr int kButtonRetry = 16;
inline constexpr int kButtonIgnore = 32;
inline constexpr int kButtonCancel = 64;
inline constexpr int kButtonHelp = 128;

enum class MessageIcon { None, Question, Exclamation, Stop, Information };

// Shows an application-modal message box and returns the code of the button
// pressed. "|" in `text` starts a new line. `default_button` has the focus
// when the box opens (0: none). A set without any known button shows OK.
// Escape and the close box answer Cancel when the set has it, or the only
// button when there is one; otherwise only a button closes the box.
int message(std::string_view text, std::string_view caption, MessageIcon icon, int buttons,
            int default_button);

}  // namespace vellico::ui
