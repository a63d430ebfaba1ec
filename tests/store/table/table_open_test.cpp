/*
 * Takes tables through Create, Open, Close, Remove and Send and checks the error code left after
 * each step. Open never makes a file here, so a test creates its table first unless it wants the
 * failure. Two declarations of one name meet in the same stored table, which lets one declaration
 * create what another opens, is refused or removes. Two tests go below the table calls: one
 * overwrites a stored definition through StoreFile and BTree, the other feeds random bytes to the
 * definition decoder.
 */
#include "store/table/table_open.h"

#include <gtest/gtest.h>

#include <random>

#include "store/file/store_file.h"
#include "store/key/table_records.h"
#include "store/page/btree.h"
#include "store/table/definition_stream.h"
#include "store/table/open_files.h"
#include "store/table/table_names.h"
#include "tests/store/table/table_fixture.h"

namespace vellico::store::testing {
namespace {

using TableOpen = TableTest;

TEST_F(TableOpen, DeclaredNamesNameAFileAndATable) {
  struct Case {
    std::string declared;
    std::string file;  // in the current directory
    std::string table;
  };
  // The first \! ends the file part and later ones stay in the table name, so list.dat\!a\!b gives
  // LIST.DAT and A\!B. Both parts are upper-cased. A file part without a dot gets .VDB, while a
  // trailing dot keeps the name bare: "plain." becomes PLAIN.
  const Case cases[] = {
      {"DATA\\!CUSTOMERS", "DATA.VDB", "CUSTOMERS"},
      {"data\\!customers", "DATA.VDB", "CUSTOMERS"},
      {"FOLDER", "FOLDER.VDB", "UNNAMED"},
      {"list.dat\\!a\\!b", "LIST.DAT", "A\\!B"},
      {"plain.", "PLAIN", "UNNAMED"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.declared);
    TableName name;
    ASSERT_EQ(splitTableName(c.declared, name), 0);
    EXPECT_EQ(name.path, path(c.file));
    EXPECT_EQ(name.table, c.table);
  }
  TableName name;
  // A name of 144 characters and an empty one are both refused with 45.
  EXPECT_EQ(splitTableName(std::string(144, 'A'), name), 45);
  EXPECT_EQ(splitTableName("", name), 45);
}

TEST_F(TableOpen, OpenOfAMissingFileOrTableIsFileNotFound) {
  TestTable& a = plainTable("DATA\\!A");
  Open(a.table, 0x42);
  EXPECT_EQ(lastError(), 2);
  // A failed Open must leave neither an empty file nor a table state behind.
  EXPECT_FALSE(fileExists("DATA.VDB"));
  EXPECT_EQ(tableStateOf(a.table), nullptr);

  TestTable& b = plainTable("DATA\\!B");
  Create(b.table);
  ASSERT_EQ(lastError(), 0);
  // DATA.VDB exists now but holds only B, so the same code 2 also covers a table missing from a
  // present file.
  Open(a.table, 0x42);
  EXPECT_EQ(lastError(), 2);
  Open(b.table, 0x42);
  EXPECT_EQ(lastError(), 0);

  // A missing directory is told apart from a missing file: 3 instead of 2, and Create does not
  // make the directory.
  TestTable& nowhere = plainTable("nodir/DATA");
  Open(nowhere.table, 0x42);
  EXPECT_EQ(lastError(), 3);
  Create(nowhere.table);
  EXPECT_EQ(lastError(), 3);
}

TEST_F(TableOpen, NameIsTheDeclaredNameWhileClosedAndTheFullPathWhileOpen) {
  TestTable& t = plainTable("folder");
  EXPECT_EQ(Name(t.table), "folder");
  Create(t.table);
  Open(t.table, 0x42);
  ASSERT_EQ(lastError(), 0);
  EXPECT_EQ(Name(t.table), path("FOLDER.VDB"));
  Close(t.table);
  EXPECT_EQ(lastError(), 0);
  EXPECT_EQ(Name(t.table), "folder");
}

TEST_F(TableOpen, TheStoredDefinitionDecidesWhetherADeclarationOpens) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> descriptors;
    std::vector<std::uint32_t> keyAttributes;
    int expected;
  };
  // Field names take no part in the match, but the fields and the key attributes do. The added
  // field comes with an unchanged record length, so the descriptors themselves have to be compared
  // to notice it.
  const Case cases[] = {
      {"the same", PlainTable::descriptors(), {0}, 0},
      {"a field renamed", PlainTable::descriptors("TITLE"), {0}, 0},
      {"a field added", PlainTable::descriptors("NAME", true), {0}, 47},
      {"the duplicates flag added", PlainTable::descriptors(), {KeyAttribute::kDuplicates}, 47},
      {"case folding added", PlainTable::descriptors(), {KeyAttribute::kNoCase}, 47},
  };
  TestTable& original = declare("DEF", PlainTable::descriptors(), PlainTable::kLength, {{1}}, {0});
  Create(original.table);
  ASSERT_EQ(lastError(), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestTable& t = declare("DEF", c.descriptors, PlainTable::kLength, {{1}}, c.keyAttributes);
    Open(t.table, 0x42);
    EXPECT_EQ(lastError(), c.expected);
    if (c.expected == 0) Close(t.table);
    // The successful cases were closed just above, so a count other than 0 means that an open,
    // refused or not, kept its share of the file.
    EXPECT_EQ(fileUseCount(path("DEF.VDB")), 0);  // a failed open keeps nothing open
    // A refused declaration may have no state or a state that is not open; both are accepted.
    EXPECT_EQ(tableStateOf(t.table) == nullptr || !tableStateOf(t.table)->has(StateFlag::kIsOpen),
              true);
  }
}

TEST_F(TableOpen, TwoDeclarationsOnOneFileShareItAndClosingOneLeavesTheOther) {
  TestTable& a = plainTable("SHARED\\!A");
  TestTable& b = plainTable("SHARED\\!B");
  Create(a.table);
  Create(b.table);
  Open(a.table, 0x42);
  Open(b.table, 0x42);
  ASSERT_EQ(lastError(), 0);
  // One file object serves both declarations, so closing A must only drop its share and leave B's
  // reads working.
  EXPECT_EQ(tableStateOf(a.table)->file, tableStateOf(b.table)->file);
  Close(a.table);
  // PNM= gives the first table name in the file and PNM= with a name gives the one after it. The
  // walk here is A, B, then an empty answer at the end, which is not an error.
  EXPECT_EQ(Send(b.table, "PNM="), "A");
  EXPECT_EQ(Send(b.table, "PNM=A"), "B");
  EXPECT_EQ(Send(b.table, "PNM=B"), "");
  EXPECT_EQ(lastError(), 0);
}

TEST_F(TableOpen, SendAnswersOnlyTheOptionsItKnows) {
  TestTable& t = plainTable("SENDS");
  EXPECT_EQ(Send(t.table, "PNM="), "");  // closed: no file to walk
  Create(t.table);
  Open(t.table, 0x42);
  EXPECT_EQ(Send(t.table, "PNM="), "UNNAMED");
  EXPECT_EQ(Send(t.table, "PNM=UNNAMED"), "");
  // An unknown option is answered with a text, and the error state stays 0.
  EXPECT_EQ(Send(t.table, "register"), "SEND arg not recognised");
  EXPECT_EQ(lastError(), 0);
}

TEST_F(TableOpen, RemoveKeepsAFileWithOtherTablesAndDeletesAFileWithNone) {
  TestTable& a = plainTable("PAIR\\!A");
  TestTable& b = plainTable("PAIR\\!B");
  TestTable& only = plainTable("ONLY");
  Create(a.table);
  Create(b.table);
  Create(only.table);
  ASSERT_TRUE(fileExists("ONLY.VDB"));

  Remove(only.table);
  EXPECT_EQ(lastError(), 0);
  EXPECT_FALSE(fileExists("ONLY.VDB"));

  Remove(a.table);
  EXPECT_EQ(lastError(), 0);
  EXPECT_TRUE(fileExists("PAIR.VDB"));
  // PAIR.VDB survives for B, but A is gone from it: Open answers 2 and the name walk starts at B.
  Open(a.table, 0x42);
  EXPECT_EQ(lastError(), 2);
  Open(b.table, 0x42);
  EXPECT_EQ(lastError(), 0);
  EXPECT_EQ(Send(b.table, "PNM="), "B");
  Close(b.table);

  // Removing a table twice is reported with 2, even though its file is still there.
  Remove(a.table);
  EXPECT_EQ(lastError(), 2);
}

TEST_F(TableOpen, RemoveTakesATableWhoseDefinitionNoLongerMatches) {
  TestTable& old = plainTable("OLDDEF");
  Create(old.table);
  TestTable& changed =
      declare("OLDDEF", PlainTable::descriptors("NAME", true), PlainTable::kLength);
  Open(changed.table, 0x42);
  ASSERT_EQ(lastError(), 47);
  // Remove goes by the name and does not need a matching definition, otherwise a table with an
  // outdated layout could not be deleted. It was the file's last table, so the file goes too.
  Remove(changed.table);
  EXPECT_EQ(lastError(), 0);
  EXPECT_FALSE(fileExists("OLDDEF.VDB"));
}

TEST_F(TableOpen, ABrokenFileIsInvalidAndStaysAsItWas) {
  {
    std::FILE* f = std::fopen("JUNK.VDB", "wb");
    ASSERT_NE(f, nullptr);
    const std::string junk(600, 'x');
    std::fwrite(junk.data(), 1, junk.size(), f);
    std::fclose(f);
  }
  TestTable& t = plainTable("JUNK");
  Open(t.table, 0x42);
  EXPECT_EQ(lastError(), 36);
  // The unchanged size shows that Open did not cut, extend or recreate the file it rejected.
  EXPECT_EQ(std::filesystem::file_size(path("JUNK.VDB")), 600u);
  std::filesystem::remove(path("JUNK.VDB"));
}

}  // namespace
}  // namespace vellico::store::testing

namespace vellico::store::testing {
namespace {

TEST_F(TableOpen, ADamagedStoredDefinitionIsAnInvalidDeclaration) {
  TestTable& t = plainTable("DAMAGED");
  Create(t.table);
  Open(t.table, 0x42);
  // The number is part of the chunk's key, so it is read while the table still has its open state.
  const std::uint32_t table = tableStateOf(t.table)->tableNumber;
  Close(t.table);
  {
    StoreFile file;
    ASSERT_EQ(file.open(path("DAMAGED.VDB"), 0x12), 0);
    file.beginWriting();
    RecordNode* chunk = BTree(file).find(definitionChunkKey(table, 0));
    ASSERT_NE(chunk, nullptr);
    // The garbage has the length of the real chunk, so only its content is wrong. It is sized
    // before remove(), after which the node must not be used.
    const std::vector<std::uint8_t> garbage(chunk->data().size(), 0xEE);
    BTree(file).remove(chunk);
    BTree(file).insert(RecordNode::make(definitionChunkKey(table, 0), garbage));
    ASSERT_EQ(file.close(), 0);
  }
  Open(t.table, 0x42);
  EXPECT_EQ(lastError(), 47);
  Remove(t.table);  // and it can still be removed
  EXPECT_EQ(lastError(), 0);
  EXPECT_FALSE(fileExists("DAMAGED.VDB"));
}

// The fixed seed makes a failing round repeatable. Lengths run from 0 to 1999, so empty and
// cut-off streams are tried as well; a refusal by returning false is a good result.
TEST(DefinitionDecode, RandomStreamsNeverFailLoudly) {
  std::mt19937 random(20261218);
  for (int round = 0; round < 200; ++round) {
    std::vector<std::uint8_t> bytes(random() % 2000);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    // Item counts below 256 keep a round quick; the items stay random.
    for (std::size_t high : {5, 7, 9}) {
      if (high < bytes.size()) bytes[high] = 0;
    }
    StoredDefinition out;
    if (decodeDefinition(bytes, out)) {
      // Whatever it read encodes again to a stream that reads back the same.
      StoredDefinition again;
      // The definitions are compared and not the bytes, because an accepted stream need not be the
      // one that encoding would produce.
      ASSERT_TRUE(decodeDefinition(encodeDefinition(out), again));
      EXPECT_EQ(compareDefinitions(again, out), DefinitionMatch::kSame);
    }
  }
}

}  // namespace
}  // namespace vellico::store::testing

namespace vellico::store::testing {
namespace {

// Every data record and key entry is one tree record that a page must hold
// alone: larger declarations are refused before they can end the program.
TEST_F(TableOpen, RecordsAndKeysTooLargeForAPageAreAnInvalidDeclaration) {
  struct Case {
    const char* name;
    std::uint32_t width;
    std::vector<std::int32_t> key;
    std::uint32_t keyAttributes;
    std::int32_t expected;
  };
  // Each limit is tried on both sides: 15067 passes and 15068 gives 47, 7522 passes and 7523 gives
  // 47. TWICE names field 1 two times, so its key is 2 * 4000 = 8000 bytes and too long, although
  // the record alone would fit.
  const Case cases[] = {
      {"WIDEST", 15067, {}, 0, 0},       // the largest data record that fits a page
      {"TOOWIDE", 15068, {}, 0, 47},     // one byte more
      {"UNIQUE", 7522, {1}, 0, 0},       // the largest key image two separators can share
      {"DUPLICATES", 7522, {1}, 1, 0},   // with the record number in the key
      {"KEYTOOWIDE", 7523, {1}, 0, 47},  // one byte more
      {"TWICE", 4000, {1, 1}, 0, 47},    // an image of 8000 bytes from a narrower record
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DescriptorBuilder b;
    b.text(0, "TEXT", c.width);
    TestTable& t = c.key.empty() ? declare(c.name, b.done(), c.width)
                                 : declare(c.name, b.done(), c.width, {c.key}, {c.keyAttributes});
    Create(t.table);
    EXPECT_EQ(lastError(), c.expected);
    if (c.expected != 0) {
      // The refusal comes before anything is written, so no file appears.
      EXPECT_FALSE(fileExists(std::string(c.name) + ".VDB"));
      continue;
    }
    Open(t.table, 0x42);
    ASSERT_EQ(lastError(), 0);
    // Several records, so that pages and index pages split around them.
    for (char first : {'m', 'c', 'x', 'a', 'q'}) {
      // The letter fills the whole record, so the keys differ, and the unsorted letters make
      // records land before, between and after earlier ones.
      std::fill(t.record.begin(), t.record.end(), first);
      Add(t.table);
      EXPECT_EQ(lastError(), 0);
    }
    EXPECT_EQ(Records(t.table), 5);
    Close(t.table);
  }
}
}  // namespace
}  // namespace vellico::store::testing
