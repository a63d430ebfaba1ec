// The registration block a driver hands out for the "REGISTER" query, and
// the list of operation codes and type bytes it names.
//
// Block layout (packed, in this order):
//   driver name              21 bytes, NUL padded ("VSTORE", "ASCII")
//   library file name        13 bytes, NUL padded
//   attribution line         41 bytes, NUL padded
//   description with version 31 bytes, NUL padded
//   entry                    the driver's entry (pointer width)
//   capability limits        24 bytes, read by development tools only
//   descriptor sizes         4 x u32: FieldInfo, KeyInfo, LargeFieldInfo, TableState
//   reserved                 12 zero bytes
//   supported codes          pointer to the list below
//
// Supported-codes list (bytes):
//   u8  number of operation codes - 1
//   u8  operation codes...
//   u8  number of type bytes
//   u8  type bytes...
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "store/table_declaration.h"

namespace vellico::store {

#pragma pack(push, 1)

struct DriverRegistration {
  char driverName[21];
  char libraryFile[13];
  char attribution[41];
  char description[31];
  DriverEntry entry;
  std::uint8_t capabilityLimits[24];
  std::uint32_t fieldInfoSize;
  std::uint32_t keyInfoSize;
  std::uint32_t largeFieldInfoSize;
  std::uint32_t tableStateSize;
  std::uint8_t reserved[12];
  const std::uint8_t* supportedCodes;
};

// A supported-codes list with room for `CodeCount` codes and `TypeCount`
// type bytes, laid out exactly as the list above.
template <std::size_t CodeCount, std::size_t TypeCount>
struct SupportedCodeList {
  static_assert(CodeCount >= 1 && CodeCount <= 256 && TypeCount >= 1 && TypeCount <= 255);
  std::uint8_t lastCodeIndex;
  std::uint8_t codes[CodeCount];
  std::uint8_t typeCount;
  std::uint8_t types[TypeCount];

  const std::uint8_t* bytes() const { return &lastCodeIndex; }
};

#pragma pack(pop)

static_assert(sizeof(DriverRegistration) ==
              21 + 13 + 41 + 31 + sizeof(DriverEntry) + 24 + 16 + 12 + sizeof(void*));

template <std::size_t CodeCount, std::size_t TypeCount>
constexpr SupportedCodeList<CodeCount, TypeCount> makeSupportedCodeList(
    const std::uint8_t (&codes)[CodeCount], const std::uint8_t (&types)[TypeCount]) {
  SupportedCodeList<CodeCount, TypeCount> list{};
  list.lastCodeIndex = static_cast<std::uint8_t>(CodeCount - 1);
  for (std::size_t i = 0; i < CodeCount; ++i) list.codes[i] = codes[i];
  list.typeCount = static_cast<std::uint8_t>(TypeCount);
  for (std::size_t i = 0; i < TypeCount; ++i) list.types[i] = types[i];
  return list;
}

// Readers of a supported-codes list given as its bytes.
// REQUIRES: `list` points to a well-formed list.
inline std::span<const std::uint8_t> supportedOperationCodes(const std::uint8_t* list) {
  return {list + 1, static_cast<std::size_t>(list[0]) + 1};
}
inline std::span<const std::uint8_t> supportedTypeBytes(const std::uint8_t* list) {
  const std::uint8_t* typeCount = list + 1 + static_cast<std::size_t>(list[0]) + 1;
  return {typeCount + 1, *typeCount};
}

}  // namespace vellico::store
