/*
 * Splits INI text into a list of lines, each kept as written along with the section and key found
 * in it, and joins them again. Lookups, edits and listings work on that one list and match names
 * without regard to ASCII case. Values stay encoded in a line's text: they are decoded at lookup
 * and encoded when set. The edits do not check names themselves, so a caller tests them first with
 * the two validity functions.
 */
#include "platform/desktop/ini_text.h"

#include <algorithm>
#include <cstdio>

namespace vellico::platform {
namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

char lowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return lowerAscii(x) == lowerAscii(y);
         });
}

// Gives -1 for any other character; callers test for >= 0 because 0 is itself a digit.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = lowerAscii(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool hasNoLineBreak(std::string_view name) {
  return name.find_first_of("\r\n") == std::string_view::npos;
}

}  // namespace

bool IniText::isValidSectionName(std::string_view name) {
  // parse() trims names and ends a section name at the first ']', so "a]b" would be read back as
  // "a" and not be found again.
  return !name.empty() && trimmed(name) == name && hasNoLineBreak(name) &&
         name.find(']') == std::string_view::npos;
}

bool IniText::isValidKeyName(std::string_view name) {
  // A '=' would move the split: key "a=b" with value "c" reads back as key "a" with value "b=c".
  return !name.empty() && trimmed(name) == name && hasNoLineBreak(name) &&
         name.find('=') == std::string_view::npos && name.front() != '[' && name.front() != ';' &&
         name.front() != '#';
}

std::string IniText::encodeValue(std::string_view value) {
  std::string out;
  for (const char c : value) {
    // Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass for control bytes
    // in the test against 0x20.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      // Room for the backslash, 'x', two digits and the NUL.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  // Tabs are escaped by now, so a space is the only blank that trimming could take from the ends.
  // A leading quote needs an outer pair because decodeValue() strips one.
  const bool needsQuotes =
      !out.empty() && (out.front() == ' ' || out.back() == ' ' || out.front() == '"');
  return needsQuotes ? '"' + out + '"' : out;
}

std::string IniText::decodeValue(std::string_view written) {
  written = trimmed(written);
  // One pair comes off, before escapes are read. A lone quote is too short to be a pair and stays.
  if (written.size() >= 2 && written.front() == '"' && written.back() == '"') {
    written = written.substr(1, written.size() - 2);
  }
  std::string out;
  for (std::size_t i = 0; i < written.size(); ++i) {
    const char c = written[i];
    const char next = i + 1 < written.size() ? written[i + 1] : '\0';
    if (c != '\\') {
      out += c;
    } else if (next == '\\') {
      out += '\\';
      ++i;
    } else if (next == 'n') {
      out += '\n';
      ++i;
    } else if (next == 'r') {
      out += '\r';
      ++i;
    } else if (next == 't') {
      out += '\t';
      ++i;
    } else if (next == 'x' && i + 3 < written.size() && hexDigit(written[i + 2]) >= 0 &&
               hexDigit(written[i + 3]) >= 0) {
      // For \x41 this is 4 * 16 + 1 = 65, 'A'. The index then skips the three characters after the
      // backslash.
      out += static_cast<char>(hexDigit(written[i + 2]) * 16 + hexDigit(written[i + 3]));
      i += 3;
    } else {
      // An unknown or cut-off escape keeps its backslash, and the next character is read as usual:
      // C:\data stays C:\data.
      out += c;
    }
  }
  return out;
}

IniText IniText::parse(std::string_view text) {
  IniText ini;
  std::string section;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view raw = text.substr(0, end);
    // A final line break starts no extra empty line, so "a=1\n" is one line and serialize() adds
    // its break again.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    Line line;
    line.text = std::string(raw);
    const std::string_view content = trimmed(raw);
    // The first ']' ends the name: "[ a ] note" opens section "a", and the rest survives in the
    // line's text. Without a ']' the line can still be an entry if it holds a '='.
    if (content.size() >= 2 && content.front() == '[' && content.find(']') != content.npos) {
      section = std::string(trimmed(content.substr(1, content.find(']') - 1)));
      line.header = true;
      line.section = section;
    } else if (!content.empty() && content.front() != ';' && content.front() != '#' &&
               content.find('=') != content.npos) {
      line.entry = true;
      line.section = section;
      // The first '=' splits, so "a = b=c" has key "a" and value "b=c".
      line.key = std::string(trimmed(content.substr(0, content.find('='))));
    }
    ini.lines_.push_back(std::move(line));
  }
  return ini;
}

std::string IniText::serialize() const {
  std::string out;
  for (const Line& line : lines_) {
    out += line.text;
    out += '\n';
  }
  return out;
}

std::optional<std::string> IniText::value(std::string_view section, std::string_view key) const {
  for (const Line& line : lines_) {
    if (line.entry && sameName(line.section, section) && sameName(line.key, key)) {
      // Every entry's text holds a '=': parse() requires one and setValue() writes one. The first
      // match wins over later duplicates.
      return decodeValue(std::string_view(line.text).substr(line.text.find('=') + 1));
    }
  }
  return std::nullopt;
}

void IniText::setValue(std::string_view section, std::string_view key, std::string_view value) {
  const std::string text = std::string(key) + '=' + encodeValue(value);
  std::size_t lastOfSection = lines_.size();  // header or last entry of the section
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    Line& line = lines_[i];
    // Comments and odd lines carry no section name of their own, so they do not move the insertion
    // point.
    if (!sameName(line.section, section) || !(line.header || line.entry)) continue;
    if (line.entry && sameName(line.key, key)) {
      line.text = text;
      return;
    }
    lastOfSection = i;
  }
  Line entry;
  entry.text = text;
  entry.section = std::string(section);
  entry.key = std::string(key);
  entry.entry = true;
  if (lastOfSection == lines_.size()) {
    Line header;
    header.text = '[' + std::string(section) + ']';
    header.section = std::string(section);
    header.header = true;
    lines_.push_back(std::move(header));
    lines_.push_back(std::move(entry));
  } else {
    // Goes right after the section's last entry, or after its header if it has none, so comments
    // further down stay below it. If the section appears twice, this is the later place.
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(lastOfSection) + 1,
                  std::move(entry));
  }
}

bool IniText::removeKey(std::string_view section, std::string_view key) {
  const auto before = lines_.size();
  // Duplicates go too; otherwise a later one would become the value that lookups return.
  std::erase_if(lines_, [&](const Line& line) {
    return line.entry && sameName(line.section, section) && sameName(line.key, key);
  });
  return lines_.size() != before;
}

bool IniText::removeSection(std::string_view section) {
  // A section's comments and odd lines go with it: they sit between its
  // header and the next one.
  bool removed = false;
  bool inSection = false;
  std::vector<Line> kept;
  for (Line& line : lines_) {
    if (line.header) inSection = sameName(line.section, section);
    // The second test catches entries above the first header, whose section name is empty and
    // which no header switches on.
    if (inSection || (line.entry && sameName(line.section, section))) {
      removed = true;
      continue;
    }
    kept.push_back(std::move(line));
  }
  lines_ = std::move(kept);
  return removed;
}

std::vector<std::string> IniText::sectionNames() const {
  std::vector<std::string> names;
  for (const Line& line : lines_) {
    if (!line.header) continue;
    const bool known = std::any_of(names.begin(), names.end(), [&](const std::string& name) {
      return sameName(name, line.section);
    });
    // Keeps file order and the spelling met first.
    if (!known) names.push_back(line.section);
  }
  return names;
}

std::vector<std::string> IniText::keyNames(std::string_view section) const {
  std::vector<std::string> names;
  for (const Line& line : lines_) {
    if (!line.entry || !sameName(line.section, section)) continue;
    const bool known = std::any_of(names.begin(), names.end(), [&](const std::string& name) {
      return sameName(name, line.key);
    });
    if (!known) names.push_back(line.key);
  }
  return names;
}

}  // namespace vellico::platform
