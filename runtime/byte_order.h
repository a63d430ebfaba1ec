// Numbers stored as bytes in a fixed order, whatever the machine's own.
//
// Little-endian (least significant byte first): the data files' headers,
// page images, the declaration blocks and the resource files.
// Big-endian (most significant byte first): the keys of the store's
// records and position texts, so that bytewise order is numeric order.
//
// Every function is constexpr and takes any one-byte element type (uint8_t,
// char, unsigned char, std::byte), so text buffers need no casts.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vellico::runtime {

template <typename T>
concept OneByte = sizeof(T) == 1 && (std::integral<T> || std::same_as<T, std::byte>);

namespace byte_order_detail {
template <OneByte Byte>
constexpr std::uint32_t byteAt(const Byte* bytes, int i) {
  return static_cast<std::uint8_t>(bytes[i]);
}
template <OneByte Byte>
constexpr Byte byteOf(std::uint32_t value, int shift) {
  return static_cast<Byte>(static_cast<std::uint8_t>(value >> shift));
}
}  // namespace byte_order_detail

template <OneByte Byte>
constexpr std::uint16_t loadLittle16(const Byte* at) {
  using byte_order_detail::byteAt;
  return static_cast<std::uint16_t>(byteAt(at, 0) | byteAt(at, 1) << 8);
}

template <OneByte Byte>
constexpr std::uint32_t loadLittle32(const Byte* at) {
  using byte_order_detail::byteAt;
  return byteAt(at, 0) | byteAt(at, 1) << 8 | byteAt(at, 2) << 16 | byteAt(at, 3) << 24;
}

template <OneByte Byte>
constexpr std::uint16_t loadBig16(const Byte* at) {
  using byte_order_detail::byteAt;
  return static_cast<std::uint16_t>(byteAt(at, 0) << 8 | byteAt(at, 1));
}

template <OneByte Byte>
constexpr std::uint32_t loadBig32(const Byte* at) {
  using byte_order_detail::byteAt;
  return byteAt(at, 0) << 24 | byteAt(at, 1) << 16 | byteAt(at, 2) << 8 | byteAt(at, 3);
}

template <OneByte Byte>
constexpr void storeLittle16(Byte* at, std::uint16_t value) {
  for (int i = 0; i < 2; ++i) at[i] = byte_order_detail::byteOf<Byte>(value, 8 * i);
}

template <OneByte Byte>
constexpr void storeLittle32(Byte* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = byte_order_detail::byteOf<Byte>(value, 8 * i);
}

template <OneByte Byte>
constexpr void storeBig16(Byte* at, std::uint16_t value) {
  for (int i = 0; i < 2; ++i) at[i] = byte_order_detail::byteOf<Byte>(value, 8 - 8 * i);
}

template <OneByte Byte>
constexpr void storeBig32(Byte* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = byte_order_detail::byteOf<Byte>(value, 24 - 8 * i);
}

// The four bytes of `value`, for initialisers and key parts.
constexpr std::array<std::uint8_t, 4> littleBytes32(std::uint32_t value) {
  std::array<std::uint8_t, 4> bytes{};
  storeLittle32(bytes.data(), value);
  return bytes;
}

constexpr std::array<std::uint8_t, 4> bigBytes32(std::uint32_t value) {
  std::array<std::uint8_t, 4> bytes{};
  storeBig32(bytes.data(), value);
  return bytes;
}

template <OneByte Byte>
constexpr void appendLittle16(std::vector<Byte>& bytes, std::uint16_t value) {
  for (int i = 0; i < 2; ++i) bytes.push_back(byte_order_detail::byteOf<Byte>(value, 8 * i));
}

template <OneByte Byte>
constexpr void appendLittle32(std::vector<Byte>& bytes, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(byte_order_detail::byteOf<Byte>(value, 8 * i));
}

template <OneByte Byte>
constexpr void appendBig16(std::vector<Byte>& bytes, std::uint16_t value) {
  for (int i = 0; i < 2; ++i) bytes.push_back(byte_order_detail::byteOf<Byte>(value, 8 - 8 * i));
}

template <OneByte Byte>
constexpr void appendBig32(std::vector<Byte>& bytes, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(byte_order_detail::byteOf<Byte>(value, 24 - 8 * i));
}

}  // namespace vellico::runtime
