/*
 * Moves values between controls and the program memory bound to them. The variables hold only a
 * pointer, so a write changes the program's own bytes; an unbound one reads as empty or 0 and
 * ignores writes.
 */
#include "ui/bound_variable.h"

#include <algorithm>
#include <cstring>

namespace vellico::ui {

std::string TextVariable::read() const {
  if (!bound()) return {};
  if (kind == Kind::Terminated) {
    // Without a zero in the area, all `size` bytes are the text.
    const char* end = static_cast<const char*>(std::memchr(data, 0, size));
    return std::string(data, end != nullptr ? static_cast<std::size_t>(end - data) : size);
  }
  // Blanks that belonged to the text go too: "ab " reads back as "ab".
  std::size_t length = size;
  while (length > 0 && data[length - 1] == ' ') --length;
  return std::string(data, length);
}

void TextVariable::write(std::string_view text) const {
  if (!bound()) return;
  std::size_t length = std::min(text.size(), capacity());
  std::memcpy(data, text.data(), length);
  // A terminated text fills at most size - 1 bytes, so a zero always follows: "abcdef" in 4 bytes
  // becomes "abc" and a zero.
  std::memset(data + length, kind == Kind::Fixed ? ' ' : 0, size - length);
}

std::int32_t NumberVariable::read() const {
  if (!bound()) return 0;
  switch (kind) {
    case Kind::U8:
      return *static_cast<std::uint8_t*>(data);
    case Kind::I16:
      return *static_cast<std::int16_t*>(data);
    case Kind::I32:
      return *static_cast<std::int32_t*>(data);
  }
  return 0;
}

// 300 written to a U8 is stored, and read back, as 44.
void NumberVariable::write(std::int32_t value) const {
  if (!bound()) return;
  switch (kind) {
    case Kind::U8:
      *static_cast<std::uint8_t*>(data) = static_cast<std::uint8_t>(value);
      break;
    case Kind::I16:
      *static_cast<std::int16_t*>(data) = static_cast<std::int16_t>(value);
      break;
    case Kind::I32:
      *static_cast<std::int32_t*>(data) = value;
      break;
  }
}

}  // namespace vellico::ui
