#include "app/exchange/html_reading_limits.h"

#include <array>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace vellico::app {
namespace {

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool isLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool oneOf(std::string_view name, std::initializer_list<std::string_view> names) {
  for (const std::string_view candidate : names) {
    if (name == candidate) return true;
  }
  return false;
}

// Elements that never hold anything.
bool isVoid(std::string_view name) {
  return oneOf(name, {"area",   "base",     "br",      "col",   "embed",  "hr",      "img",
                      "input",  "link",     "meta",    "param", "source", "track",   "wbr",
                      "keygen", "basefont", "bgsound", "frame", "image",  "menuitem"});
}

// Elements whose end tag may be left out: the next one of their kind (or
// their list's end) closes them, so they do not nest. Bookmark files never
// close DT and P.
bool endsByItself(std::string_view name) {
  return oneOf(name, {"dt", "dd", "p", "li", "option", "optgroup", "rb", "rt", "rp", "rtc"});
}

// Elements the parser makes once, merging the attributes of every repeat.
bool isSingleton(std::string_view name) {
  return oneOf(name, {"html", "head", "body"});
}

// Elements whose content is text up to their own end tag.
bool holdsRawText(std::string_view name) {
  return oneOf(name, {"script", "style", "xmp", "iframe", "noembed", "noframes", "noscript",
                      "textarea", "title"});
}

class LimitCheck {
 public:
  LimitCheck(std::string_view html, const HtmlLimits& limits) : html_(html), limits_(limits) {}

  std::optional<std::string> run() {
    while (at_ < html_.size()) {
      const void* found = std::memchr(html_.data() + at_, '<', html_.size() - at_);
      if (found == nullptr) break;
      at_ = static_cast<std::size_t>(static_cast<const char*>(found) - html_.data()) + 1;
      if (at_ >= html_.size()) break;
      const char next = html_[at_];
      if (next == '!') {
        skipMarkup();
      } else if (next == '?') {
        skipPast('>');
      } else if (next == '/') {
        ++at_;
        if (at_ < html_.size() && isLetter(html_[at_])) {
          const std::string name = readName();
          if (!readAttributes(nullptr)) return error_;
          endTag(name);
        } else {
          skipPast('>');
        }
      } else if (isLetter(next)) {
        if (!startTag()) return error_;
      }
    }
    return std::nullopt;
  }

 private:
  void skipPast(char c) {
    const std::size_t end = html_.find(c, at_);
    at_ = end == std::string_view::npos ? html_.size() : end + 1;
  }

  // A comment, a doctype or a CDATA section.
  void skipMarkup() {
    if (html_.substr(at_, 3) == "!--") {
      const std::size_t end = html_.find("-->", at_ + 3);
      at_ = end == std::string_view::npos ? html_.size() : end + 3;
    } else {
      skipPast('>');
    }
  }

  std::string readName() {
    std::string name;
    while (at_ < html_.size() && !isSpace(html_[at_]) && html_[at_] != '/' && html_[at_] != '>') {
      name += lower(html_[at_]);
      ++at_;
    }
    return name;
  }

  // Reads the attributes up to the tag's '>'; false when one element holds
  // too many. `count` collects them when given (singletons merge theirs).
  bool readAttributes(std::size_t* count) {
    std::size_t own = 0;
    while (at_ < html_.size()) {
      const char c = html_[at_];
      if (isSpace(c) || c == '/') {
        ++at_;
        continue;
      }
      if (c == '>') {
        ++at_;
        return true;
      }
      // A name, then perhaps "=value".
      ++at_;
      while (at_ < html_.size() && !isSpace(html_[at_]) && html_[at_] != '/' && html_[at_] != '>' &&
             html_[at_] != '=') {
        ++at_;
      }
      ++own;
      if (count != nullptr) ++*count;
      if ((count != nullptr ? *count : own) > limits_.maxAttributes) {
        error_ = "is refused: one of its elements has more than " +
                 std::to_string(limits_.maxAttributes) + " attributes";
        return false;
      }
      while (at_ < html_.size() && isSpace(html_[at_])) ++at_;
      if (at_ >= html_.size() || html_[at_] != '=') continue;
      ++at_;
      while (at_ < html_.size() && isSpace(html_[at_])) ++at_;
      if (at_ < html_.size() && (html_[at_] == '"' || html_[at_] == '\'')) {
        const char quote = html_[at_];
        ++at_;
        skipPast(quote);
      } else {
        while (at_ < html_.size() && !isSpace(html_[at_]) && html_[at_] != '>') ++at_;
      }
    }
    return true;
  }

  bool startTag() {
    const std::string name = readName();
    std::size_t* merged = nullptr;
    if (isSingleton(name))
      merged = &singletonAttributes_[name == "html" ? 0 : name == "head" ? 1 : 2];
    if (!readAttributes(merged)) return false;
    if (holdsRawText(name)) {
      skipRawText(name);
      return true;
    }
    if (++elements_ > limits_.maxElements) {
      error_ =
          "is refused: it holds more than " + std::to_string(limits_.maxElements) + " elements";
      return false;
    }
    if (name == "dt" && ++entries_ > limits_.maxEntries) {
      error_ = "is refused: it holds more than " + std::to_string(limits_.maxEntries) + " entries";
      return false;
    }
    if (name == "dt" && !listEntries_.empty() && ++listEntries_.back() > limits_.maxListEntries) {
      error_ = "is refused: one of its folders holds more than " +
               std::to_string(limits_.maxListEntries) + " entries";
      return false;
    }
    if (isVoid(name) || endsByItself(name) || isSingleton(name)) return true;
    // A link starts after the one before it ends, missing end tag or not.
    if (name == "a" && open_.contains("a")) endTag("a");
    open_[name] += 1;
    stack_.push_back(name);
    if (name == "dl") listEntries_.push_back(0);
    if (stack_.size() > limits_.maxDepth) {
      error_ = "is refused: its elements nest deeper than " + std::to_string(limits_.maxDepth) +
               " levels";
      return false;
    }
    return true;
  }

  // Closes the innermost open element of that name and those inside it; an
  // end tag of nothing open is ignored, as the parser ignores it.
  void endTag(const std::string& name) {
    const auto found = open_.find(name);
    if (found == open_.end() || found->second == 0) return;
    for (;;) {
      const std::string top = std::move(stack_.back());
      stack_.pop_back();
      if (top == "dl") listEntries_.pop_back();
      auto& count = open_[top];
      if (--count == 0) open_.erase(top);
      if (top == name) return;
    }
  }

  // Past the end tag of a raw-text element, letter case aside.
  void skipRawText(const std::string& name) {
    while (at_ < html_.size()) {
      const std::size_t end = html_.find("</", at_);
      if (end == std::string_view::npos) break;
      at_ = end + 2;
      std::size_t i = 0;
      while (i < name.size() && at_ + i < html_.size() && lower(html_[at_ + i]) == name[i]) ++i;
      if (i == name.size()) {
        at_ += i;
        skipPast('>');
        return;
      }
    }
    at_ = html_.size();
  }

  std::string_view html_;
  const HtmlLimits& limits_;
  std::size_t at_ = 0;
  std::vector<std::string> stack_;
  std::unordered_map<std::string, std::size_t> open_;  // open elements by name
  std::vector<std::size_t> listEntries_;               // per open DL
  std::array<std::size_t, 3> singletonAttributes_{};
  std::size_t elements_ = 0;
  std::size_t entries_ = 0;
  std::string error_;
};

}  // namespace

std::optional<std::string> exceededHtmlLimit(std::string_view html, const HtmlLimits& limits) {
  return LimitCheck(html, limits).run();
}

}  // namespace vellico::app
