/*
 * Holds the declarations of two tables, as they stand in memory, against a hand-written list of
 * expected values. The list pairs pointers to the live table, key and record objects with the
 * names, offsets and flags they should carry. Two tests walk it: one parses each declaration and
 * compares it part by part, the other asks the store for the name and follows the state behind it.
 * The last test writes through the field accessors and looks at which record bytes change. The
 * objects are global, so the table state is discarded and the records are blanked again at the
 * end.
 */
#include "data/table_declarations.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/error_state.h"
#include "store/declarations/declaration_parser.h"
#include "store/declarations/table_state.h"
#include "store/operations.h"
#include "store/store_entry.h"

namespace vellico::data {
namespace {

using store::FieldInfo;
namespace KeyFlag = store::KeyFlag;
using store::ParsedDeclaration;

// Offsets are zero-based bytes in the record. Fields lie without gaps, so an offset is the sum of
// the widths before it: VEL:NOTES starts at 35 + 20 + 1500 = 1555 and ends at 6555, the record
// length.
struct ExpectedField {
  const char* name;
  std::uint32_t offset;
  std::uint32_t width;
};

// The field indexes are zero-based positions in the same table's field list, in the order of the
// key's components: {0, 1} is VEL:TITLE, then VEL:FOLDER.
struct ExpectedKey {
  const char* label;
  std::vector<std::uint32_t> fieldIndexes;
  std::uint8_t flags;
  store::KeyDeclaration* declaration;
};

// The order of fields and keys matters, because the tests compare them with the parsed ones by
// position.
struct ExpectedTable {
  store::TableDeclaration* table;
  const char* name;
  std::uint32_t recordLength;
  char* record;
  std::vector<ExpectedField> fields;
  std::vector<ExpectedKey> keys;
};

std::vector<ExpectedTable> expectedTables() {
  return {
      {&folderTable,
       "FOLDER",
       20,
       folderRecord.data(),
       {{"FOL:FOLDER", 0, 20}},
       {{"FOL:KEYFOLDER", {0}, KeyFlag::kOptional | KeyFlag::kNoCase, &folKeyFolder}}},
      {&bookmarkTable,
       "VELLIC",
       6555,
       bookmarkRecord.data(),
       {{"VEL:TITLE", 0, 35},
        {"VEL:FOLDER", 35, 20},
        {"VEL:ADDRESS", 55, 1500},
        {"VEL:NOTES", 1555, 5000}},
       {{"VEL:KEYTITLE", {0, 1}, KeyFlag::kDuplicates | KeyFlag::kNoCase, &velKeyTitle},
        {"VEL:KEYFOLDER",
         {1},
         KeyFlag::kDuplicates | KeyFlag::kOptional | KeyFlag::kNoCase,
         &velKeyFolder}}},
  };
}

TEST(TableDeclarations, DeclareTheTwoTables) {
  for (const ExpectedTable& expected : expectedTables()) {
    SCOPED_TRACE(expected.name);
    store::TableDeclaration& table = *expected.table;
    // The unary plus hands the macro a copy of the value. The macros take their arguments by
    // reference, which a packed member could not bind to.
    EXPECT_EQ(+table.entry, &store::storeEntry);
    EXPECT_EQ(std::string(table.name.text, table.name.length), expected.name);
    EXPECT_EQ(+table.options.length, 0);
    EXPECT_EQ(+table.owner.length, 0);
    // 0x14 is 0x10 | 0x04; only the 0x04 is left after parsing.
    EXPECT_EQ(+table.attributes, 0x14);
    EXPECT_EQ(+table.recordLength, expected.recordLength);
    EXPECT_EQ(+table.recordBuffer, expected.record);
    EXPECT_EQ(+table.largeFieldCount, 0);
    EXPECT_EQ(+table.largeFields, nullptr);
    EXPECT_EQ(+table.keyCount, expected.keys.size());

    ParsedDeclaration parsed;
    // A failed parse ends the test here, since the rest reads what it filled in.
    ASSERT_EQ(store::parseDeclaration(table, parsed), 0);
    EXPECT_EQ(parsed.attributes, 0x04);  // 0x10 is the runtime's, not the state's
    // The sizes have to agree before the loop, which indexes the expected list with the parsed
    // one's positions.
    ASSERT_EQ(parsed.fields.size(), expected.fields.size());
    for (std::size_t i = 0; i < parsed.fields.size(); ++i) {
      const FieldInfo& field = parsed.fields[i];
      SCOPED_TRACE(expected.fields[i].name);
      EXPECT_EQ(field.name, expected.fields[i].name);
      // Field numbers count from one, whereas key numbers below and component field indexes count
      // from zero.
      EXPECT_EQ(field.number, i + 1);
      EXPECT_EQ(field.type, store::FieldType::kFixedText);
      EXPECT_EQ(field.offset, expected.fields[i].offset);
      EXPECT_EQ(field.totalSize, expected.fields[i].width);
      EXPECT_EQ(field.declaredSize, expected.fields[i].width);
      EXPECT_EQ(field.elementCount, 1u);
      EXPECT_FALSE(field.overlay);
      EXPECT_EQ(field.picture, "");
    }
    ASSERT_EQ(parsed.keys.size(), expected.keys.size());
    for (std::size_t k = 0; k < parsed.keys.size(); ++k) {
      const store::KeyInfo& key = parsed.keys[k];
      SCOPED_TRACE(expected.keys[k].label);
      EXPECT_EQ(key.label, expected.keys[k].label);
      EXPECT_EQ(key.externalName, "");
      EXPECT_EQ(key.flags, expected.keys[k].flags);
      EXPECT_EQ(key.number, k);
      EXPECT_EQ(key.declaration, expected.keys[k].declaration);
      // The links have to hold both ways: the table lists the key at this position, and the key
      // points back at its table.
      EXPECT_EQ(table.keys[k], expected.keys[k].declaration);
      EXPECT_EQ(+expected.keys[k].declaration->table, &table);
      ASSERT_EQ(key.components.size(), expected.keys[k].fieldIndexes.size());
      for (std::size_t c = 0; c < key.components.size(); ++c) {
        EXPECT_EQ(key.components[c].fieldIndex, expected.keys[k].fieldIndexes[c]);
        EXPECT_FALSE(key.components[c].descending);
      }
    }
  }
}

TEST(TableDeclarations, NameGoesThroughTheStore) {
  for (const ExpectedTable& expected : expectedTables()) {
    SCOPED_TRACE(expected.name);
    // A code posted beforehand shows both a clearing and an overwriting of the error state, which
    // a zero would not.
    runtime::errorState().post(35);
    EXPECT_EQ(store::Name(*expected.table), expected.name);
    EXPECT_EQ(runtime::errorState().code(), 35);  // Name leaves the error state alone
    ASSERT_NE(store::tableStateOf(*expected.table), nullptr);
    // While the state exists, a key's link points at the entry of the same position in it.
    // Discarding the state has to reset the link to null, or it would dangle.
    EXPECT_EQ(+expected.table->keys[0]->link, &store::tableStateOf(*expected.table)->keys[0]);
    store::discardTableState(*expected.table);
    EXPECT_EQ(+expected.table->keys[0]->link, nullptr);
  }
}

TEST(TableDeclarations, FieldsCutAndPadInTheirBuffers) {
  struct Case {
    const char* what;
    runtime::StringField (*field)();
    char* record;
    std::size_t recordLength;
    FieldSpan span;
  };
  const Case cases[] = {
      {"FOL:FOLDER", folFolder, folderRecord.data(), folderRecord.size(), kFolFolder},
      {"VEL:TITLE", velTitle, bookmarkRecord.data(), bookmarkRecord.size(), kVelTitle},
      {"VEL:FOLDER", velFolder, bookmarkRecord.data(), bookmarkRecord.size(), kVelFolder},
      {"VEL:ADDRESS", velAddress, bookmarkRecord.data(), bookmarkRecord.size(), kVelAddress},
      {"VEL:NOTES", velNotes, bookmarkRecord.data(), bookmarkRecord.size(), kVelNotes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The filler occurs in none of the values written, so a byte changed outside the field shows.
    std::memset(c.record, '#', c.recordLength);
    c.field() = std::string(c.span.width + 1, 'x');  // one too many: cut
    EXPECT_EQ(c.field().text(), std::string(c.span.width, 'x'));
    c.field() = "ab";
    EXPECT_EQ(c.field().size(), c.span.width);
    // A short value is padded with blanks to the full width: "ab" in a field of 20 is followed by
    // 18 blanks.
    EXPECT_EQ(std::string(c.record + c.span.offset, c.span.width),
              "ab" + std::string(c.span.width - 2, ' '));
    // Nothing outside the field is touched.
    if (c.span.offset > 0) {
      EXPECT_EQ(c.record[c.span.offset - 1], '#');
    }
    // A field that ends with the record has no byte behind it to look at.
    if (c.span.offset + c.span.width < c.recordLength) {
      EXPECT_EQ(c.record[c.span.offset + c.span.width], '#');
    }
  }
  // The buffers are shared with whatever runs later in this process, so the filler must not stay
  // in them.
  std::memset(folderRecord.data(), ' ', folderRecord.size());
  std::memset(bookmarkRecord.data(), ' ', bookmarkRecord.size());
}

}  // namespace
}  // namespace vellico::data
