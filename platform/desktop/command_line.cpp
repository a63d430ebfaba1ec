/*
 * Cuts the line in one pass over its bytes, tracking whether a quote is open and whether a word
 * has begun.
 */
#include "platform/desktop/command_line.h"

namespace vellico::platform {

std::vector<std::string> splitCommandLine(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;  // true once the current word has begun, even if empty
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    // Tested before the plain quote, so an escaped one leaves the quoting state alone.
    if (c == '\\' && i + 1 < line.size() && line[i + 1] == '"') {
      word += '"';
      inWord = true;
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inWord) words.push_back(std::move(word));
      // A moved-from string has unspecified contents, so it is cleared before reuse.
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(std::move(word));
  return words;
}

}  // namespace vellico::platform
