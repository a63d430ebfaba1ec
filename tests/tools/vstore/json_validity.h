// A small JSON validity check for the tool's --json output: the grammar of
// RFC 8259, strings without raw control characters and in valid UTF-8.
#pragma once

#include <cstddef>
#include <string_view>

namespace vellico::tools::vstore::testing {

// Walks a text once from left to right by recursive descent and answers whether it is JSON,
// building no values. valid() makes a checker on the stack; value() looks at one character and
// hands over to the method for that form, and object() and array() call value() again for what
// they hold. The methods share the position at_, which they advance past what they accept. After a
// false the position means nothing, and the failure passes straight up to valid().
class JsonValidity {
 public:
  // True when `text` is one JSON value, optionally followed by blanks.
  static bool valid(std::string_view text) {
    JsonValidity v(text);
    v.blanks();
    if (!v.value()) return false;
    v.blanks();
    // Anything left over fails here: "1 2" stops after the 1.
    return v.at_ == text.size();
  }

 private:
  explicit JsonValidity(std::string_view text) : text_(text) {}

  bool more() const { return at_ < text_.size(); }
  // Gives NUL at the end of the text, which matches no token, so callers can compare without a
  // bounds check.
  char peek() const { return more() ? text_[at_] : '\0'; }
  void blanks() {
    while (more() && (peek() == ' ' || peek() == '\n' || peek() == '\r' || peek() == '\t')) ++at_;
  }
  bool literal(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }
  bool value() {
    // Bounds the recursion. The outermost value is level 1, so 64 nested arrays pass if the
    // innermost is empty, while a number inside it would be level 65.
    if (++depth_ > 64) return false;
    bool ok = false;
    switch (peek()) {
      case '{':
        ok = object();
        break;
      case '[':
        ok = array();
        break;
      case '"':
        ok = string();
        break;
      case 't':
        ok = literal("true");
        break;
      case 'f':
        ok = literal("false");
        break;
      case 'n':
        ok = literal("null");
        break;
      default:
        ok = number();
    }
    --depth_;
    return ok;
  }
  bool object() {
    ++at_;
    blanks();
    // An empty object is accepted here alone; after a comma the loop wants a name, so a trailing
    // comma fails.
    if (peek() == '}') return ++at_, true;
    for (;;) {
      blanks();
      if (!string()) return false;
      blanks();
      if (peek() != ':') return false;
      ++at_;
      blanks();
      if (!value()) return false;
      blanks();
      if (peek() == '}') return ++at_, true;
      if (peek() != ',') return false;
      ++at_;
    }
  }
  bool array() {
    ++at_;
    blanks();
    if (peek() == ']') return ++at_, true;
    for (;;) {
      blanks();
      if (!value()) return false;
      blanks();
      if (peek() == ']') return ++at_, true;
      if (peek() != ',') return false;
      ++at_;
    }
  }
  bool digits() {
    const std::size_t from = at_;
    while (more() && peek() >= '0' && peek() <= '9') ++at_;
    return at_ > from;
  }
  bool number() {
    if (peek() == '-') ++at_;
    // A leading zero stands alone: for "01" the number ends after the 0 and the caller trips over
    // the 1.
    if (peek() == '0') {
      ++at_;
    } else if (!digits()) {
      return false;
    }
    if (peek() == '.') {
      ++at_;
      if (!digits()) return false;
    }
    if (peek() == 'e' || peek() == 'E') {
      ++at_;
      if (peek() == '+' || peek() == '-') ++at_;
      if (!digits()) return false;
    }
    return true;
  }
  static bool hexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  }
  bool string() {
    if (peek() != '"') return false;
    ++at_;
    while (more()) {
      const unsigned char c = static_cast<unsigned char>(text_[at_]);
      if (c == '"') return ++at_, true;
      if (c < 0x20) return false;
      if (c == '\\') {
        ++at_;
        const char e = peek();
        if (e == 'u') {
          // Starts on the u and steps before each test, so at_ ends on the fourth hex digit and
          // one more step leaves the escape.
          for (int i = 0; i < 4; ++i) {
            ++at_;
            if (!hexDigit(peek())) return false;
          }
          ++at_;
        } else if (std::string_view("\"\\/bfnrt").find(e) != std::string_view::npos && more()) {
          ++at_;
        } else {
          return false;
        }
      } else if (c < 0x80) {
        ++at_;
      } else if (!utf8()) {
        return false;
      }
    }
    return false;
  }
  bool utf8() {
    const unsigned char lead = static_cast<unsigned char>(text_[at_]);
    // The order of the arms matters: F5 and above fall into the three-byte arm and are refused
    // below, while C0, C1 and stray continuation bytes get 0.
    std::size_t n = lead >= 0xF0 && lead <= 0xF4   ? 4
                    : lead >= 0xE0                 ? 3
                    : lead >= 0xC2 && lead <= 0xDF ? 2
                                                   : 0;
    if (lead > 0xF4 || n == 0 || at_ + n > text_.size()) return false;
    for (std::size_t i = 1; i < n; ++i) {
      if ((static_cast<unsigned char>(text_[at_ + i]) & 0xC0) != 0x80) return false;
    }
    at_ += n;
    return true;
  }

  // A view of the caller's text, which has to outlive the checker.
  std::string_view text_;
  std::size_t at_ = 0;
  int depth_ = 0;
};

}  // namespace vellico::tools::vstore::testing
