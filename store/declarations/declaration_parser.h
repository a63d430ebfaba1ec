// Parsing a table declaration into the descriptors a driver works with:
// one FieldInfo per field number, one KeyInfo per key, one LargeFieldInfo
// per large field.
//
// Field descriptor text (the bytes `TableDeclaration::fieldDescriptors`
// points to):
//
//   text    := 0x16 entries 0x00           the record as a group
//   entries := { entry }
//   entry   := 0x18 offset:u32le name:cstr { 0x17 count:u32le } type tail
//   tail    := (nothing)                   0x01..0x09, 0x0D, 0x0E
//            | size:u8 places:u8           0x0A packed decimal
//            | size:u8 skipped:u8          0x0B packed decimal, second form
//            | size:u32le picture:cstr     0x12, 0x13, 0x14 texts
//            | entries 0x00                0x16 group
//
// Offsets are relative to the enclosing group. Field numbers count every
// entry, groups and group members included, from 1 in text order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "store/table_declaration.h"

namespace vellico::store {

struct TableState;
class StoreFile;
class Cursor;

struct FieldInfo {
  std::uint8_t type = 0;
  std::uint32_t offset = 0;  // absolute, from the start of the record
  std::string name;
  std::uint32_t elementCount = 1;  // product of the dimensions
  std::uint32_t totalSize = 0;     // element size x element count
  bool overlay = false;            // lies over another field (or inside a group that does)
  std::uint32_t number = 0;        // 1-based field number
  std::uint8_t decimalPlaces = 0;  // 0x0A, 0x0B
  std::uint8_t decimalSize = 0;    // 0x0A, 0x0B
  std::uint32_t declaredSize = 0;  // 0x12, 0x13, 0x14
  std::string picture;             // 0x12, 0x13, 0x14
};

// Flags of a KeyInfo (one byte; also the key flags of the stored definition).
namespace KeyFlag {
inline constexpr std::uint8_t kDuplicates = 0x01;
inline constexpr std::uint8_t kOptional = 0x02;
inline constexpr std::uint8_t kNoCase = 0x04;
inline constexpr std::uint8_t kFlag08 = 0x08;
inline constexpr std::uint8_t kFlag10 = 0x10;
inline constexpr std::uint8_t kDeferred = 0x20;        // declared temporary: built on request
inline constexpr std::uint8_t kTemporaryIndex = 0x40;  // deferred and without components
}  // namespace KeyFlag

struct KeyComponent {
  std::uint32_t fieldIndex = 0;  // 0-based index into the field array
  bool descending = false;
};

struct KeyInfo {
  TableState* owner = nullptr;              // set when the descriptors become a TableState
  std::optional<std::string> externalName;  // absent when the declaration gives no text
  std::optional<std::string> label;
  std::vector<KeyComponent> components;
  std::uint8_t flags = 0;
  std::uint32_t number = 0;   // 0-based key number: the kind byte of its entries
  StoreFile* file = nullptr;  // the file holding its entries, while open
  Cursor* cursor = nullptr;   // positioned at its count record, while open
  KeyDeclaration* declaration = nullptr;
};

struct LargeFieldInfo {
  std::optional<std::string> name;
  std::optional<std::string> label;
  std::uint8_t type = 0;
  std::uint32_t size = 0;
  std::unique_ptr<char[]> buffer;  // size bytes, blank filled; linked into the declaration
  std::uint32_t currentLength = 0;
  bool hasData = false;
  Cursor* cursor = nullptr;
  LargeFieldDeclaration* declaration = nullptr;
};

// Limits a driver applies. The table store's are the defaults; a driver with
// larger records passes its own.
struct DeclarationLimits {
  std::uint32_t maxRecordLength = 64000;
  std::uint32_t maxTextSize = 64000;  // a text field that does not lie over another
  std::uint32_t maxKeys = 240;
  std::uint32_t maxLargeFields = 255;
  std::uint32_t maxLargeFieldSize = 64000;
};

// What a declaration says, in the driver's own form.
struct ParsedDeclaration {
  std::string fileName;  // the declared name; the store replaces it by the full path once open
  std::string owner;
  std::string options;
  std::uint8_t attributes = 0;  // the declaration's flags 0x02, 0x04, 0x08, 0x20
  char* recordBuffer = nullptr;
  std::uint32_t recordLength = 0;
  std::vector<FieldInfo> fields;
  std::vector<KeyInfo> keys;
  std::vector<LargeFieldInfo> largeFields;
  TableDeclaration* declaration = nullptr;
};

// A declaration text as a string: an absent pointer gives "", length -1 reads
// up to the NUL. Returns false for any other negative length.
bool readDeclText(const DeclText& text, std::string& out);

// Parses a field descriptor text of at most `bytes.size()` bytes; running
// past the end is a malformed text (75). `recordLength` bounds every field.
// On failure `fields` is left empty.
std::int32_t parseFieldDescriptors(std::span<const std::uint8_t> bytes, std::uint32_t recordLength,
                                   const DeclarationLimits& limits, std::vector<FieldInfo>& fields);

// Parses the whole declaration. Nothing in `table` is changed; linking the
// results into the declaration's owned words is the caller's job. Returns 0
// or the error code; on failure `out` is left as it was.
std::int32_t parseDeclaration(TableDeclaration& table, ParsedDeclaration& out,
                              const DeclarationLimits& limits = {});

}  // namespace vellico::store
