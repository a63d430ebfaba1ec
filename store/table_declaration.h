// The blocks through which the program describes a table to a driver.
//
// Every block is packed: members follow each other without gaps, in the order
// below. Pointer-sized members have the native width; lengths and flags keep
// their fixed widths. The store never changes a declaration except for the
// link words it owns (marked "owned by the driver").
#pragma once

#include <cstdint>

namespace vellico::store {

struct TableDeclaration;
class DriverCall;

// The single entry of a driver: operation code, the table, the call's
// arguments and results. Returns the operation's numeric result.
using DriverEntry = std::int32_t (*)(int code, TableDeclaration* table, DriverCall& call);

#pragma pack(push, 1)

// A text member: pointer and length. Length -1 means a NUL-terminated text
// held in a variable.
struct DeclText {
  const char* text;
  std::int32_t length;
};

struct KeyDeclaration {
  DeclText externalName;          // empty in this program
  DeclText label;                 // upper case, e.g. "FOL:KEYFOLDER"
  void* link;                     // owned by the driver: its KeyInfo
  std::uint32_t attributes;       // KeyAttribute flags
  std::uint8_t componentCount;
  const std::int32_t* components; // 1-based field numbers, negated = descending
  TableDeclaration* table;        // back to the owning declaration
};

struct LargeFieldDeclaration {
  DeclText name;
  DeclText label;
  char* buffer;                   // owned by the driver: allocated at the first call
  void* link;                     // owned by the driver: its LargeFieldInfo
  std::uint8_t type;
  std::uint32_t size;             // at most 64000
};

struct TableDeclaration {
  DriverEntry entry;              // the serving driver's entry
  DeclText name;                  // file name, optionally "file\!table"
  DeclText options;               // driver option text
  DeclText owner;                 // owner (password) text
  std::uint8_t attributes;        // TableAttribute flags
  std::uint8_t keyCount;          // at most 240
  std::uint8_t largeFieldCount;   // at most 255
  std::uint32_t recordLength;     // at most 64000
  const std::uint8_t* fieldDescriptors;
  KeyDeclaration* const* keys;    // key number order
  LargeFieldDeclaration* const* largeFields;  // or nullptr
  char* recordBuffer;             // the program-wide record buffer
  void* stateLink;                // owned by the driver: its TableState
  std::uint32_t reserved;         // 0
};

#pragma pack(pop)

namespace TableAttribute {
inline constexpr std::uint8_t kFlag02 = 0x02;      // copied, not acted on
inline constexpr std::uint8_t kMayCreate = 0x04;
inline constexpr std::uint8_t kFlag08 = 0x08;      // copied, not acted on
inline constexpr std::uint8_t kPerThread = 0x10;
inline constexpr std::uint8_t kConvertOem = 0x20;
}  // namespace TableAttribute

namespace KeyAttribute {
inline constexpr std::uint32_t kDuplicates = 0x01;
inline constexpr std::uint32_t kOptional = 0x02;
inline constexpr std::uint32_t kNoCase = 0x04;
inline constexpr std::uint32_t kFlag08 = 0x08;
inline constexpr std::uint32_t kFlag10 = 0x10;
inline constexpr std::uint32_t kTemporary = 0x4000;
}  // namespace KeyAttribute

// Type bytes of the field descriptor text.
namespace FieldType {
inline constexpr std::uint8_t kUnsigned8 = 0x01;
inline constexpr std::uint8_t kSigned16 = 0x02;
inline constexpr std::uint8_t kUnsigned16 = 0x03;
inline constexpr std::uint8_t kValue4a = 0x04;
inline constexpr std::uint8_t kValue4b = 0x05;
inline constexpr std::uint8_t kSigned32 = 0x06;
inline constexpr std::uint8_t kUnsigned32 = 0x07;
inline constexpr std::uint8_t kFloat4 = 0x08;
inline constexpr std::uint8_t kFloat8 = 0x09;
inline constexpr std::uint8_t kDecimal = 0x0A;
inline constexpr std::uint8_t kDecimal2 = 0x0B;
inline constexpr std::uint8_t kValue4c = 0x0D;
inline constexpr std::uint8_t kValue8 = 0x0E;
inline constexpr std::uint8_t kFixedText = 0x12;
inline constexpr std::uint8_t kZeroText = 0x13;
inline constexpr std::uint8_t kLengthText = 0x14;
inline constexpr std::uint8_t kGroup = 0x16;
inline constexpr std::uint8_t kDimension = 0x17;
inline constexpr std::uint8_t kEntry = 0x18;
}  // namespace FieldType

}  // namespace vellico::store
