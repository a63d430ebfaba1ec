// Shows a warning of the catalogue (data/warning_catalogue.h)
// in an application-modal message box and returns the pressed button, or
// ends the program through a "Halt" box where the catalogue says so.
//
// data/ does not depend on a window system: the box is shown by a hook that
// the application installs (app/desktop_hooks.h). Without one the box's
// caption and text go to stderr and its default button counts as pressed.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "data/warning_catalogue.h"

namespace vellico::data {

// The message-box button codes the warnings use and return.
inline constexpr int kButtonOk = 1;
inline constexpr int kButtonYes = 2;
inline constexpr int kButtonNo = 4;
inline constexpr int kButtonAbort = 8;
inline constexpr int kButtonRetry = 16;
inline constexpr int kButtonIgnore = 32;
inline constexpr int kButtonCancel = 64;
inline constexpr int kButtonHelp = 128;

// One box to show: `buttons` is a sum of the codes above.
struct WarningBox {
  std::string_view caption;
  std::string_view text;
  WarningIcon icon = WarningIcon::Exclamation;
  int buttons = kButtonOk;
  int defaultButton = kButtonOk;
};

// Shows the box until the user closes it and returns the pressed button's
// code. Returns the previous hook; an empty one restores the stderr report.
using WarningBoxHook = std::function<int(const WarningBox& box)>;
WarningBoxHook setWarningBoxHook(WarningBoxHook hook);

// Shows warning `id` with up to four texts (the fourth is never shown).
// Returns the code of the button that closed the box, 0 when `id` is not in
// the catalogue. Warnings 1, 3, 4, 5 and 22 do not return; warning 2 does not
// return when answered No.
std::int32_t standardWarning(std::int32_t id, std::string_view t1 = {}, std::string_view t2 = {},
                             std::string_view t3 = {}, std::string_view t4 = {});

// Ends the program: a "Halt" box with `text`, OK and the stop icon; when it
// is closed the process exits with code 0.
[[noreturn]] void halt(std::string_view text);

// Called by `halt` after its box, instead of exiting; for tests, which must
// leave it by an exception or by ending the process themselves. An empty
// function restores the exit. Returns the previous hook.
using HaltHook = std::function<void(std::string_view text)>;
HaltHook setHaltHook(HaltHook hook);

}  // namespace vellico::data
