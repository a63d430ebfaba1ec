// STANDARDWARNING: shows a warning of the catalogue (data/warning_catalogue.h)
// in an application-modal message box and returns the pressed button, or
// ends the program through a "Halt" box where the catalogue says so.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "data/warning_catalogue.h"

namespace vellico::data {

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

// Where the warnings and the "Halt" box go instead of a message box: the
// command line answers on the terminal, where there may be no display. The
// sink gets each warning filled in and returns the button it stands for; a
// halt reaches it as a warning captioned "Halt" and then ends the program as
// without a sink (through the halt hook when one is set). An empty function
// restores the boxes. Returns the previous sink.
using WarningSink = std::function<std::int32_t(const Warning& warning)>;
WarningSink setWarningSink(WarningSink sink);

}  // namespace vellico::data
