#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vellico::ui {

// A text variable that a control shows and edits in place: a byte area of the
// program (often a field inside a record buffer), either fixed-width
// (STRING, always `size` bytes, blank padded) or NUL-terminated (CSTRING, at
// most size-1 bytes and a zero).
struct TextVariable {
  enum class Kind { Fixed, Terminated };

  char* data = nullptr;
  std::size_t size = 0;
  Kind kind = Kind::Fixed;

  static TextVariable fixed(char* data, std::size_t size) { return {data, size, Kind::Fixed}; }
  static TextVariable terminated(char* data, std::size_t size) {
    return {data, size, Kind::Terminated};
  }
  template <std::size_t N>
  static TextVariable fixed(char (&area)[N]) {
    return fixed(area, N);
  }
  template <std::size_t N>
  static TextVariable terminated(char (&area)[N]) {
    return terminated(area, N);
  }
  template <std::size_t N>
  static TextVariable fixed(std::array<char, N>& area) {
    return fixed(area.data(), N);
  }
  template <std::size_t N>
  static TextVariable terminated(std::array<char, N>& area) {
    return terminated(area.data(), N);
  }

  bool bound() const { return data != nullptr && size > 0; }
  // How many characters the variable can hold.
  std::size_t capacity() const { return kind == Kind::Fixed ? size : size - 1; }

  // The text without the blank padding (fixed) or up to the zero (terminated).
  std::string read() const;
  // Assignment: cuts to capacity(), pads a fixed text with blanks, ends a
  // terminated one with zeros.
  void write(std::string_view text) const;
};

// A number variable (a flag of a check item, a progress bar's value).
struct NumberVariable {
  enum class Kind { U8, I16, I32 };

  void* data = nullptr;
  Kind kind = Kind::I32;

  static NumberVariable of(std::uint8_t& v) { return {&v, Kind::U8}; }
  static NumberVariable of(std::int16_t& v) { return {&v, Kind::I16}; }
  static NumberVariable of(std::int32_t& v) { return {&v, Kind::I32}; }

  bool bound() const { return data != nullptr; }
  std::int32_t read() const;
  // Assignment with the wrap-around of the variable's width.
  void write(std::int32_t value) const;
};

}  // namespace vellico::ui
