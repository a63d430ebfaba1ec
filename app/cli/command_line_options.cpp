/*
 * Checks a command's words against one table of rules and turns them into CommandOptions.
 * commandRules() holds the names, options and operand limits, and store() puts a matched option's
 * value in its field. parseCommand() first looks for a help request, then walks the words once,
 * then counts the operands. The first problem found ends the parse with a reason and no options,
 * so a caller must test options before using them.
 */
#include "app/cli/command_line_options.h"

#include <array>

namespace vellico::app {
namespace {

// Where an option's value goes.
enum class Target { kData, kTitle, kFolder, kTags, kNotes, kJson, kNoFetch };

struct OptionRule {
  std::string_view name;
  Target target;
};

// operandName may be empty only where no operand is required, since it completes the "missing"
// message.
struct CommandRule {
  Command command;
  std::string_view name;
  std::vector<OptionRule> options;
  std::string_view operandName;  // for messages
  std::size_t minOperands;
  std::size_t maxOperands;
};

// The largest size_t, so the upper-limit test can never be true.
constexpr std::size_t kAnyNumber = static_cast<std::size_t>(-1);

// Built on first use and kept until the program ends, which lets the lookups hand out references
// and pointers into it. Accepting a new option takes an entry here, and a new Target also needs a
// case in store().
const std::array<CommandRule, 5>& commandRules() {
  static const std::array<CommandRule, 5> rules{{
      {Command::kImport, "import", {{"--data", Target::kData}}, "FILE", 1, 1},
      {Command::kExport, "export", {{"--data", Target::kData}}, "FILE", 1, 1},
      {Command::kAdd,
       "add",
       {{"--data", Target::kData},
        {"--title", Target::kTitle},
        {"--folder", Target::kFolder},
        {"--tags", Target::kTags},
        {"--notes", Target::kNotes},
        {"--no-fetch", Target::kNoFetch}},
       "ADDRESS",
       1,
       1},
      {Command::kList,
       "list",
       {{"--data", Target::kData}, {"--folder", Target::kFolder}, {"--json", Target::kJson}},
       "",
       0,
       0},
      {Command::kSearch,
       "search",
       {{"--data", Target::kData}, {"--json", Target::kJson}},
       "WORD",
       1,
       kAnyNumber},
  }};
  return rules;
}

// The fallback keeps the reference valid for a Command without an entry; commands in the table
// never reach it.
const CommandRule& ruleOf(Command command) {
  for (const CommandRule& rule : commandRules()) {
    if (rule.command == command) return rule;
  }
  return commandRules().front();
}

const OptionRule* optionNamed(const CommandRule& rule, std::string_view name) {
  for (const OptionRule& option : rule.options) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

// The two flags ignore value. An option given twice keeps the last value, since each call
// overwrites the field.
void store(CommandOptions& options, Target target, std::string value) {
  switch (target) {
    case Target::kData:
      options.data = std::move(value);
      break;
    case Target::kTitle:
      options.title = std::move(value);
      break;
    case Target::kFolder:
      options.folder = std::move(value);
      break;
    case Target::kTags:
      options.tags = std::move(value);
      break;
    case Target::kNotes:
      options.notes = std::move(value);
      break;
    case Target::kJson:
      options.json = true;
      break;
    case Target::kNoFetch:
      options.noFetch = true;
      break;
  }
}

ParsedCommand refused(std::string reason) {
  return ParsedCommand{std::nullopt, std::move(reason)};
}

// Words are quoted in messages as the user typed them, cut so that a huge
// argument still gives one readable line.
std::string quoted(std::string_view word) {
  constexpr std::size_t kShown = 60;
  // Appended piece by piece: gcc's optimiser warns of an overlap on
  // "'" + std::string(...) that cannot happen.
  std::string text = "'";
  // A word of 60 characters is shown whole; one of 61 loses its last and gains the dots.
  text.append(word.substr(0, kShown));
  if (word.size() > kShown) text.append("...");
  text.push_back('\'');
  return text;
}

}  // namespace

std::optional<Command> commandNamed(std::string_view word) {
  for (const CommandRule& rule : commandRules()) {
    if (rule.name == word) return rule.command;
  }
  return std::nullopt;
}

std::string_view commandName(Command command) {
  return ruleOf(command).name;
}

ParsedCommand parseCommand(Command command, std::span<const std::string_view> words) {
  const CommandRule& rule = ruleOf(command);
  CommandOptions options;
  options.command = command;
  // Asking for help is answered whatever else is wrong with the words.
  for (const std::string_view word : words) {
    // Words after "--" are operands, so "search -- --help" looks for the text --help.
    if (word == "--") break;
    if (word == "--help" || word == "-h") {
      options.help = true;
      return ParsedCommand{std::move(options), {}};
    }
  }
  bool optionsEnded = false;
  for (std::size_t n = 0; n < words.size(); ++n) {
    const std::string_view word = words[n];
    // A lone dash is an operand because import and export use it for a standard stream.
    if (optionsEnded || word == "-" || !word.starts_with("-")) {
      options.operands.emplace_back(word);
      continue;
    }
    if (word == "--") {
      optionsEnded = true;
      continue;
    }
    const std::size_t equals = word.find('=');
    const std::string_view name = word.substr(0, equals);
    const OptionRule* option = optionNamed(rule, name);
    if (option == nullptr) {
      return refused("unknown option " + quoted(name) + " (see 'vellico " + std::string(rule.name) +
                     " --help')");
    }
    if (option->target == Target::kJson || option->target == Target::kNoFetch) {
      if (equals != std::string_view::npos) {
        return refused("option " + quoted(name) + " takes no value");
      }
      store(options, option->target, {});
      continue;
    }
    // Splits at the first '=' only: "--title=a=b" stores "a=b", and "--title=" stores an empty
    // value.
    if (equals != std::string_view::npos) {
      store(options, option->target, std::string(word.substr(equals + 1)));
    } else if (n + 1 < words.size()) {
      // The next word is the value even if it starts with a dash, and ++n keeps the loop from
      // reading it again.
      store(options, option->target, std::string(words[++n]));
    } else {
      return refused("option " + quoted(name) + " needs a value");
    }
  }

  const std::size_t count = options.operands.size();
  if (count < rule.minOperands) {
    return refused("missing " + std::string(rule.operandName) + " (see 'vellico " +
                   std::string(rule.name) + " --help')");
  }
  if (count > rule.maxOperands) {
    // Index maxOperands is the first surplus word: for "export a b" the limit is 1 and b is named.
    const std::string_view extra = options.operands[rule.maxOperands];
    return refused("unexpected argument " + quoted(extra) + " (see 'vellico " +
                   std::string(rule.name) + " --help')");
  }
  return ParsedCommand{std::move(options), {}};
}

}  // namespace vellico::app
