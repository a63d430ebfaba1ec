/*
 * Judges addresses by their characters alone; nothing is looked up. The public checks trim the
 * text, insist on a single word, compare the scheme and pass the remainder to the host scan. The
 * storable check widens the web check by a few schemes, and the refusal text is built on the
 * storable check, so the two cannot disagree.
 */
#include "app/find/web_address.h"

#include <cctype>

namespace vellico::app {
namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool isControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

// Folds `text` alone: `prefix` must be given in lower case.
bool startsWithFolded(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

// The length of a "&#xHHHH;" reference at the start of `text`, or 0.
std::size_t referenceLength(std::string_view text) {
  if (!text.starts_with("&#x")) return 0;
  // For "&#x416;" the scan starts behind "&#x", stops at the ";" at 6 and returns 7. "&#x;" has no
  // digit, leaves `end` at 3 and returns 0.
  std::size_t end = 3;
  while (end < text.size() && std::isxdigit(static_cast<unsigned char>(text[end]))) ++end;
  if (end == 3 || end >= text.size() || text[end] != ';') return 0;
  return end + 1;
}

// Whether a host name, at the start of `text`, runs to the end of the
// authority: a port, a path, a query or a fragment may follow.
bool hostFollows(std::string_view text) {
  std::size_t at = 0;
  if (text.starts_with("[")) {
    // In "[::1]:80/" the bracket closes at 4, the port ends at 8 and the "/" there is accepted.
    // The characters between the brackets are checked, not their grouping.
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos || close == 1) return false;
    for (std::size_t i = 1; i < close; ++i) {
      const char c = text[i];
      if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return false;
    }
    at = close + 1;
  } else {
    // Set by a letter, digit, reference or byte beyond ASCII, so a host of mere dots and dashes is
    // refused.
    bool named = false;
    while (at < text.size()) {
      const char c = text[at];
      if (const std::size_t reference = referenceLength(text.substr(at))) {
        at += reference;
        named = true;
      } else if (std::isalnum(static_cast<unsigned char>(c)) ||
                 static_cast<unsigned char>(c) >= 0x80) {
        ++at;
        named = true;
      } else if (c == '-' || c == '_' || c == '.') {
        ++at;
      } else {
        break;
      }
    }
    if (!named) return false;
  }
  // The digits may be missing: "host:" passes.
  if (at < text.size() && text[at] == ':') {
    ++at;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
  }
  return at == text.size() || text[at] == '/' || text[at] == '?' || text[at] == '#';
}

bool isOneWord(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (isBlank(c) || isControl(c)) return false;
  }
  return true;
}

// The host after "scheme://", with a "user@" before it skipped.
bool authorityFollows(std::string_view rest) {
  const std::size_t end = rest.find_first_of("/?#");
  const std::size_t user = rest.substr(0, end).rfind('@');
  if (user != std::string_view::npos) rest.remove_prefix(user + 1);
  return hostFollows(rest);
}

}  // namespace

std::string_view trimmedAddress(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool isWebAddress(std::string_view text) {
  text = trimmedAddress(text);
  if (!isOneWord(text)) return false;
  if (startsWithFolded(text, "http://")) return authorityFollows(text.substr(7));
  if (startsWithFolded(text, "https://")) return authorityFollows(text.substr(8));
  if (startsWithFolded(text, "www.")) return hostFollows(text.substr(4));
  return false;
}

bool isStorableAddress(std::string_view text) {
  if (isWebAddress(text)) return true;
  text = trimmedAddress(text);
  if (!isOneWord(text)) return false;
  for (const std::string_view scheme : {"ftp://", "file:", "mailto:"}) {
    // Something must follow the scheme, but no host is asked for: "mailto:" alone is refused,
    // "mailto:a" passes.
    if (startsWithFolded(text, scheme)) return text.size() > scheme.size();
  }
  return false;
}

std::string addressRefusal(std::string_view text) {
  if (isStorableAddress(text)) return {};
  if (trimmedAddress(text).empty()) return "The address is empty.";
  return "This is not a web address. An address begins with \"http://\", \"https://\" or "
         "\"www.\", names a host, and holds no blanks.";
}

}  // namespace vellico::app
