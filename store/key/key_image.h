// Key images: the bytes of a key entry that make plain byte order the key's
// order.
//
// An image is the concatenation, in component order, of one piece per
// component; each piece is exactly as long as its field, so every image of
// a key has the same length. Piece by field type:
//
//   0x12 fixed text        the field's bytes, then folding and collation
//   0x13 NUL-ended text    the bytes up to the NUL (at most the field size),
//                          the rest 0x00, then as 0x12
//   0x14 length text       the n bytes after the length byte (n at most
//                          size - 1), the rest 0x00, then as 0x12
//   0x03, 0x07 unsigned    most significant byte first
//   0x02, 0x06 signed      most significant byte first, top bit inverted
//   0x08, 0x09 float       most significant byte first; sign clear: set it;
//                          sign set: every byte inverted
//   0x0A packed decimal    the bytes; a nonzero high half of the first byte
//                          (negative) is cleared, the top bit of the first
//                          byte inverted, a negative value inverted entirely
//   others                 the field's bytes
//
// Folding (case-insensitive keys): letters the runtime's classes mark upper
// case become their lower-case partners. Collation: every text byte is then
// replaced by its weight in the runtime's collation table; for a table that
// stores OEM text the text is converted to OEM first and weighed by the OEM
// table. A descending component has every byte of its piece inverted last,
// so a negative number in a descending component ends up not inverted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "store/declarations/table_state.h"

namespace vellico::store {

// Sum of the component fields' sizes.
std::size_t keyImageLength(const ParsedDeclaration& table, const KeyInfo& key);

// Writes the key's image of `record` (record length bytes) into
// `destination`. REQUIRES: destination.size() == keyImageLength(table, key).
void keyImage(const ParsedDeclaration& table, const KeyInfo& key, const char* record,
              std::span<std::uint8_t> destination);

// True when the key is optional and every component of `record` is empty:
// a 0x12 text or group all blanks, a 0x13/0x14 text with a first byte of 0,
// any other field all zero bytes. Such a record has no entry in the key.
bool leftOutOfKey(const ParsedDeclaration& table, const KeyInfo& key, const char* record);

}  // namespace vellico::store
