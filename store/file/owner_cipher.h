// The owner-string cipher of a data file.
//
// A key block of 16 little-endian 32-bit words K[0..15] is built from the
// owner string; every 64-byte unit of the file (header included) is then
// treated as 16 little-endian words W[0..15] and enciphered in place:
//   for i = 0..15, k = K[i], j = k mod 16, a = W[i], b = W[j]:
//     W[j] = ((b & k) | (a & ~k)) + k;  W[i] = ((a & k) | (b & ~k)) + k
//   (for j == i the word just gains k).
// Deciphering runs i from 15 down to 0 and undoes each step.
//
// The key block: the owner string's bytes and its terminating zero, repeated
// cyclically from its second byte; byte n of that stream plus (n * 37 + 0x5A)
// goes to position (n * 23 + 7) mod 64 of the block, for n = 0..63. The block
// is then enciphered 4 times with itself as the key. These constants are part
// of the file format: every opening of a file must use the same ones.
//
// This hides the data from casual reading; it is not a strong cipher.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vellico::store {

class OwnerCipher {
 public:
  static constexpr std::size_t kUnit = 64;

  // REQUIRES: `owner` is not empty.
  explicit OwnerCipher(std::string_view owner);

  // REQUIRES: `length` is a multiple of 64.
  void encipher(std::uint8_t* data, std::size_t length) const;
  void decipher(std::uint8_t* data, std::size_t length) const;

 private:
  std::array<std::uint32_t, 16> key_{};
};

}  // namespace vellico::store
