// WHOLE (file WHOLE.VDB): what the two specified tables cannot hold, kept
// beside them and written in the same transactions. One item per folder and
// per bookmark, linked to its FOLDER or VELLIC record by record number, in
// one or more rows ("pieces") of 255 bytes:
//
//   off width field        meaning
//     0     1 WHL:KIND     "F" a folder, "B" a bookmark
//     1     4 WHL:LINK     the item's record number in FOLDER or VELLIC
//     5     4 WHL:PIECE    0 the item's head; 1, 2, ... the rest of its texts
//     9    16 WHL:CHECK    the head's copy of the specified record, as a 64-bit
//                          hash in hex (folder: FOL:RECORD; bookmark: title,
//                          address and notes): another value means a program
//                          that does not know this table changed the record.
//                          With flag 4 it covers each field's bytes without
//                          their trailing blanks, and the field's length so
//                          kept; without it, every byte, blanks and all (the
//                          items the first version wrote)
//    25     4 WHL:PARENT   folder: its parent folder; bookmark: its folder
//    29     4 WHL:PLACE    order among the parent's folders and bookmarks
//    33     1 WHL:ROOT     folder: the browser root it stands for (RootKind)
//    34     1 WHL:FLAGS    1: the record's title or name is the whole one,
//                          2: the record's notes are the whole ones,
//                          4: WHL:CHECK covers the fields' meaningful bytes
//    35     8 WHL:ADDED    UTC milliseconds since 1970 (8-byte float), 0 unknown
//    43     8 WHL:CHANGED  the same for the last change
//    51     4 WHL:LENGTH   head only: bytes of the item's texts in all pieces
//    55   200 WHL:TEXT     the next 200 bytes of the item's texts
//
// Numbers are little-endian. Only the head carries the fields from WHL:CHECK
// to WHL:LENGTH; further pieces hold text only. The item's texts, UTF-8, are
// its parts each ended by 0x1F: a folder's name; a bookmark's title, notes,
// keyword and tags (tags separated by 0x1E). A part the flags say the record
// holds whole is left empty.
//
// Key WHL:KEYLINK (WHL:KIND, WHL:LINK, WHL:PIECE), unique: every item's
// pieces together, bookmarks before folders.
//
// The row of kind "S", link 0, keeps in WHL:PLACE the next place to hand out,
// so that a new or moved item comes after every other without a scan.
//
// Rows of kind "L" are the change log (repository/change_log.h): one entry
// per commit of the repository, WHL:LINK being WHOLE's change count after
// that commit, in one or more pieces. The head holds in WHL:PARENT and
// WHL:PLACE the change counts of FOLDER and VELLIC before the commit, in
// WHL:FLAGS 1 when the commit wrote FOLDER, 2 when it wrote VELLIC, 4 when
// it touched too much to list, in WHL:ADDED when it was made, in
// WHL:CHANGED the next place to hand out before it (as a number) and in
// WHL:LENGTH the bytes of its list. The list, in WHL:TEXT of the head and
// the pieces after it, is 5 bytes per folder or bookmark the commit touched:
// "F" or "B" ("f" or "b" when the commit kept its parent and place), then
// the record number. Readers of items skip these rows; the
// log keeps the last few hundred commits.
#pragma once

#include <array>
#include <cstdint>

#include "data/table_declarations.h"
#include "runtime/fixed_text.h"
#include "store/table_declaration.h"

namespace vellico::repository {

inline constexpr std::uint32_t kWholeRecordLength = 255;
inline constexpr std::uint32_t kWholeTextWidth = 200;

inline constexpr data::FieldSpan kWhlKind{0, 1};
inline constexpr data::FieldSpan kWhlLink{1, 4};
inline constexpr data::FieldSpan kWhlPiece{5, 4};
inline constexpr data::FieldSpan kWhlCheck{9, 16};
inline constexpr data::FieldSpan kWhlParent{25, 4};
inline constexpr data::FieldSpan kWhlPlace{29, 4};
inline constexpr data::FieldSpan kWhlRoot{33, 1};
inline constexpr data::FieldSpan kWhlFlags{34, 1};
inline constexpr data::FieldSpan kWhlAdded{35, 8};
inline constexpr data::FieldSpan kWhlChanged{43, 8};
inline constexpr data::FieldSpan kWhlLength{51, 4};
inline constexpr data::FieldSpan kWhlText{55, kWholeTextWidth};

inline constexpr char kWholeFolderKind = 'F';
inline constexpr char kWholeBookmarkKind = 'B';
inline constexpr char kWholeSequenceKind = 'S';
inline constexpr char kWholeLogKind = 'L';

inline constexpr std::uint8_t kWholeNameInRecord = 1;
inline constexpr std::uint8_t kWholeNotesInRecord = 2;
inline constexpr std::uint8_t kWholeTrimmedCheck = 4;

inline constexpr char kWholePartEnd = '\x1F';
inline constexpr char kWholeTagSeparator = '\x1E';

extern std::array<char, kWholeRecordLength> wholeRecord;
extern store::TableDeclaration wholeTable;  // WHOLE
extern store::KeyDeclaration whlKeyLink;    // WHL:KeyLink, key 1 of WHOLE

// The fields over the record buffer.
runtime::StringField whlKind();
runtime::StringField whlCheck();
runtime::StringField whlText();
std::uint32_t whlNumber(data::FieldSpan span);
void setWhlNumber(data::FieldSpan span, std::uint32_t value);
std::uint8_t whlByte(data::FieldSpan span);
void setWhlByte(data::FieldSpan span, std::uint8_t value);
double whlDate(data::FieldSpan span);
void setWhlDate(data::FieldSpan span, double value);

}  // namespace vellico::repository
