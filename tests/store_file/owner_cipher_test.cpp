/*
 * Enciphers buffers in place under an owner string and checks that the same owner restores them
 * and another does not. Buffers are whole multiples of 64 bytes, the unit the cipher works on.
 */
#include "store/owner_cipher.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace vellico::store {
namespace {

// Equal seeds give equal bytes, so a failure can be repeated.
std::vector<std::uint8_t> randomBytes(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> bytes(n);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
  return bytes;
}

TEST(OwnerCipher, RoundTripsEveryUnitForManyOwners) {
  // The owners include bytes above 0x7F and one of 67 characters, longer than a unit.
  const char* owners[] = {"a", "secret", "Owner with spaces", "\xff\x01",
                          "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdefXYZ"};
  unsigned seed = 1;
  for (const char* owner : owners) {
    const OwnerCipher cipher(owner);
    const std::vector<std::uint8_t> plain = randomBytes(64 * 9, seed++);
    std::vector<std::uint8_t> data = plain;
    cipher.encipher(data.data(), data.size());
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
  // The order of the characters counts, not just which ones occur.
  EXPECT_NE(enciphered("ab"), enciphered("ba"));
  // Each 64-byte unit is enciphered on its own: equal units give equal bytes.
  const auto data = enciphered("vellico");
  EXPECT_TRUE(std::equal(data.begin(), data.begin() + 64, data.begin() + 64));
}

TEST(OwnerCipher, DecipheringWithAnotherOwnerDoesNotRestoreTheData) {
  const std::vector<std::uint8_t> plain = randomBytes(64, 42);
  std::vector<std::uint8_t> data = plain;
  OwnerCipher("right").encipher(data.data(), data.size());
  // A wrong owner is not reported: deciphering runs through and leaves other bytes, so callers
  // must recognise bad data themselves.
  OwnerCipher("wrong").decipher(data.data(), data.size());
  EXPECT_NE(data, plain);
}

}  // namespace
}  // namespace vellico::store
