// The words after `vellico COMMAND`: which options each command takes, and
// the parsed result. Options may stand before or after the operands; "--"
// ends them; a value comes as the next word or after "=" (--data=DIR).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vellico::app {

enum class Command { kImport, kExport, kAdd, kList, kSearch };

struct CommandOptions {
  Command command = Command::kList;
  bool help = false;
  bool json = false;
  bool noFetch = false;  // add: no title fetched from the page
  std::optional<std::string> data;
  std::optional<std::string> title;
  std::optional<std::string> folder;
  std::optional<std::string> tags;  // separated by commas
  std::optional<std::string> notes;
  std::vector<std::string> operands;
};

// The command a word names, if any ("import", "export", "add", "list", "search").
std::optional<Command> commandNamed(std::string_view word);
std::string_view commandName(Command command);

// Either the options or the one-line reason they were refused.
struct ParsedCommand {
  std::optional<CommandOptions> options;
  std::string error;
};

// `words` are the words after the command word. --help (or -h) anywhere
// among the options asks for the command's help, whatever else is there.
ParsedCommand parseCommand(Command command, std::span<const std::string_view> words);

}  // namespace vellico::app
