// The words of each command as parsed, and the JSON strings of the output.
#include "app/cli/command_line_options.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <string>
#include <vector>

#include "app/cli/command_line_output.h"

namespace vellico::app {
namespace {

// Checks how the words after a command become options and operands, and how text is made fit for
// the program's output, by calling the functions directly instead of starting the program. The
// parser tests send word lists through parse() and expect either filled options or no options and
// an error text. The output tests compare exact strings, and read the JSON back with Qt so that
// the original text, and not just its spelling, is confirmed.
ParsedCommand parse(Command command, const std::vector<std::string_view>& words) {
  return parseCommand(command, words);
}

TEST(CommandLineOptionsTest, OptionsGoWhereverTheyStandAndDashDashEndsThem) {
  // "--folder=F=G" is split at its first "=", so the value keeps the second one. "--notes" takes
  // the next word whatever it is, so this "--" does not end the options and "--data D" is still
  // read as one.
  const ParsedCommand parsed = parse(
      Command::kAdd, {"--title", "T", "http://a", "--folder=F=G", "--notes", "--", "--data", "D"});
  ASSERT_TRUE(parsed.options) << parsed.error;
  const CommandOptions& o = *parsed.options;
  EXPECT_EQ(o.title, "T");
  EXPECT_EQ(o.folder, "F=G");
  EXPECT_EQ(o.notes, "--") << "an option's value may look like an option";
  EXPECT_EQ(o.data, "D");
  EXPECT_EQ(o.operands, std::vector<std::string>{"http://a"});

  // Here "--" stands where an option could, so the "--data" behind it is an operand and the data
  // option stays unset.
  const ParsedCommand ended = parse(Command::kSearch, {"--json", "--", "--data", "-x", "-"});
  ASSERT_TRUE(ended.options) << ended.error;
  EXPECT_TRUE(ended.options->json);
  EXPECT_FALSE(ended.options->data);
  EXPECT_EQ(ended.options->operands, (std::vector<std::string>{"--data", "-x", "-"}));

  const ParsedCommand later = parse(Command::kList, {"--data", "A", "--data=B"});
  ASSERT_TRUE(later.options);
  EXPECT_EQ(later.options->data, "B") << "the last of a repeated option counts";
}

TEST(CommandLineOptionsTest, EachCommandTakesOnlyItsOwnOptionsAndOperands) {
  struct Case {
    Command command;
    std::vector<std::string_view> words;
    std::string error;  // empty: accepted
  };
  // The same option can be right for one command and wrong for another: "--folder" passes for list
  // but not for import or search. An unknown option is reported by its own name, even when a value
  // follows it.
  const std::vector<Case> cases = {
      {Command::kImport, {"f.html"}, ""},
      {Command::kImport, {"--json", "f.html"}, "unknown option '--json'"},
      {Command::kImport, {"--folder", "x", "f.html"}, "unknown option '--folder'"},
      {Command::kExport, {}, "missing FILE"},
      {Command::kAdd, {"--json", "http://a"}, "unknown option '--json'"},
      {Command::kList, {"--folder", "F", "--json"}, ""},
      {Command::kList, {"--notes", "n"}, "unknown option '--notes'"},
      {Command::kList, {"-j"}, "unknown option '-j'"},
      {Command::kSearch, {"one", "two", "three"}, ""},
      {Command::kSearch, {"--folder", "F", "w"}, "unknown option '--folder'"},
      {Command::kSearch, {"--data"}, "option '--data' needs a value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(commandName(c.command)) + " " +
                 (c.words.empty() ? "" : std::string(c.words.front())));
    const ParsedCommand parsed = parse(c.command, c.words);
    if (c.error.empty()) {
      EXPECT_TRUE(parsed.options) << parsed.error;
    } else {
      EXPECT_FALSE(parsed.options);
      // rfind with position 0 matches only at the start, so the message may go on after the
      // expected words.
      EXPECT_EQ(parsed.error.rfind(c.error, 0), 0u) << parsed.error;
    }
  }
}

TEST(CommandLineOptionsTest, HelpWinsOverEveryOtherMistake) {
  // Help counts first, last or before a "--data" that lacks its value, which without help is an
  // error.
  for (const std::vector<std::string_view>& words :
       {std::vector<std::string_view>{"--help"}, {"x", "y", "-h"}, {"--help", "--data"}}) {
    const ParsedCommand parsed = parse(Command::kImport, words);
    ASSERT_TRUE(parsed.options) << parsed.error;
    EXPECT_TRUE(parsed.options->help);
  }
  // After "--" it is a word like any other.
  const ParsedCommand operand = parse(Command::kSearch, {"--", "--help"});
  ASSERT_TRUE(operand.options);
  EXPECT_FALSE(operand.options->help);
}

TEST(CommandLineOptionsTest, CommandWordsAreExact) {
  for (const std::string_view word : {"import", "export", "add", "list", "search"}) {
    ASSERT_TRUE(commandNamed(word)) << word;
    EXPECT_EQ(commandName(*commandNamed(word)), word);
  }
  // Another case, a shortened word, a longer word, nothing at all and an option's spelling all
  // name no command.
  for (const std::string_view word : {"List", "ad", "adds", "", "--list"}) {
    EXPECT_FALSE(commandNamed(word)) << word;
  }
}

TEST(CommandLineOutputTest, JsonStringsHoldEveryCharacterAsItWas) {
  std::string every;
  // Starts at 1 to leave out NUL and stops at 0x7F, the last character that is a single byte in
  // UTF-8. The text added next brings sequences of two, three and four bytes.
  for (int c = 1; c < 0x80; ++c) every += static_cast<char>(c);
  every += "é中😀";
  // Named, not a temporary: GCC 12 misreads "x" + temporary (-Wrestrict) at -O3.
  const std::string quoted = jsonString(every);
  // A QJsonDocument has an array or an object at its top, so the string is wrapped in an array to
  // be parsed.
  const std::string json = "[" + quoted + "]";
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(json));
  ASSERT_TRUE(document.isArray()) << json;
  EXPECT_EQ(document.array().at(0).toString().toStdString(), every);
  EXPECT_EQ(json.find('\n'), std::string::npos) << "one line per text";
}

TEST(CommandLineOutputTest, ALineFieldHasNoControlCharacters) {
  // Each control character becomes one blank. The literal is split after \x1b and \x7f because a
  // hex escape takes in every hex digit that follows, and "e" and "f" are such digits.
  EXPECT_EQ(oneLineField("a\tb\nc\rd\x1b"
                         "e\x7f"
                         "f é"),
            "a b c d e f é");
}

// C1 controls (U+009B is a terminal's escape introducer) and bidirectional
// overrides (U+202E shows "exe.txt" for "txt.exe") never reach a terminal
// as they are; the characters around them, and others of the same first
// bytes, stay.
TEST(CommandLineOutputTest, SteeringCharactersAreBlankedInLinesAndEscapedInJson) {
  // The last case guards against matching on too few bytes: U+00A0 is C2 A0 beside U+0080 as C2
  // 80, U+2014 is E2 80 94 beside U+202E as E2 80 AE, and U+2070 is E2 81 B0 beside U+2066 as E2
  // 81 A6.
  struct Case {
    const char* text;
    const char* line;
    const char* json;
  } const cases[] = {
      {"a\u009B31mb", "a 31mb", "\"a\\u009b31mb\""},
      {"\u0080x\u009F", " x ", "\"\\u0080x\\u009f\""},
      {"file\u202Etxt.exe", "file txt.exe", "\"file\\u202etxt.exe\""},
      {"\u202A\u202D\u2066\u2069", "    ", "\"\\u202a\\u202d\\u2066\\u2069\""},
      {"\u00A0\u00E9\u2014\u2070", "\u00A0\u00E9\u2014\u2070", "\"\u00A0\u00E9\u2014\u2070\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(oneLineField(c.text), c.line) << c.text;
    EXPECT_EQ(jsonString(c.text), c.json) << c.text;
    const std::string quoted = jsonString(c.text);
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromStdString("[" + quoted + "]"));
    EXPECT_EQ(document.array().at(0).toString().toStdString(), c.text) << "exact in JSON";
  }
}

}  // namespace
}  // namespace vellico::app
