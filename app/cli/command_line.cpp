/*
 * Turns the program's arguments into one command run and an exit status. runCommandLine() parses
 * the words after the command, answers --help itself and hands the rest to run(), which picks the
 * command's function. Refused words and caught errors end in failed(), which gives a message on
 * standard error and kCommandFailed.
 */
#include "app/cli/command_line.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "app/cli/command_line_commands.h"
#include "app/cli/command_line_error.h"
#include "app/cli/command_line_help.h"
#include "app/cli/command_line_options.h"

namespace vellico::app {
namespace {

int run(const CommandOptions& options) {
  switch (options.command) {
    case Command::kImport:
      return runImport(options);
    case Command::kExport:
      return runExport(options);
    case Command::kAdd:
      return runAdd(options);
    case Command::kList:
      return runList(options);
    case Command::kSearch:
      return runSearch(options);
  }
  // Reached only for a Command value outside the cases above.
  return kCommandFailed;
}

int failed(Command command, const std::string& message) {
  std::fprintf(stderr, "vellico %s: %s\n", std::string(commandName(command)).c_str(),
               message.c_str());
  return kCommandFailed;
}

}  // namespace

bool isCommandWord(std::string_view word) {
  return commandNamed(word).has_value();
}

int runCommandLine(int argc, char** argv) {
  // Dereferenced without a check: isCommandWord(argv[1]) must have been true.
  const Command command = *commandNamed(argv[1]);
  const std::vector<std::string_view> words(argv + 2, argv + argc);
  const ParsedCommand parsed = parseCommand(command, words);
  if (!parsed.options) return failed(command, parsed.error);
  if (parsed.options->help) {
    const std::string_view help = commandHelp(command);
    std::fwrite(help.data(), 1, help.size(), stdout);
    return kCommandDone;
  }
  try {
    return run(*parsed.options);
  } catch (const CommandError& error) {
    // CommandError does not derive from std::exception, so it needs its own handler.
    return failed(command, error.message);
  } catch (const std::exception& error) {
    return failed(command, error.what());
  }
}

}  // namespace vellico::app
