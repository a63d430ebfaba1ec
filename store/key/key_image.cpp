/*
 * Turns a record's key fields into bytes that a plain memcmp puts in key order, and decides which
 * records an optional key skips. keyImage gives each component a slice of the destination as wide
 * as its field; buildPiece fills and transforms that slice in place, and a descending one is
 * inverted afterwards. keyImageLength adds up the same widths, so it gives the buffer size
 * keyImage needs. Images are comparable only when built with the same locale tables.
 */
#include "store/key/key_image.h"

#include <algorithm>
#include <cstring>

#include "runtime/locale_tables.h"
#include "runtime/oem_conversion.h"

namespace vellico::store {
namespace {

bool isTextType(std::uint8_t type) {
  return type == FieldType::kFixedText || type == FieldType::kZeroText ||
         type == FieldType::kLengthText;
}

// Reverses `piece` so that the most significant byte of a little-endian
// number comes first.
void mostSignificantFirst(std::span<std::uint8_t> piece) {
  std::reverse(piece.begin(), piece.end());
}

void invertAll(std::span<std::uint8_t> piece) {
  for (std::uint8_t& b : piece) b = static_cast<std::uint8_t>(0xFF - b);
}

void foldAndCollate(std::span<std::uint8_t> piece, bool noCase, bool oem) {
  const runtime::LocaleTables& tables = runtime::localeTables();
  if (noCase && !oem) {
    // One pass: every lookup or key read builds an image of each key text.
    for (std::uint8_t& b : piece) {
      const bool upper = (tables.classes[b] & runtime::CharClass::kUpper) != 0;
      b = tables.collation[upper ? tables.lower[b] : b];
    }
    return;
  }
  // Folding precedes the OEM conversion because classes and lower are looked up by the unconverted
  // byte; afterwards the same value may stand for another letter.
  if (noCase) {
    for (std::uint8_t& b : piece) {
      if ((tables.classes[b] & runtime::CharClass::kUpper) != 0) b = tables.lower[b];
    }
  }
  if (oem) {
    char* text = reinterpret_cast<char*>(piece.data());
    runtime::CharToOemBuffA(text, text, piece.size());
    for (std::uint8_t& b : piece) b = tables.oemCollation[b];
  } else {
    for (std::uint8_t& b : piece) b = tables.collation[b];
  }
}

// One component's piece; `piece` holds the field's size.
void buildPiece(const FieldInfo& field, const char* record, bool noCase, bool oem,
                std::span<std::uint8_t> piece) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(record) + field.offset;
  const std::size_t size = piece.size();
  bool negative = false;
  switch (field.type) {
    case FieldType::kFixedText:
      std::memcpy(piece.data(), bytes, size);
      break;
    case FieldType::kZeroText: {
      // Bytes behind the NUL are zeroed so that equal texts give equal images whatever follows
      // them. Without a NUL the whole field is used.
      const auto* end = std::find(bytes, bytes + size, std::uint8_t{0});
      std::fill(std::copy(bytes, end, piece.begin()), piece.end(), std::uint8_t{0});
      break;
    }
    case FieldType::kLengthText: {
      std::fill(piece.begin(), piece.end(), std::uint8_t{0});
      if (size > 0) {
        // The clamp keeps the copy inside the field: with size 10, a length byte of 200 copies 9
        // bytes.
        const std::size_t length = std::min<std::size_t>(bytes[0], size - 1);
        std::copy(bytes + 1, bytes + 1 + length, piece.begin());
      }
      break;
    }
    case FieldType::kUnsigned16:
    case FieldType::kUnsigned32:
      std::memcpy(piece.data(), bytes, size);
      mostSignificantFirst(piece);
      break;
    case FieldType::kSigned16:
    case FieldType::kSigned32:
      std::memcpy(piece.data(), bytes, size);
      mostSignificantFirst(piece);
      // For 16 bits, -1 (FF FF) becomes 7F FF, 0 becomes 80 00 and 1 becomes 80 01, so negatives
      // sort first.
      if (size > 0) piece[0] ^= 0x80;
      break;
    case FieldType::kFloat4:
    case FieldType::kFloat8:
      std::memcpy(piece.data(), bytes, size);
      mostSignificantFirst(piece);
      if (size > 0) {
        // Inverting makes larger negative magnitudes sort lower: as 4-byte floats, -2.0 (C0 00 00
        // 00) becomes 3F FF FF FF, -1.0 becomes 40 7F FF FF and 1.0 becomes BF 80 00 00.
        negative = (piece[0] & 0x80) != 0;
        if (negative) {
          invertAll(piece);
        } else {
          piece[0] |= 0x80;
        }
      }
      break;
    case FieldType::kDecimal:
      std::memcpy(piece.data(), bytes, size);
      if (size > 0) {
        negative = (piece[0] & 0xF0) != 0;
        // The sign digit is dropped before the inversion: 00 12 becomes 80 12, F0 12 becomes 7F ED
        // and F0 13 becomes 7F EC, just below it.
        if (negative) piece[0] &= 0x0F;
        piece[0] ^= 0x80;
        if (negative) invertAll(piece);
      }
      break;
    default:
      std::memcpy(piece.data(), bytes, size);
      break;
  }
  // A group is not a text type here, so its bytes are compared raw, neither folded nor collated.
  if (isTextType(field.type)) foldAndCollate(piece, noCase, oem);
}

bool allBytes(const std::uint8_t* bytes, std::size_t size, std::uint8_t value) {
  return std::all_of(bytes, bytes + size, [value](std::uint8_t b) { return b == value; });
}

// A zero-size field counts as empty in each case: all_of over nothing is true, and the text case
// checks the size before reading a byte.
bool fieldIsEmpty(const FieldInfo& field, const char* record) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(record) + field.offset;
  switch (field.type) {
    case FieldType::kFixedText:
    case FieldType::kGroup:
      return allBytes(bytes, field.totalSize, ' ');
    case FieldType::kZeroText:
    case FieldType::kLengthText:
      return field.totalSize == 0 || bytes[0] == 0;
    default:
      return allBytes(bytes, field.totalSize, 0);
  }
}

}  // namespace

std::size_t keyImageLength(const ParsedDeclaration& table, const KeyInfo& key) {
  std::size_t length = 0;
  for (const KeyComponent& component : key.components) {
    length += table.fields[component.fieldIndex].totalSize;
  }
  return length;
}

void keyImage(const ParsedDeclaration& table, const KeyInfo& key, const char* record,
              std::span<std::uint8_t> destination) {
  const bool noCase = (key.flags & KeyFlag::kNoCase) != 0;
  const bool oem = (table.attributes & TableAttribute::kConvertOem) != 0;
  std::size_t at = 0;
  for (const KeyComponent& component : key.components) {
    const FieldInfo& field = table.fields[component.fieldIndex];
    std::span<std::uint8_t> piece = destination.subspan(at, field.totalSize);
    buildPiece(field, record, noCase, oem, piece);
    // Must follow collation, which needs the original bytes as table indexes.
    if (component.descending) invertAll(piece);
    at += field.totalSize;
  }
}

bool leftOutOfKey(const ParsedDeclaration& table, const KeyInfo& key, const char* record) {
  if ((key.flags & KeyFlag::kOptional) == 0) return false;
  // One component that is not empty is enough to keep the record in the key.
  return std::all_of(key.components.begin(), key.components.end(),
                     [&](const KeyComponent& component) {
                       return fieldIsEmpty(table.fields[component.fieldIndex], record);
                     });
}

}  // namespace vellico::store
