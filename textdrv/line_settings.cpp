/*
 * Turns option texts into changes to a LineSettings. A fresh open starts from forOpen, which picks
 * buffer size and quick scan from the sharing mode; applyLineOptions then cuts a list at each
 * slash and hands the items to applyLineOption one by one. That function notes the old value,
 * parses the new one with the helpers here, and assigns only when parsing gave a result. The
 * parsers report failure as an empty optional, so a bad value leaves its setting untouched.
 */
#include "textdrv/line_settings.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>
#include <vector>

namespace vellico::textdrv {
namespace {

std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Folds only a to z, so the result does not depend on the locale.
bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// A whole decimal number with an optional sign, nothing else.
std::optional<std::int64_t> parseNumber(std::string_view text) {
  text = trimBlanks(text);
  // from_chars accepts a minus sign but not a plus, so the plus is dropped first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Rejects overflow through ec and trailing characters through end: "12x" stops at the x and
  // gives nothing.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<bool> parseSwitch(std::string_view text) {
  text = trimBlanks(text);
  if (equalsNoCase(text, "ON")) return true;
  if (equalsNoCase(text, "OFF")) return false;
  return std::nullopt;
}

// Doubles in 64 bits so the product cannot wrap before the comparison. A record length of 100
// gives 512, one of 1000 gives 2000.
std::uint32_t bufferFloor(std::uint32_t recordLength) {
  return static_cast<std::uint32_t>(
      std::max<std::uint64_t>(kBufferUnit, 2ull * static_cast<std::uint64_t>(recordLength)));
}

// The first number is the count of those that follow: "2,13,10" yields the two bytes CR LF, while
// "2,13" and "2,13,10," are refused, the latter because the text after its last comma is empty.
std::optional<std::string> parseEndOfRecord(std::string_view text) {
  std::vector<std::int64_t> numbers;
  while (true) {
    std::size_t comma = text.find(',');
    auto number = parseNumber(text.substr(0, comma));
    if (!number) return std::nullopt;
    numbers.push_back(*number);
    // More numbers than the longest sequence and its count: no use reading on.
    if (numbers.size() > kMaxEndOfRecord + 1) return std::nullopt;
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  std::int64_t count = numbers.front();
  if (count < 1 || count > static_cast<std::int64_t>(kMaxEndOfRecord)) return std::nullopt;
  if (numbers.size() != static_cast<std::size_t>(count) + 1) return std::nullopt;
  std::string sequence;
  for (std::size_t i = 1; i < numbers.size(); ++i) {
    if (numbers[i] < 0 || numbers[i] > 255) return std::nullopt;
    sequence.push_back(static_cast<char>(numbers[i]));
  }
  return sequence;
}

}  // namespace

LineSettings LineSettings::forOpen(std::uint32_t mode, std::uint32_t recordLength) {
  LineSettings settings;
  bool denies = (mode & 0x30) != 0;
  settings.quickScan = denies;
  // With a record length of 300, a denying mode gets 1024 bytes and any other 600.
  settings.bufferSize = std::max(denies ? 2 * kBufferUnit : kBufferUnit, bufferFloor(recordLength));
  return settings;
}

bool applyLineOption(LineSettings& settings, std::string_view item, std::uint32_t recordLength,
                     std::string* answer) {
  std::size_t equals = item.find('=');
  std::string_view keyword = trimBlanks(item.substr(0, equals));
  // Stays unset for a bare keyword, which only queries; "TAB=" holds an empty value instead, which
  // fails to parse and changes nothing.
  std::optional<std::string_view> value;
  if (equals != std::string_view::npos) value = item.substr(equals + 1);
  std::string before;

  if (equalsNoCase(keyword, "CLIP") || equalsNoCase(keyword, "QUICKSCAN")) {
    bool& flag = equalsNoCase(keyword, "CLIP") ? settings.clip : settings.quickScan;
    before = flag ? "ON" : "OFF";
    if (value) {
      if (auto on = parseSwitch(*value)) flag = *on;
    }
  } else if (equalsNoCase(keyword, "ENDOFRECORD")) {
    before = settings.endOfRecord;
    if (value) {
      if (auto sequence = parseEndOfRecord(*value)) settings.endOfRecord = *sequence;
    }
  } else if (equalsNoCase(keyword, "FILEBUFFERS")) {
    before = std::to_string(settings.bufferSize);
    if (value) {
      auto count = parseNumber(*value);
      // Checked before the cast, so the product is at most 256 * 512 = 131072 and fits 32 bits.
      if (count && *count >= 1 && *count <= kMaxFileBuffers) {
        std::uint32_t size = static_cast<std::uint32_t>(*count) * kBufferUnit;
        // "FILEBUFFERS=1" with a record length of 400 asks for 512 but gets 800.
        settings.bufferSize = std::max(size, bufferFloor(recordLength));
      }
    }
  } else if (equalsNoCase(keyword, "TAB")) {
    before = std::to_string(settings.tab);
    if (value) {
      auto tab = parseNumber(*value);
      if (tab && *tab >= std::numeric_limits<std::int32_t>::min() &&
          *tab <= std::numeric_limits<std::int32_t>::max())
        settings.tab = static_cast<std::int32_t>(*tab);
    }
  } else {
    if (answer) answer->clear();
    return false;
  }
  // Taken before the assignment, so the answer is the old value even when the item changed it.
  if (answer) *answer = std::move(before);
  return true;
}

// Items apply left to right, so the last of two settings for one keyword wins. Results are
// dropped: an unknown keyword does not stop the items after it.
void applyLineOptions(LineSettings& settings, std::string_view list, std::uint32_t recordLength) {
  while (!list.empty()) {
    std::size_t slash = list.find('/');
    std::string_view item = list.substr(0, slash);
    if (!trimBlanks(item).empty()) applyLineOption(settings, item, recordLength, nullptr);
    if (slash == std::string_view::npos) break;
    list.remove_prefix(slash + 1);
  }
}

}  // namespace vellico::textdrv
