/*
 * Turns a program's raw table declaration into field, key and large-field lists checked against
 * the record length and the driver's limits. parseDeclaration copies the texts, then runs
 * parseFields, parseKeys and parseLargeFields in that order, because key components are field
 * numbers that can be resolved only once the field list exists. parseFields walks the descriptor
 * bytes once, front to back, keeping a stack of open groups instead of recursing.
 * parseFieldDescriptors runs that field step alone. Both entry points build into local objects,
 * move them out only on success, and turn allocation failures into an error code.
 */
#include "store/declarations/declaration_parser.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "runtime/byte_order.h"
#include "runtime/error_codes.h"

namespace vellico::store {
namespace {

constexpr std::uint8_t kEndOfGroup = 0x00;
// The largest size_t cannot be an index into the field vector, so it can mark the record's own
// frame, which has no FieldInfo.
constexpr std::size_t kNoField = std::numeric_limits<std::size_t>::max();

// Reads the descriptor text; every read past the end fails.
class DescriptorReader {
 public:
  explicit DescriptorReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool byte(std::uint8_t& out) {
    if (pos_ >= bytes_.size()) return false;
    out = bytes_[pos_++];
    return true;
  }
  bool peek(std::uint8_t& out) const {
    if (pos_ >= bytes_.size()) return false;
    out = bytes_[pos_];
    return true;
  }
  bool u32(std::uint32_t& out) {
    // pos_ never passes the size, so the subtraction cannot wrap. A failed read leaves the
    // position where it was.
    if (bytes_.size() - pos_ < 4) return false;
    out = runtime::loadLittle32(&bytes_[pos_]);
    pos_ += 4;
    return true;
  }
  bool cstring(std::string& out) {
    const std::uint8_t* start = bytes_.data() + pos_;
    const std::size_t left = bytes_.size() - pos_;
    const void* nul = std::memchr(start, 0, left);
    if (nul == nullptr) return false;
    const std::size_t length = static_cast<const std::uint8_t*>(nul) - start;
    out.assign(reinterpret_cast<const char*>(start), length);
    // Steps over the NUL as well: for "ID" and its NUL the text has length 2 and the position
    // moves by 3, onto the byte that follows.
    pos_ += length + 1;
    return true;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

// One open group while its members are read.
struct GroupFrame {
  std::uint64_t base = 0;             // absolute offset of the group
  bool overlay = false;               // the group itself lies over another field
  std::uint32_t greatestStart = 0;    // greatest member start so far (relative)
  std::uint64_t ownSize = 0;          // total size of the members that do not lie over another
  std::size_t fieldIndex = kNoField;  // kNoField for the record itself
  // Multiplies ownSize when the group closes; the size of one element is not known before its last
  // member has been read.
  std::uint64_t elementCount = 1;
};

// Counts multiply without wrapping; anything past 2^32 is too big anyway.
std::uint64_t saturatingProduct(std::uint64_t a, std::uint64_t b) {
  constexpr std::uint64_t kCap = std::uint64_t{1} << 40;
  if (a == 0 || b == 0) return 0;
  if (a >= kCap || b >= kCap || a * b >= kCap) return kCap;
  return a * b;
}

// parseFields refuses these types with kUnsupportedDataType unless the field is an overlay,
// whether by its own start or through its group.
bool onlyOverAnother(std::uint8_t type) {
  switch (type) {
    case FieldType::kValue4a:
    case FieldType::kValue4b:
    case FieldType::kDecimal2:
    case FieldType::kValue4c:
    case FieldType::kValue8:
      return true;
    default:
      return false;
  }
}

// Element size of a type without own size bytes; 0 for the others.
std::uint32_t fixedElementSize(std::uint8_t type) {
  switch (type) {
    case FieldType::kUnsigned8:
      return 1;
    case FieldType::kSigned16:
    case FieldType::kUnsigned16:
      return 2;
    case FieldType::kValue4a:
    case FieldType::kValue4b:
    case FieldType::kSigned32:
    case FieldType::kUnsigned32:
    case FieldType::kFloat4:
    case FieldType::kValue4c:
      return 4;
    case FieldType::kFloat8:
    case FieldType::kValue8:
      return 8;
    default:
      return 0;
  }
}

// Books a finished member into its group: its start and, unless it lies
// over another member, its size.
void account(GroupFrame& group, std::uint32_t start, bool localOverlay, std::uint64_t total) {
  group.greatestStart = std::max(group.greatestStart, start);
  // Tests the local flag, not FieldInfo::overlay: members of an overlay group all carry that one,
  // yet they must still add up to their group's size. With members of 8 bytes at 0, 2 bytes at 8
  // and a 10-byte redefinition at 0, ownSize stays 10.
  if (!localOverlay) group.ownSize += total;
}

std::int32_t parseFields(std::span<const std::uint8_t> bytes, std::uint32_t recordLength,
                         const DeclarationLimits& limits, std::vector<FieldInfo>& fields) {
  DescriptorReader in(bytes);
  std::uint8_t b = 0;
  // The record itself must open as a group. Its frame is the default one in groups, with base 0
  // and no field index, so this byte adds no FieldInfo and numbering starts with the first entry.
  if (!in.byte(b) || b != FieldType::kGroup) return ErrorCode::kInvalidFieldTypeDescriptor;

  // Per open group: its frame, and per member whether it lay over another
  // within the group (needed when the group closes).
  std::vector<GroupFrame> groups(1);
  std::vector<bool> localOverlayOfGroupField;  // parallel to groups, for nested groups
  localOverlayOfGroupField.push_back(false);
  // Starts are kept relative to the enclosing group because greatestStart is. A group at 4 inside
  // a group based at 10 has base 14, but is booked into its parent as 4.
  std::vector<std::uint32_t> relativeStartOfGroupField;
  relativeStartOfGroupField.push_back(0);

  while (!groups.empty()) {
    if (!in.byte(b)) return ErrorCode::kInvalidFieldTypeDescriptor;
    if (b == kEndOfGroup) {
      // Taken as a copy, since the pops below destroy the frame. After them groups.back() is the
      // enclosing group, which receives this group's total.
      const GroupFrame done = groups.back();
      const bool doneLocalOverlay = localOverlayOfGroupField.back();
      const std::uint32_t doneStart = relativeStartOfGroupField.back();
      groups.pop_back();
      localOverlayOfGroupField.pop_back();
      relativeStartOfGroupField.pop_back();
      if (done.fieldIndex == kNoField) break;  // the record group is complete
      // Members were checked at their place in the first element only; this covers the
      // repetitions. A group at 10 whose members add up to 6 bytes, repeated 3 times, takes 18
      // bytes and needs a record of at least 28.
      const std::uint64_t total = saturatingProduct(done.ownSize, done.elementCount);
      if (done.base + total > recordLength) return ErrorCode::kInvalidRecordDeclaration;
      fields[done.fieldIndex].totalSize = static_cast<std::uint32_t>(total);
      account(groups.back(), doneStart, doneLocalOverlay, total);
      continue;
    }
    if (b != FieldType::kEntry) return ErrorCode::kInvalidFieldTypeDescriptor;

    // The reference is valid only until groups grows; the group case below pushes a frame and then
    // continues without touching it again.
    GroupFrame& group = groups.back();
    FieldInfo field;
    std::uint32_t start = 0;
    if (!in.u32(start) || !in.cstring(field.name)) return ErrorCode::kInvalidFieldTypeDescriptor;
    // A member counts as lying over another when it starts no later than an earlier one. After
    // members at 0 and 4, one at 0 or 4 is an overlay and one at 6 is not. The ownSize test keeps
    // the first member, at 0, from matching the initial greatestStart of 0.
    const bool localOverlay = start <= group.greatestStart && group.ownSize > 0;
    field.overlay = localOverlay || group.overlay;
    field.number = static_cast<std::uint32_t>(fields.size() + 1);
    const std::uint64_t absolute = group.base + start;
    // A start equal to the record length passes here, so a field of size 0 may sit at the very
    // end. One with any size fails the end check further down.
    if (absolute > recordLength) return ErrorCode::kInvalidRecordDeclaration;
    field.offset = static_cast<std::uint32_t>(absolute);

    int dimensions = 0;
    std::uint64_t elements = 1;
    // Peeks because the byte that ends the run of dimensions is the type, which must still be
    // there for the read below. Without dimensions the element count stays 1.
    while (in.peek(b) && b == FieldType::kDimension) {
      in.byte(b);
      std::uint32_t count = 0;
      if (!in.u32(count)) return ErrorCode::kInvalidFieldTypeDescriptor;
      elements = saturatingProduct(elements, count);
      ++dimensions;
    }
    if (dimensions > 4 && !field.overlay) return ErrorCode::kInvalidRecordDeclaration;
    // Also makes the 32-bit cast below lossless. A single element is let through even for a record
    // of length 0, where the end check decides.
    if (elements > recordLength && elements > 1) return ErrorCode::kInvalidRecordDeclaration;
    field.elementCount = static_cast<std::uint32_t>(elements);

    if (!in.byte(field.type)) return ErrorCode::kInvalidFieldTypeDescriptor;
    std::uint64_t elementSize = 0;
    switch (field.type) {
      case FieldType::kUnsigned8:
      case FieldType::kSigned16:
      case FieldType::kUnsigned16:
      case FieldType::kValue4a:
      case FieldType::kValue4b:
      case FieldType::kSigned32:
      case FieldType::kUnsigned32:
      case FieldType::kFloat4:
      case FieldType::kFloat8:
      case FieldType::kValue4c:
      case FieldType::kValue8:
        elementSize = fixedElementSize(field.type);
        break;
      case FieldType::kDecimal:
      case FieldType::kDecimal2: {
        // Both forms carry two bytes, and both must be consumed to stay in step with the text.
        // Only the first form's second byte is kept; for the other, decimalPlaces stays 0.
        std::uint8_t second = 0;
        if (!in.byte(field.decimalSize) || !in.byte(second))
          return ErrorCode::kInvalidFieldTypeDescriptor;
        if (field.type == FieldType::kDecimal) field.decimalPlaces = second;
        elementSize = field.decimalSize;
        break;
      }
      case FieldType::kFixedText:
      case FieldType::kZeroText:
      case FieldType::kLengthText:
        if (!in.u32(field.declaredSize) || !in.cstring(field.picture))
          return ErrorCode::kInvalidFieldTypeDescriptor;
        // An overlay text may be declared longer than the driver's limit, but the end check still
        // holds it inside the record.
        if (field.declaredSize > limits.maxTextSize && !field.overlay)
          return ErrorCode::kInvalidRecordDeclaration;
        elementSize = field.declaredSize;
        break;
      case FieldType::kGroup: {
        GroupFrame inner;
        inner.base = absolute;
        inner.overlay = field.overlay;
        // Taken before the push, so it is the index the group's own FieldInfo is about to get.
        // Pushing the group ahead of its members gives it the lower field number; its totalSize
        // stays 0 until the closing byte fills it in.
        inner.fieldIndex = fields.size();
        inner.elementCount = elements;
        fields.push_back(std::move(field));
        groups.push_back(inner);
        localOverlayOfGroupField.push_back(localOverlay);
        relativeStartOfGroupField.push_back(start);
        continue;
      }
      default:
        return ErrorCode::kUnsupportedDataType;
    }
    if (onlyOverAnother(field.type) && !field.overlay) return ErrorCode::kUnsupportedDataType;

    const std::uint64_t total = saturatingProduct(elementSize, elements);
    // A field reaching past the record buffer would be read and written
    // outside it.
    if (absolute + total > recordLength) return ErrorCode::kInvalidRecordDeclaration;
    // The end check has bounded total by the record length, so it fits in 32 bits.
    field.totalSize = static_cast<std::uint32_t>(total);
    account(group, start, localOverlay, total);
    fields.push_back(std::move(field));
  }
  return ErrorCode::kNone;
}

// Keeps an absent text apart from an empty one: a null pointer gives no value, while a pointer
// with length 0 gives "". A null pointer with any length but 0 or -1 is refused.
bool readOptionalText(const DeclText& text, std::optional<std::string>& out) {
  if (text.text == nullptr) {
    out.reset();
    return text.length == 0 || text.length == -1;
  }
  std::string value;
  if (!readDeclText(text, value)) return false;
  out = std::move(value);
  return true;
}

std::int32_t parseKeys(TableDeclaration& table, const DeclarationLimits& limits,
                       const std::vector<FieldInfo>& fields, std::vector<KeyInfo>& keys) {
  // A null array means no keys, whatever keyCount says.
  const std::uint32_t count = table.keys == nullptr ? 0 : table.keyCount;
  if (count > limits.maxKeys) return ErrorCode::kInvalidRecordDeclaration;
  keys.resize(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    KeyDeclaration* declared = table.keys[i];
    if (declared == nullptr) return ErrorCode::kInvalidRecordDeclaration;
    KeyInfo& key = keys[i];
    key.declaration = declared;
    key.number = i;
    if (!readOptionalText(declared->externalName, key.externalName) ||
        !readOptionalText(declared->label, key.label)) {
      return ErrorCode::kInvalidRecordDeclaration;
    }
    key.flags = static_cast<std::uint8_t>(declared->attributes &
                                          (KeyAttribute::kDuplicates | KeyAttribute::kOptional |
                                           KeyAttribute::kNoCase | KeyAttribute::kFlag08 |
                                           KeyAttribute::kFlag10));
    // A temporary key is marked deferred whether or not it has components; one with none gets
    // kTemporaryIndex too, so its flags contain 0x60.
    if (declared->attributes & KeyAttribute::kTemporary) {
      key.flags |= KeyFlag::kDeferred;
      if (declared->componentCount == 0) key.flags |= KeyFlag::kTemporaryIndex;
    }
    if (declared->componentCount > 0 && declared->components == nullptr)
      return ErrorCode::kInvalidRecordDeclaration;
    key.components.reserve(declared->componentCount);
    for (std::uint32_t c = 0; c < declared->componentCount; ++c) {
      // The sign carries the direction and the magnitude the 1-based field number: -3 becomes
      // index 2, descending. In 64 bits even -2147483648 can be negated.
      const std::int64_t n = declared->components[c];
      const std::int64_t number = n < 0 ? -n : n;
      // A component must name one of the declared fields.
      if (number < 1 || number > static_cast<std::int64_t>(fields.size()))
        return ErrorCode::kInvalidRecordDeclaration;
      const auto index = static_cast<std::uint32_t>(number - 1);
      // An array field cannot be a key component. This has its own error code, unlike a number
      // outside the field list.
      if (fields[index].elementCount > 1) return ErrorCode::kInvalidFieldTypeDescriptor;
      key.components.push_back(KeyComponent{index, n < 0});
    }
  }
  return ErrorCode::kNone;
}

std::int32_t parseLargeFields(TableDeclaration& table, const DeclarationLimits& limits,
                              std::vector<LargeFieldInfo>& largeFields) {
  const std::uint32_t count = table.largeFields == nullptr ? 0 : table.largeFieldCount;
  if (count > limits.maxLargeFields) return ErrorCode::kInvalidRecordDeclaration;
  largeFields.resize(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    LargeFieldDeclaration* declared = table.largeFields[i];
    if (declared == nullptr) return ErrorCode::kInvalidRecordDeclaration;
    LargeFieldInfo& info = largeFields[i];
    if (declared->size > limits.maxLargeFieldSize) return ErrorCode::kInvalidRecordDeclaration;
    if (!readOptionalText(declared->name, info.name) ||
        !readOptionalText(declared->label, info.label)) {
      return ErrorCode::kInvalidRecordDeclaration;
    }
    info.declaration = declared;
    info.type = declared->type;
    info.size = declared->size;
    // At least one byte is allocated, so the buffer pointer that is later linked into the
    // declaration is non-null even for size 0.
    info.buffer = std::make_unique<char[]>(declared->size == 0 ? 1 : declared->size);
    std::memset(info.buffer.get(), ' ', declared->size);
  }
  return ErrorCode::kNone;
}

}  // namespace

bool readDeclText(const DeclText& text, std::string& out) {
  if (text.text == nullptr) {
    out.clear();
    return text.length == 0 || text.length == -1;
  }
  if (text.length == -1) {
    out.assign(text.text);
    return true;
  }
  if (text.length < 0) return false;
  // With an explicit length, NULs inside the text are copied too. parseDeclaration cuts the file
  // name, owner and options at the first one; key and large-field texts keep them.
  out.assign(text.text, static_cast<std::size_t>(text.length));
  return true;
}

std::int32_t parseFieldDescriptors(std::span<const std::uint8_t> bytes, std::uint32_t recordLength,
                                   const DeclarationLimits& limits,
                                   std::vector<FieldInfo>& fields) {
  std::vector<FieldInfo> parsed;
  std::int32_t error = ErrorCode::kNone;
  try {
    error = parseFields(bytes, recordLength, limits, parsed);
  } catch (const std::bad_alloc&) {
    error = ErrorCode::kInsufficientMemory;
  } catch (const std::length_error&) {
    error = ErrorCode::kInsufficientMemory;
  }
  if (error == ErrorCode::kNone) {
    fields = std::move(parsed);
  } else {
    fields.clear();
  }
  return error;
}

std::int32_t parseDeclaration(TableDeclaration& table, ParsedDeclaration& out,
                              const DeclarationLimits& limits) {
  if (table.recordLength > limits.maxRecordLength) return ErrorCode::kInvalidRecordDeclaration;
  if (table.fieldDescriptors == nullptr) return ErrorCode::kInvalidFieldTypeDescriptor;
  try {
    ParsedDeclaration parsed;
    if (!readDeclText(table.name, parsed.fileName) || !readDeclText(table.owner, parsed.owner) ||
        !readDeclText(table.options, parsed.options)) {
      return ErrorCode::kInvalidRecordDeclaration;
    }
    // The state keeps NUL-terminated copies: a text ends at its first NUL.
    for (std::string* copy : {&parsed.fileName, &parsed.owner, &parsed.options}) {
      copy->resize(std::char_traits<char>::length(copy->c_str()));
    }
    parsed.attributes = static_cast<std::uint8_t>(
        table.attributes & (TableAttribute::kFlag02 | TableAttribute::kMayCreate |
                            TableAttribute::kFlag08 | TableAttribute::kConvertOem));
    parsed.recordBuffer = table.recordBuffer;
    parsed.recordLength = table.recordLength;
    parsed.declaration = &table;

    // The text carries no length of its own: it ends where its record group
    // closes, so the reader is given room up to the largest address.
    const std::span<const std::uint8_t> text(
        table.fieldDescriptors, std::numeric_limits<std::size_t>::max() -
                                    reinterpret_cast<std::uintptr_t>(table.fieldDescriptors));
    std::int32_t error = parseFields(text, table.recordLength, limits, parsed.fields);
    // Each step runs only if the one before succeeded, so the first error found is the one
    // returned.
    if (error == ErrorCode::kNone) error = parseKeys(table, limits, parsed.fields, parsed.keys);
    if (error == ErrorCode::kNone) error = parseLargeFields(table, limits, parsed.largeFields);
    if (error != ErrorCode::kNone) return error;
    // When the caller passes a TableState, this assigns only its ParsedDeclaration part and leaves
    // the state's own members alone.
    out = std::move(parsed);
    return ErrorCode::kNone;
  } catch (const std::bad_alloc&) {
    return ErrorCode::kInsufficientMemory;
  } catch (const std::length_error&) {
    return ErrorCode::kInsufficientMemory;
  }
}

}  // namespace vellico::store
