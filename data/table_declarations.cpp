/*
 * Describes the two tables to the store: compile-time code turns the field spans into descriptor
 * texts, and the declarations tie those texts, the keys and the record buffers together by
 * address. The store and the field accessors work on the same buffers, so a record that is read
 * shows through the accessors, and a value assigned through one is what the next Put or Add
 * writes. Keys name fields by their place in the field lists.
 */
#include "data/table_declarations.h"

#include <cstddef>
#include <string_view>

#include "runtime/byte_order.h"
#include "store/store_entry.h"

namespace vellico::data {
namespace {

using store::DeclText;
namespace FieldType = store::FieldType;
namespace KeyAttribute = store::KeyAttribute;
using store::KeyDeclaration;
namespace TableAttribute = store::TableAttribute;
using store::TableDeclaration;

struct TextField {
  std::string_view name;
  FieldSpan span;
};

constexpr TextField kFolderFields[] = {{"FOL:FOLDER", kFolFolder}};
// The order fixes the field numbers: {1, 2} in VEL:KEYTITLE means title, then folder. Moving an
// entry without changing the component lists would build the keys over other fields.
constexpr TextField kBookmarkFields[] = {{"VEL:TITLE", kVelTitle},
                                         {"VEL:FOLDER", kVelFolder},
                                         {"VEL:ADDRESS", kVelAddress},
                                         {"VEL:NOTES", kVelNotes}};

// Descriptor text of a record made of fixed-width text fields only: the
// record group, per field 0x18, offset, name, 0x12, width and an empty
// picture, then the end of the group.
template <const auto& Fields>
consteval std::size_t descriptorLength() {
  // The 2 counts the group byte and the closing zero. FOL:FOLDER has 10 characters, so its entry
  // takes 1 + 4 + 10 + 1 + 1 + 4 + 1 = 22 bytes and the whole folder descriptor 24.
  std::size_t length = 2;
  for (const TextField& field : Fields) length += 1 + 4 + field.name.size() + 1 + 1 + 4 + 1;
  return length;
}

template <const auto& Fields>
consteval std::array<std::uint8_t, descriptorLength<Fields>()> descriptorText() {
  // The length must match the writes below: too short stops the build, as constant evaluation may
  // not write past the array, while too long would just leave extra zeros at the end.
  std::array<std::uint8_t, descriptorLength<Fields>()> text{};
  std::size_t at = 0;
  auto put32 = [&](std::uint32_t value) {
    runtime::storeLittle32(text.data() + at, value);
    at += 4;
  };
  text[at++] = FieldType::kGroup;
  for (const TextField& field : Fields) {
    text[at++] = FieldType::kEntry;
    put32(field.span.offset);
    for (char c : field.name) text[at++] = static_cast<std::uint8_t>(c);
    text[at++] = 0;
    text[at++] = FieldType::kFixedText;
    put32(field.span.width);
    text[at++] = 0;  // empty picture
  }
  text[at++] = 0;
  return text;
}

constexpr auto kFolderDescriptors = descriptorText<kFolderFields>();
constexpr auto kBookmarkDescriptors = descriptorText<kBookmarkFields>();

// The last field must end where the record does: 1555 + 5000 = 6555. Earlier fields are not
// covered, so widening one means moving the offsets after it by hand.
static_assert(kVelNotes.offset + kVelNotes.width == kBookmarkRecordLength);
static_assert(kFolFolder.offset + kFolFolder.width == kFolderRecordLength);

constexpr DeclText text(std::string_view value) {
  return DeclText{value.data(), static_cast<std::int32_t>(value.size())};
}
constexpr DeclText kEmpty = text("");

// Field numbers of the key components, 1-based in field order.
constexpr std::int32_t kFolKeyFolderComponents[] = {1};
constexpr std::int32_t kVelKeyTitleComponents[] = {1, 2};
constexpr std::int32_t kVelKeyFolderComponents[] = {2};

constexpr std::uint8_t kTableAttributes = TableAttribute::kMayCreate | TableAttribute::kPerThread;

KeyDeclaration* const kFolderKeys[] = {&folKeyFolder};
KeyDeclaration* const kBookmarkKeys[] = {&velKeyTitle, &velKeyFolder};

runtime::StringField fieldOf(std::span<char> record, FieldSpan span) {
  return runtime::StringField(record.subspan(span.offset, span.width));
}

}  // namespace

// An empty fixed-width text is all blanks, not zeros. The table declaration needs just the
// buffer's address, which is constant, so it can be constinit however the buffer is filled.
std::array<char, kFolderRecordLength> folderRecord = [] {
  std::array<char, kFolderRecordLength> record;
  record.fill(' ');
  return record;
}();
std::array<char, kBookmarkRecordLength> bookmarkRecord = [] {
  std::array<char, kBookmarkRecordLength> record;
  record.fill(' ');
  return record;
}();

// Has no kDuplicates, so adding a folder whose name differs from another's in letter case alone
// fails.
constinit KeyDeclaration folKeyFolder{
    kEmpty, text("FOL:KEYFOLDER"),   nullptr,     KeyAttribute::kOptional | KeyAttribute::kNoCase,
    1,      kFolKeyFolderComponents, &folderTable};
constinit KeyDeclaration velKeyTitle{kEmpty,
                                     text("VEL:KEYTITLE"),
                                     nullptr,
                                     KeyAttribute::kDuplicates | KeyAttribute::kNoCase,
                                     2,
                                     kVelKeyTitleComponents,
                                     &bookmarkTable};
// bookmarksOf walks this key to find a folder's bookmarks. It allows duplicates because many
// bookmarks share a folder; being optional, it leaves out unfiled ones, so a blank name cannot be
// looked up here.
constinit KeyDeclaration velKeyFolder{
    kEmpty,
    text("VEL:KEYFOLDER"),
    nullptr,
    KeyAttribute::kDuplicates | KeyAttribute::kOptional | KeyAttribute::kNoCase,
    1,
    kVelKeyFolderComponents,
    &bookmarkTable};

// Tables and keys hold each other's addresses; constinit settles them before any code runs, so
// initialisation order does not matter.
constinit TableDeclaration folderTable{store::storeEntry,
                                       text("FOLDER"),
                                       kEmpty,
                                       kEmpty,
                                       kTableAttributes,
                                       1,
                                       0,
                                       kFolderRecordLength,
                                       kFolderDescriptors.data(),
                                       kFolderKeys,
                                       nullptr,
                                       folderRecord.data(),
                                       nullptr,
                                       0};
constinit TableDeclaration bookmarkTable{store::storeEntry,
                                         text("VELLIC"),
                                         kEmpty,
                                         kEmpty,
                                         kTableAttributes,
                                         2,
                                         0,
                                         kBookmarkRecordLength,
                                         kBookmarkDescriptors.data(),
                                         kBookmarkKeys,
                                         nullptr,
                                         bookmarkRecord.data(),
                                         nullptr,
                                         0};

runtime::StringField folFolder() {
  return fieldOf(folderRecord, kFolFolder);
}
runtime::StringField velTitle() {
  return fieldOf(bookmarkRecord, kVelTitle);
}
// bookmarksOf sets its search value through this field and so overwrites part of VEL:RECORD, which
// is why its callers save the buffer first.
runtime::StringField velFolder() {
  return fieldOf(bookmarkRecord, kVelFolder);
}
runtime::StringField velAddress() {
  return fieldOf(bookmarkRecord, kVelAddress);
}
runtime::StringField velNotes() {
  return fieldOf(bookmarkRecord, kVelNotes);
}

}  // namespace vellico::data
