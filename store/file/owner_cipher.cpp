#include "store/file/owner_cipher.h"

#include "runtime/byte_order.h"

namespace vellico::store {
namespace {

using Words = std::array<std::uint32_t, 16>;

Words loadWords(const std::uint8_t* p) {
  Words w;
  for (std::size_t i = 0; i < 16; ++i) {
    w[i] = runtime::loadLittle32(p + 4 * i);
  }
  return w;
}

void storeWords(const Words& w, std::uint8_t* p) {
  for (std::size_t i = 0; i < 16; ++i) {
    runtime::storeLittle32(p + 4 * i, w[i]);
  }
}

// `key` may be `w` itself: each step reads the key word as it stands then.
void encipherWords(Words& w, const Words& key) {
  for (std::size_t i = 0; i < 16; ++i) {
    // Copied before w changes, because w may be the key. Bits set in k stay in their word and
    // clear bits are exchanged between w[i] and w[j]; then k is added to both. For k = 0x15 the
    // partner is word 5.
    const std::uint32_t k = key[i];
    const std::size_t j = k % 16;
    if (j == i) {
      w[i] += k;
      continue;
    }
    const std::uint32_t a = w[i];
    const std::uint32_t b = w[j];
    w[j] = ((b & k) | (a & ~k)) + k;
    w[i] = ((a & k) | (b & ~k)) + k;
  }
}

void decipherWords(Words& w, const Words& key) {
  // Undoes the steps from last to first, since later ones may have changed the same words.
  // Subtracting k comes before the exchange, which is its own inverse.
  for (std::size_t n = 16; n-- > 0;) {
    const std::uint32_t k = key[n];
    const std::size_t j = k % 16;
    if (j == n) {
      w[n] -= k;
      continue;
    }
    const std::uint32_t a = w[n] - k;
    const std::uint32_t b = w[j] - k;
    w[n] = (a & k) | (b & ~k);
    w[j] = (b & k) | (a & ~k);
  }
}

constexpr int kSelfRounds = 4;

}  // namespace

OwnerCipher::OwnerCipher(std::string_view owner) {
  std::array<std::uint8_t, 64> block{};
  const std::size_t cycle = owner.size() + 1;  // the terminating zero is part of the stream
  for (std::size_t n = 0; n < 64; ++n) {
    const std::size_t at = (n + 1) % cycle;
    const std::uint8_t byte = at < owner.size() ? static_cast<std::uint8_t>(owner[at]) : 0;
    // 23 is odd, so the 64 values of n reach 64 different positions, beginning 7, 30, 53, 12, and
    // no byte of the block is left unset.
    block[(n * 23 + 7) % 64] = static_cast<std::uint8_t>(byte + n * 37 + 0x5A);
  }
  key_ = loadWords(block.data());
  for (int round = 0; round < kSelfRounds; ++round) {
    encipherWords(key_, key_);
  }
}

void OwnerCipher::encipher(std::uint8_t* data, std::size_t length) const {
  for (std::size_t at = 0; at + kUnit <= length; at += kUnit) {
    Words w = loadWords(data + at);
    encipherWords(w, key_);
    storeWords(w, data + at);
  }
}

void OwnerCipher::decipher(std::uint8_t* data, std::size_t length) const {
  for (std::size_t at = 0; at + kUnit <= length; at += kUnit) {
    Words w = loadWords(data + at);
    decipherWords(w, key_);
    storeWords(w, data + at);
  }
}

}  // namespace vellico::store
