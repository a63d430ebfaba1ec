// The text of an INI file, edited in place: lines the program does not
// change (comments, other sections, odd lines) are written back as they were.
//
// File layout (UTF-8, lines ended by "\n"; "\r\n" is read too):
//   [section]          a section header; names compare ignoring ASCII case
//   key=value          an entry of the section above it
//   ; or # ...         a comment; any other line is kept and ignored
// Blanks around names and values are not part of them. A value that must
// keep blanks at its ends, or that starts with a double quote, is written in
// double quotes, which reading removes. Inside a value "\\" is a backslash,
// "\n", "\r" and "\t" are those controls and "\xHH" any other control byte;
// other backslashes stand for themselves. So any value round-trips.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellico::platform {

class IniText {
 public:
  static IniText parse(std::string_view text);
  std::string serialize() const;

  std::optional<std::string> value(std::string_view section, std::string_view key) const;
  void setValue(std::string_view section, std::string_view key, std::string_view value);
  // Both return whether something was removed.
  bool removeKey(std::string_view section, std::string_view key);
  bool removeSection(std::string_view section);

  std::vector<std::string> sectionNames() const;
  std::vector<std::string> keyNames(std::string_view section) const;

  // Names that the layout can hold: not empty, no line breaks, no blanks at
  // the ends; a section name without ']', a key without '=' that does not
  // start like a header or a comment.
  static bool isValidSectionName(std::string_view name);
  static bool isValidKeyName(std::string_view name);

  static std::string encodeValue(std::string_view value);
  static std::string decodeValue(std::string_view written);

 private:
  struct Line {
    std::string text;     // as read or as written
    std::string section;  // header: its name; entry: the section it is in
    std::string key;      // entry only
    bool header = false;
    bool entry = false;
  };
  std::vector<Line> lines_;
};

}  // namespace vellico::platform
