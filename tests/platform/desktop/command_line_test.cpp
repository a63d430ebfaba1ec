/*
 * Checks how a command line is split into words by blanks, tabs and double quotes, with no shell
 * involved: dollar signs, backquotes, pipes and semicolons stay ordinary characters.
 */
#include "platform/desktop/command_line.h"

#include <gtest/gtest.h>

namespace vellico::platform {
namespace {

// Quotes may start inside a word, "" gives an empty word, and an unclosed quote runs to the end. A
// backslash escapes a quote but is otherwise kept, as in C:\Mail.
TEST(CommandLineTest, SplitsIntoWordsGroupedByDoubleQuotes) {
  struct Case {
    const char* line;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"", {}},
      {" \t ", {}},
      {"mailer", {"mailer"}},
      {"  mailer   -compose\t\tnow ", {"mailer", "-compose", "now"}},
      {"\"/opt/My Mail/mailer\" --new", {"/opt/My Mail/mailer", "--new"}},
      {"a\"b c\"d", {"ab cd"}},
      {"x \"\" y", {"x", "", "y"}},
      {"say \\\"hi\\\"", {"say", "\"hi\""}},
      {"\"a \\\" b\"", {"a \" b"}},
      {"C:\\Mail\\mail.exe /n", {"C:\\Mail\\mail.exe", "/n"}},
      {"run \"open to the end", {"run", "open to the end"}},
      {"p a;b $(rm -rf x) `id` | q > r",
       {"p", "a;b", "$(rm", "-rf", "x)", "`id`", "|", "q", ">", "r"}},
  };
  for (const Case& c : cases) EXPECT_EQ(splitCommandLine(c.line), c.words) << c.line;
}

}  // namespace
}  // namespace vellico::platform
