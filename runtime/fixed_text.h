// Fixed-width texts: STRING(n) and CSTRING(n).
//
// STRING(n) is always n bytes, padded on the right with blanks; assignment
// cuts or pads. CSTRING(n) holds at most n-1 bytes and a terminating NUL;
// assignment zero-fills the rest so that equal texts are equal records.
// Comparison is byte by byte (unsigned), case-sensitive, and ignores
// trailing blanks on either side; the upper-cased comparison is for the
// places where the program ignores letter case.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace vellico::runtime {

// `text` without its trailing blanks.
std::string_view trimTrailingBlanks(std::string_view text);

// Byte-wise comparison ignoring trailing blanks: <0, 0 or >0.
int compareText(std::string_view a, std::string_view b);
// The same on the upper-cased texts (case partners of the locale tables).
int compareTextUpper(std::string_view a, std::string_view b);

inline bool textEquals(std::string_view a, std::string_view b) {
  return compareText(a, b) == 0;
}
inline bool textEqualsUpper(std::string_view a, std::string_view b) {
  return compareTextUpper(a, b) == 0;
}

// Writes `text` into `field` as a STRING: cut to its size or padded with blanks.
void assignString(std::span<char> field, std::string_view text);
// Writes `text` into `field` as a CSTRING. REQUIRES: field is not empty.
void assignCString(std::span<char> field, std::string_view text);
// The text of a CSTRING field: up to its NUL, or the whole field without one.
std::string_view cstringText(std::span<const char> field);

// STRING(n) over bytes of a record buffer (not owned).
class StringField {
 public:
  explicit StringField(std::span<char> bytes) : bytes_(bytes) {}
  StringField& operator=(std::string_view text) {
    assignString(bytes_, text);
    return *this;
  }
  std::string_view text() const { return {bytes_.data(), bytes_.size()}; }
  std::string_view trimmed() const { return trimTrailingBlanks(text()); }
  std::size_t size() const { return bytes_.size(); }

 private:
  std::span<char> bytes_;
};

// CSTRING(n) over bytes of a record buffer (not owned). REQUIRES: n >= 1.
class CStringField {
 public:
  explicit CStringField(std::span<char> bytes) : bytes_(bytes) {}
  CStringField& operator=(std::string_view text) {
    assignCString(bytes_, text);
    return *this;
  }
  std::string_view text() const { return cstringText(bytes_); }
  std::string_view trimmed() const { return trimTrailingBlanks(text()); }
  std::size_t size() const { return bytes_.size(); }

 private:
  std::span<char> bytes_;
};

// STRING(N) as a value.
template <std::size_t N>
class String {
 public:
  String() { bytes_.fill(' '); }
  String(std::string_view text) { assignString(bytes_, text); }  // NOLINT: texts convert
  String& operator=(std::string_view text) {
    assignString(bytes_, text);
    return *this;
  }
  std::string_view text() const { return {bytes_.data(), N}; }
  std::string_view trimmed() const { return trimTrailingBlanks(text()); }
  operator std::string_view() const { return text(); }  // NOLINT: reads as a text
  std::span<char, N> bytes() { return bytes_; }

 private:
  std::array<char, N> bytes_;
};

// CSTRING(N) as a value: at most N-1 characters.
template <std::size_t N>
class CString {
  static_assert(N >= 1, "a CSTRING needs room for its NUL");

 public:
  CString() { bytes_.fill('\0'); }
  CString(std::string_view text) { assignCString(bytes_, text); }  // NOLINT: texts convert
  CString& operator=(std::string_view text) {
    assignCString(bytes_, text);
    return *this;
  }
  std::string_view text() const { return cstringText(bytes_); }
  std::string_view trimmed() const { return trimTrailingBlanks(text()); }
  operator std::string_view() const { return text(); }  // NOLINT: reads as a text
  const char* c_str() const { return bytes_.data(); }
  std::span<char, N> bytes() { return bytes_; }

 private:
  std::array<char, N> bytes_;
};

template <typename T>
concept FixedText = requires(const T& t) {
  { t.text() } -> std::convertible_to<std::string_view>;
  t.trimmed();
};

template <FixedText A, typename B>
requires std::convertible_to<const B&, std::string_view>
bool operator==(const A& a, const B& b) {
  return compareText(a.text(), std::string_view(b)) == 0;
}

template <FixedText A, typename B>
requires std::convertible_to<const B&, std::string_view> std::weak_ordering operator<=>(
    const A& a, const B& b) {
  return compareText(a.text(), std::string_view(b)) <=> 0;
}

}  // namespace vellico::runtime
