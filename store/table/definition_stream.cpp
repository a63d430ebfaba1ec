/*
 * Turns a parsed declaration into its stored form, writes that form as a byte stream, reads it
 * back from chunks and grades how far two such forms differ. definitionOf narrows the
 * declaration's numbers to 16 bits, so a stored definition is compared with values narrowed in the
 * same way. encodeDefinition and decodeDefinition have to walk the items in the same order,
 * because the stream carries no tags: one item too many or too few shifts all that follow. A
 * failure while reading is kept in StreamReader and asked for after each item, not after each
 * byte.
 */
#include "store/table/definition_stream.h"

#include <algorithm>

#include "runtime/byte_order.h"

namespace vellico::store {
namespace {

constexpr std::uint8_t kTextEnd = 0x00;
constexpr std::uint8_t kEmptyTextMark = 0x00;
constexpr std::uint8_t kAbsentTextMark = 0x01;
constexpr std::uint8_t kLargeFieldVersion2Bit = 0x04;
// Chunk numbers are 16 bits wide, so 0xFFFF is the last one a source can be asked for.
constexpr std::size_t kMaxChunks = 0x10000;

// The writer and the reader both pick a field's type-specific tail through this test and
// hasTextTail, so a type added here changes the layout on both sides, and streams already stored
// with that type would be read out of step.
bool hasDecimalTail(std::uint8_t type) {
  return type == FieldType::kDecimal || type == FieldType::kDecimal2;
}
bool hasTextTail(std::uint8_t type) {
  return type == FieldType::kFixedText || type == FieldType::kZeroText ||
         type == FieldType::kLengthText;
}

// Drops the high half without an error: 70000 becomes 4464.
std::uint16_t low16(std::uint32_t value) {
  return static_cast<std::uint16_t>(value & 0xFFFF);
}

class StreamWriter {
 public:
  void byte(std::uint8_t b) { bytes_.push_back(b); }
  void w16(std::uint16_t v) { runtime::appendLittle16(bytes_, v); }
  void text(const std::optional<std::string>& t) {
    if (!t) {
      byte(kTextEnd);
      byte(kAbsentTextMark);
    } else if (t->empty()) {
      byte(kTextEnd);
      byte(kEmptyTextMark);
    } else {
      // A text is cut at a NUL of its own: the stream could not tell it apart.
      for (char c : *t) {
        if (c == '\0') break;
        byte(static_cast<std::uint8_t>(c));
      }
      byte(kTextEnd);
    }
  }
  // Moves the buffer out, so this has to be the last call on a writer.
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// Hands out the stream byte by byte and fetches a chunk when the current one is used up. Once
// failed, it stays failed and gives zeros, so callers may finish an item before they ask failed().
class StreamReader {
 public:
  explicit StreamReader(const DefinitionChunkSource& chunks) : chunks_(chunks) {}
  bool failed() const { return failed_; }
  std::uint8_t byte() {
    if (at_ == chunk_.size()) nextChunk();
    if (failed_) return 0;
    return chunk_[at_++];
  }
  std::uint16_t w16() {
    // Read in a statement of its own: within one expression the order of the two byte() calls
    // would not be fixed, and the halves could be swapped.
    const std::uint16_t low = byte();
    return static_cast<std::uint16_t>(low | (std::uint16_t{byte()} << 8));
  }
  // A non-empty text has no mark after its end byte; the extra byte is read just when the text
  // came out empty. A mark other than kAbsentTextMark counts as an empty text.
  std::optional<std::string> text() {
    std::string t;
    // After a failure byte() returns 0, which equals kTextEnd, so the loop ends then too.
    for (std::uint8_t b = byte(); b != kTextEnd && !failed_; b = byte())
      t.push_back(static_cast<char>(b));
    if (!t.empty()) return t;
    if (byte() == kAbsentTextMark) return std::nullopt;
    return std::string();
  }

 private:
  void nextChunk() {
    if (next_ >= kMaxChunks) {
      // at_ is left at the end of the chunk, so each later byte() comes back here and fails again.
      failed_ = true;
      return;
    }
    chunk_.clear();
    // A chunk shorter than 512 bytes is used at its own length and the next one follows directly.
    // An empty chunk counts as missing; taking it as it is would leave chunk_[at_] out of range.
    if (!chunks_(static_cast<std::uint16_t>(next_), chunk_) || chunk_.empty()) {
      chunk_.assign(kDefinitionChunkSize, 0);
    }
    ++next_;
    at_ = 0;
  }

  // Held by reference: the source has to outlive the reader.
  const DefinitionChunkSource& chunks_;
  std::vector<std::uint8_t> chunk_;
  std::size_t at_ = 0;
  std::size_t next_ = 0;
  bool failed_ = false;
};

// An absent text and an empty one are different here, which is why the stream keeps them apart.
int compareTexts(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  return a == b ? DefinitionMatch::kSame : DefinitionMatch::kSoftDifference;
}

// The members checked first decide where a field's bytes lie in the record, so a difference there
// is hard and ends the comparison. What follows can raise the result to soft at most. The use of
// std::max relies on the DefinitionMatch values rising with severity.
int compareField(const StoredField& s, const StoredField& d) {
  if (s.type != d.type || s.offset != d.offset || s.elementCount != d.elementCount ||
      s.totalSize != d.totalSize || s.overlay != d.overlay || s.index != d.index) {
    return DefinitionMatch::kHardDifference;
  }
  int result = s.name == d.name ? DefinitionMatch::kSame : DefinitionMatch::kSoftDifference;
  if (hasDecimalTail(s.type) &&
      (s.decimalPlaces != d.decimalPlaces || s.decimalSize != d.decimalSize)) {
    result = DefinitionMatch::kSoftDifference;
  }
  if (hasTextTail(s.type)) {
    if (s.declaredSize != d.declaredSize) result = DefinitionMatch::kSoftDifference;
    result = std::max(result, compareTexts(s.picture, d.picture));
  }
  return result;
}

int compareKey(const StoredKey& s, const StoredKey& d) {
  // The flag is ignored on both sides when the declaration has it. Stored without it and declared
  // with it still match; stored with it and declared without it is a hard difference.
  const std::uint8_t ignored = (d.flags & KeyFlag::kFlag10) ? KeyFlag::kFlag10 : 0;
  if ((s.flags & ~ignored) != (d.flags & ~ignored) || s.components.size() != d.components.size()) {
    return DefinitionMatch::kHardDifference;
  }
  // The order of the components counts, since it decides how the key sorts: the same fields in
  // another order are a hard difference.
  for (std::size_t i = 0; i < s.components.size(); ++i) {
    if (s.components[i].fieldIndex != d.components[i].fieldIndex ||
        s.components[i].descending != d.components[i].descending) {
      return DefinitionMatch::kHardDifference;
    }
  }
  return std::max(compareTexts(s.externalName, d.externalName), compareTexts(s.label, d.label));
}

}  // namespace

StoredDefinition definitionOf(const ParsedDeclaration& declaration) {
  StoredDefinition out;
  out.recordLength = low16(declaration.recordLength);
  for (const LargeFieldInfo& large : declaration.largeFields) {
    // One large field with this bit is enough to make the whole definition version 2. As
    // compareDefinitions treats versions as structure, gaining or losing the last such field is a
    // hard difference.
    if (large.type & kLargeFieldVersion2Bit) out.version = 2;
    out.largeFields.push_back({large.name, large.label, low16(large.size), large.type});
  }
  for (std::size_t i = 0; i < declaration.fields.size(); ++i) {
    const FieldInfo& f = declaration.fields[i];
    StoredField s;
    s.type = f.type;
    s.offset = low16(f.offset);
    s.name = f.name;
    s.elementCount = low16(f.elementCount);
    s.totalSize = low16(f.totalSize);
    s.overlay = f.overlay ? 1 : 0;
    // The position in the declaration, counted from 0; key components refer to fields by such
    // numbers.
    s.index = low16(static_cast<std::uint32_t>(i));
    s.decimalPlaces = f.decimalPlaces;
    s.decimalSize = f.decimalSize;
    s.declaredSize = low16(f.declaredSize);
    s.picture = f.picture;
    out.fields.push_back(std::move(s));
  }
  for (const KeyInfo& key : declaration.keys) {
    StoredKey s{key.externalName, key.label, key.flags, {}};
    for (const KeyComponent& c : key.components) {
      s.components.push_back(
          {low16(c.fieldIndex), static_cast<std::uint16_t>(c.descending ? 1 : 0)});
    }
    out.keys.push_back(std::move(s));
  }
  return out;
}

// The three counts go ahead of the items because the reader sizes its lists from them before it
// reads the first one.
std::vector<std::uint8_t> encodeDefinition(const StoredDefinition& d) {
  StreamWriter w;
  w.w16(d.version);
  w.w16(d.recordLength);
  w.w16(low16(static_cast<std::uint32_t>(d.fields.size())));
  w.w16(low16(static_cast<std::uint32_t>(d.largeFields.size())));
  w.w16(low16(static_cast<std::uint32_t>(d.keys.size())));
  for (const StoredField& f : d.fields) {
    w.byte(f.type);
    w.w16(f.offset);
    w.text(f.name);
    w.w16(f.elementCount);
    w.w16(f.totalSize);
    w.w16(f.overlay);
    w.w16(f.index);
    if (hasDecimalTail(f.type)) {
      w.byte(f.decimalPlaces);
      w.byte(f.decimalSize);
    } else if (hasTextTail(f.type)) {
      w.w16(f.declaredSize);
      w.text(f.picture);
    }
  }
  for (const StoredLargeField& l : d.largeFields) {
    w.text(l.name);
    w.text(l.label);
    w.w16(l.size);
    w.w16(l.type);
  }
  for (const StoredKey& k : d.keys) {
    w.text(k.externalName);
    w.text(k.label);
    w.byte(k.flags);
    w.w16(low16(static_cast<std::uint32_t>(k.components.size())));
    for (const StoredKeyComponent& c : k.components) {
      w.w16(c.fieldIndex);
      w.w16(c.descending);
    }
  }
  return w.take();
}

// Works on a local definition and moves it to `out` at the end, so `out` is unchanged when this
// returns false. A source with no chunks at all is no failure: the zeros read in their place give
// version 0, record length 0 and empty lists.
bool decodeDefinition(const DefinitionChunkSource& chunks, StoredDefinition& out) {
  StreamReader r(chunks);
  StoredDefinition d;
  d.version = r.w16();
  d.recordLength = r.w16();
  // The count is a 16-bit number, so even a damaged stream asks for 65535 items at most.
  d.fields.resize(r.w16());
  d.largeFields.resize(r.w16());
  d.keys.resize(r.w16());
  for (StoredField& f : d.fields) {
    f.type = r.byte();
    f.offset = r.w16();
    // A field's name has no absent state in StoredField, so an absent text becomes an empty name.
    f.name = r.text().value_or(std::string());
    f.elementCount = r.w16();
    f.totalSize = r.w16();
    f.overlay = r.w16();
    f.index = r.w16();
    if (hasDecimalTail(f.type)) {
      f.decimalPlaces = r.byte();
      f.decimalSize = r.byte();
    } else if (hasTextTail(f.type)) {
      f.declaredSize = r.w16();
      f.picture = r.text();
    }
    // Asked once per item, so that a failed read does not go on filling the remaining items with
    // zeros.
    if (r.failed()) return false;
  }
  for (StoredLargeField& l : d.largeFields) {
    l.name = r.text();
    l.label = r.text();
    l.size = r.w16();
    l.type = r.w16();
    if (r.failed()) return false;
  }
  for (StoredKey& k : d.keys) {
    k.externalName = r.text();
    k.label = r.text();
    k.flags = r.byte();
    k.components.resize(r.w16());
    for (StoredKeyComponent& c : k.components) {
      c.fieldIndex = r.w16();
      c.descending = r.w16();
    }
    if (r.failed()) return false;
  }
  // Covers a failure in the five header numbers when all three lists came out empty and no loop
  // ran.
  if (r.failed()) return false;
  out = std::move(d);
  return true;
}

bool decodeDefinition(std::span<const std::uint8_t> stream, StoredDefinition& out) {
  // Cuts the stream as the file stores it. For 1000 bytes, chunk 0 has 512 bytes, chunk 1 the
  // remaining 488, and chunk 2 is reported missing, so the reader goes on with zeros.
  const DefinitionChunkSource chunks = [stream](std::uint16_t n, std::vector<std::uint8_t>& bytes) {
    const std::size_t from = std::size_t{n} * kDefinitionChunkSize;
    if (from >= stream.size()) return false;
    const std::size_t length = std::min(kDefinitionChunkSize, stream.size() - from);
    bytes.assign(stream.begin() + static_cast<std::ptrdiff_t>(from),
                 stream.begin() + static_cast<std::ptrdiff_t>(from + length));
    return true;
  };
  return decodeDefinition(chunks, out);
}

int compareDefinitions(const StoredDefinition& s, const StoredDefinition& d) {
  // Equal list sizes are also what lets the loops below index `d` by the sizes of `s`.
  if (s.version != d.version || s.recordLength != d.recordLength ||
      s.fields.size() != d.fields.size() || s.largeFields.size() != d.largeFields.size() ||
      s.keys.size() != d.keys.size()) {
    return DefinitionMatch::kHardDifference;
  }
  int result = DefinitionMatch::kSame;
  for (std::size_t i = 0; i < s.fields.size(); ++i) {
    const int r = compareField(s.fields[i], d.fields[i]);
    if (r == DefinitionMatch::kHardDifference) return r;
    result = std::max(result, r);
  }
  // A large field's own members, its size and type included, make a soft difference at most.
  for (std::size_t i = 0; i < s.largeFields.size(); ++i) {
    const StoredLargeField& a = s.largeFields[i];
    const StoredLargeField& b = d.largeFields[i];
    if (a.name != b.name || a.label != b.label || a.size != b.size || a.type != b.type) {
      result = DefinitionMatch::kSoftDifference;
    }
  }
  for (std::size_t i = 0; i < s.keys.size(); ++i) {
    const int r = compareKey(s.keys[i], d.keys[i]);
    if (r == DefinitionMatch::kHardDifference) return r;
    result = std::max(result, r);
  }
  return result;
}

}  // namespace vellico::store
