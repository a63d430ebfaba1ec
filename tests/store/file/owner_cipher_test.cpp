/*
 * Checks that OwnerCipher, keyed by an owner string, changes a buffer in place and restores it
 * only under the same owner. Buffers are whole 64-byte units, and each unit is handled
 * independently of its neighbours. The last test pins the exact output for one owner, because
 * existing files depend on it.
 */
#include "store/file/owner_cipher.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace vellico::store {
namespace {

// A fixed seed gives the same bytes on each run, so a failure can be repeated.
std::vector<std::uint8_t> randomBytes(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> bytes(n);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
  return bytes;
}

TEST(OwnerCipher, RoundTripsEveryUnitForManyOwners) {
  // The last owner has 67 characters, more than one 64-byte unit, and the fourth has bytes outside
  // printable text.
  const char* owners[] = {"a", "secret", "Owner with spaces", "\xff\x01",
                          "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdefXYZ"};
  unsigned seed = 1;
  for (const char* owner : owners) {
    const OwnerCipher cipher(owner);
    const std::vector<std::uint8_t> plain = randomBytes(64 * 9, seed++);
    std::vector<std::uint8_t> data = plain;
    cipher.encipher(data.data(), data.size());
    // Without this, a cipher that did nothing would pass the round trip.
    EXPECT_NE(data, plain) << owner;
    cipher.decipher(data.data(), data.size());
    EXPECT_EQ(data, plain) << owner;
  }
}

TEST(OwnerCipher, SameOwnerSameBytesOtherOwnerOtherBytes) {
  std::vector<std::uint8_t> zeros(128, 0);
  auto enciphered = [&](const char* owner) {
    std::vector<std::uint8_t> data = zeros;
    OwnerCipher(owner).encipher(data.data(), data.size());
    return data;
  };
  EXPECT_EQ(enciphered("vellico"), enciphered("vellico"));
  EXPECT_NE(enciphered("vellico"), enciphered("Vellico"));
  // The same letters in another order must give another key, which a plain sum of the characters
  // would not.
  EXPECT_NE(enciphered("ab"), enciphered("ba"));
  // Each 64-byte unit is enciphered on its own: equal units give equal bytes.
  const auto data = enciphered("vellico");
  EXPECT_TRUE(std::equal(data.begin(), data.begin() + 64, data.begin() + 64));
}

TEST(OwnerCipher, DecipheringWithAnotherOwnerDoesNotRestoreTheData) {
  const std::vector<std::uint8_t> plain = randomBytes(64, 42);
  std::vector<std::uint8_t> data = plain;
  OwnerCipher("right").encipher(data.data(), data.size());
  // Deciphering works on whatever it is given, so a wrong owner shows only as different bytes.
  OwnerCipher("wrong").decipher(data.data(), data.size());
  EXPECT_NE(data, plain);
}

}  // namespace
}  // namespace vellico::store

namespace vellico::store {
namespace {

// The key block's construction is part of the file format: files written
// before must still open. These bytes must never change.
TEST(OwnerCipher, KeyBlockConstructionStaysTheSame) {
  std::vector<std::uint8_t> data(64);
  // One unit holding 0 to 63, all different, so a change in byte order shows too.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i);
  OwnerCipher("vellico").encipher(data.data(), data.size());
  // If enciphering and deciphering changed together, the round trips would still pass; this fixed
  // result would not.
  const std::vector<std::uint8_t> expected = {
      0xBC, 0x3D, 0xD3, 0x4F, 0x98, 0x01, 0xDC, 0xBD, 0xB0, 0xB4, 0xD3, 0xDA, 0xF8,
      0x7B, 0x09, 0x47, 0xFC, 0x71, 0x90, 0xCF, 0xCC, 0x12, 0xF2, 0xF5, 0x44, 0x86,
      0xB7, 0x45, 0xF4, 0x03, 0xDE, 0xDE, 0x64, 0xE7, 0x57, 0x2D, 0x04, 0xE5, 0xFD,
      0x1D, 0xFC, 0xDE, 0x97, 0x94, 0x04, 0xEB, 0x1B, 0xEF, 0xF4, 0x97, 0xD9, 0x1A,
      0x8C, 0x24, 0xD4, 0x26, 0x2C, 0xE8, 0x31, 0x26, 0x58, 0x18, 0x3B, 0x3B};
  EXPECT_EQ(data, expected);
}

}  // namespace
}  // namespace vellico::store
