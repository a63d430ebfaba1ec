// The texts that `vellico COMMAND --help` prints, and the list of commands
// that `vellico --help` shows.
#pragma once

#include <string_view>

#include "app/cli/command_line_options.h"

namespace vellico::app {

// Each line ends in a newline.
std::string_view commandHelp(Command command);
std::string_view commandSummary();

}  // namespace vellico::app
