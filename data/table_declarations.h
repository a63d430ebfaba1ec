// The program's two tables, FOLDER (one record per folder) and VELLIC (one
// record per bookmark), their program-wide record buffers FOL:RECORD and
// VEL:RECORD, and their fields as fixed-width texts over those buffers.
//
// FOL:RECORD, 20 bytes            VEL:RECORD, 6555 bytes
//   no. field       off  width      no. field        off   width
//   1   FOL:FOLDER    0     20      1   VEL:TITLE       0     35
//                                   2   VEL:FOLDER     35     20
//                                   3   VEL:ADDRESS    55   1500
//                                   4   VEL:NOTES    1555   5000
//
// Keys: FOL:KEYFOLDER (FOL:FOLDER; optional, case-insensitive),
// VEL:KEYTITLE (VEL:TITLE, VEL:FOLDER; duplicates, case-insensitive),
// VEL:KEYFOLDER (VEL:FOLDER; duplicates, optional, case-insensitive).
// Both tables: driver "VSTORE", attribute byte 0x14 (may be created, state
// per thread), no owner text, no options.
#pragma once

#include <array>
#include <cstdint>

#include "runtime/fixed_text.h"
#include "store/table_declaration.h"

namespace vellico::data {

// Where a field lies in its record.
struct FieldSpan {
  std::uint32_t offset;
  std::uint32_t width;
};

inline constexpr std::uint32_t kFolderRecordLength = 20;
inline constexpr std::uint32_t kBookmarkRecordLength = 6555;

inline constexpr FieldSpan kFolFolder{0, 20};
inline constexpr FieldSpan kVelTitle{0, 35};
inline constexpr FieldSpan kVelFolder{35, 20};
inline constexpr FieldSpan kVelAddress{55, 1500};
inline constexpr FieldSpan kVelNotes{1555, 5000};

// The mode every open of either table uses: read and write, deny none.
inline constexpr std::int32_t kTableOpenMode = 0x42;

// FOL:RECORD and VEL:RECORD.
extern std::array<char, kFolderRecordLength> folderRecord;
extern std::array<char, kBookmarkRecordLength> bookmarkRecord;

// The declarations, named to the store by these blocks.
extern store::TableDeclaration folderTable;    // FOLDER
extern store::TableDeclaration bookmarkTable;  // VELLIC
extern store::KeyDeclaration folKeyFolder;     // FOL:KeyFolder, key 1 of FOLDER
extern store::KeyDeclaration velKeyTitle;      // VEL:KeyTitle, key 1 of VELLIC
extern store::KeyDeclaration velKeyFolder;     // VEL:KeyFolder, key 2 of VELLIC

// The fields over the record buffers.
runtime::StringField folFolder();   // FOL:FOLDER
runtime::StringField velTitle();    // VEL:TITLE
runtime::StringField velFolder();   // VEL:FOLDER
runtime::StringField velAddress();  // VEL:ADDRESS
runtime::StringField velNotes();    // VEL:NOTES

}  // namespace vellico::data
