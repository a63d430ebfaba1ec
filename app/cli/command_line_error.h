// The failure of a command: the one line that goes to standard error after
// "vellico COMMAND: ", saying what went wrong and where. The command then
// ends with exit status 2.
#pragma once

#include <string>
#include <utility>

namespace vellico::app {

struct CommandError {
  explicit CommandError(std::string text) : message(std::move(text)) {}
  std::string message;
};

}  // namespace vellico::app
