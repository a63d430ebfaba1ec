// The stored definition of a table: one byte stream written when the table
// is created and compared with the declaration at every open.
//
// Items: w16 = 16-bit number, low byte first (the low 16 bits of the member
// it comes from); byte; text = its bytes and 0x00, an empty text 0x00 0x00,
// an absent text 0x00 0x01.
//
//   w16 version (1; 2 when a large field has bit 0x04 in its type)
//   w16 record length, w16 field count, w16 large-field count, w16 key count
//   per field:       byte type, w16 offset, text name, w16 element count,
//                    w16 total size, w16 overlay (0/1), w16 field index (0-based),
//                    then for 0x0A/0x0B byte decimal places, byte size,
//                    for 0x12/0x13/0x14 w16 declared size, text picture
//   per large field: text name, text label, w16 size, w16 type
//   per key:         text external name, text label, byte flags,
//                    w16 component count, per component w16 field index and
//                    w16 descending (0/1)
//
// The stream is stored in pieces of 512 bytes, piece n as definition chunk
// n; a missing chunk reads as 512 zero bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "store/declarations/declaration_parser.h"

namespace vellico::store {

inline constexpr std::size_t kDefinitionChunkSize = 512;

struct StoredField {
  std::uint8_t type = 0;
  std::uint16_t offset = 0;
  std::string name;
  std::uint16_t elementCount = 0;
  std::uint16_t totalSize = 0;
  std::uint16_t overlay = 0;
  std::uint16_t index = 0;
  std::uint8_t decimalPlaces = 0;  // 0x0A, 0x0B
  std::uint8_t decimalSize = 0;    // 0x0A, 0x0B
  std::uint16_t declaredSize = 0;  // 0x12, 0x13, 0x14
  std::optional<std::string> picture;
};

struct StoredLargeField {
  std::optional<std::string> name;
  std::optional<std::string> label;
  std::uint16_t size = 0;
  std::uint16_t type = 0;
};

struct StoredKeyComponent {
  std::uint16_t fieldIndex = 0;
  std::uint16_t descending = 0;
};

struct StoredKey {
  std::optional<std::string> externalName;
  std::optional<std::string> label;
  std::uint8_t flags = 0;
  std::vector<StoredKeyComponent> components;
};

struct StoredDefinition {
  std::uint16_t version = 1;
  std::uint16_t recordLength = 0;
  std::vector<StoredField> fields;
  std::vector<StoredLargeField> largeFields;
  std::vector<StoredKey> keys;
};

// The stored form of a parsed declaration.
StoredDefinition definitionOf(const ParsedDeclaration& declaration);
std::vector<std::uint8_t> encodeDefinition(const StoredDefinition& definition);

// Gives chunk `n` of a stored stream; false when the file has no such chunk.
using DefinitionChunkSource =
    std::function<bool(std::uint16_t n, std::vector<std::uint8_t>& bytes)>;
// Reads a stream back, chunk by chunk as the items need them. False when it
// runs past the last possible chunk.
bool decodeDefinition(const DefinitionChunkSource& chunks, StoredDefinition& out);
// The same over a whole stream held in memory (bytes past its end read as 0).
bool decodeDefinition(std::span<const std::uint8_t> stream, StoredDefinition& out);

namespace DefinitionMatch {
inline constexpr int kSame = 0;
inline constexpr int kSoftDifference = 1;  // names, labels, pictures, display sizes
inline constexpr int kHardDifference = 2;  // the record's structure or a key
}  // namespace DefinitionMatch

// Compares a stored definition with the declaration's: 0, 1 or 2.
int compareDefinitions(const StoredDefinition& stored, const StoredDefinition& declared);

}  // namespace vellico::store
