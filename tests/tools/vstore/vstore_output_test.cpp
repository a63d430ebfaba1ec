// What info and dump show of files built through the store.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "data/table_declarations.h"
#include "store/table/large_fields.h"
#include "tests/tools/vstore/json_validity.h"
#include "tests/tools/vstore/vstore_fixture.h"

namespace vellico::tools::vstore::testing {
namespace {

// Compares the output of info and dump, as text and as JSON, with expected strings for files the
// tests have just built. A test fills tables through the fixture, closes them, and runs commands
// on the finished file; some first remove a record, change a count or overwrite bytes. Many
// expectations are exact, including record numbers and file sizes, so a change to the output
// wording, the file layout or the order of store calls shows up here. JSON output also goes
// through JsonValidity, which has a test of its own.
const MixedRow kFirst{"Abc", -5, 7,   2.5,         {0x00, 0x00, 0x12, 0x50},
                      "tag", -2, 255, 4294967295u, 0.5f};
// A quote, a backslash, a byte that is not UTF-8 and a control character.
const MixedRow kSecond{"b\"q\\\xE9\x01", 3, 0, -0.25, {0xD0, 0x00, 0x00, 0x07}, "", 0, 0, 1, -1.0f};

// The writers run inside a test and leave their files closed, ready for a command. The order of
// the adds is part of the expected output, since it decides the record numbers.
class VstoreOutput : public VstoreTest {
 protected:
  void writeMixed() {
    TestTable& t = openMixed();
    add(t, kFirst);
    add(t, kSecond);
    close(t);
  }

  // A file of two tables, A and B, of one text field each.
  void writeTwoTables() {
    // The part before the backslash names the file, TWO.VDB, and the part after the "!" the table
    // in it, so both tables share one file.
    for (const char* name : {"TWO\\!A", "TWO\\!B"}) {
      TestTable& t = openTable(name, DescriptorBuilder().text(0, "TXT", 4).done(), 4, {}, {});
      // Skips the five characters TWO\! and stores the table's own letter, so table B holds the
      // text "B".
      std::memcpy(t.record.data(), name + 5, 1);
      store::Add(t.table);
      ASSERT_EQ(lastError(), 0);
      close(t);
    }
  }
};

// Records start at 2 because tables and records draw on the same numbers and the table took 1. Key
// 3 has one entry for two records: it is optional and the second record's TAG is empty. Its flags
// 0x03 are duplicates 0x01 plus optional 0x02.
constexpr const char* kMixedDump =
    "table \"UNNAMED\" number 1\n"
    "  definition version 1 record length 49 fields 10 large fields 0 keys 3\n"
    "  field 1 \"NAME\" text offset 0 size 12 declared 12 picture \"\"\n"
    "  field 2 \"CODE\" int32 offset 12 size 4\n"
    "  field 3 \"COUNT\" uint16 offset 16 size 2\n"
    "  field 4 \"RATE\" float64 offset 18 size 8\n"
    "  field 5 \"PRICE\" decimal offset 26 size 4 bytes 4 places 2\n"
    "  field 6 \"TAG\" cstring offset 30 size 8 declared 8 picture \"\"\n"
    "  field 7 \"SHORT\" int16 offset 38 size 2\n"
    "  field 8 \"FLAG\" uint8 offset 40 size 1\n"
    "  field 9 \"BIG\" uint32 offset 41 size 4\n"
    "  field 10 \"RATIO\" float32 offset 45 size 4\n"
    "  key 1 \"TST:KEY1\" name \"\" flags 0x04 nocase components +NAME\n"
    "  key 2 \"TST:KEY2\" name \"\" flags 0x01 duplicates components -CODE +PRICE\n"
    "  key 3 \"TST:KEY3\" name \"\" flags 0x03 duplicates optional components +TAG\n"
    "  count records 2\n"
    "  count key 1 entries 2\n"
    "  count key 2 entries 2\n"
    "  count key 3 entries 1\n"
    "  record 2 NAME=\"Abc\" CODE=-5 COUNT=7 RATE=2.5 PRICE=12.50 TAG=\"tag\" SHORT=-2 FLAG=255 "
    "BIG=4294967295 RATIO=0.5\n"
    "  record 3 NAME=\"b\\\"q\\\\\\xe9\\x01\" CODE=3 COUNT=0 RATE=-0.25 PRICE=-0.07 TAG=\"\" "
    "SHORT=0 FLAG=0 BIG=1 RATIO=-1\n";

TEST_F(VstoreOutput, DumpShowsTheDefinitionAndEveryRecordByType) {
  writeMixed();
  const CommandRun run = runVstore({"dump", "MIXED.VDB"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, kMixedDump);
  EXPECT_EQ(run.err, "");
}

TEST_F(VstoreOutput, JsonDumpHoldsTheSameRecordsAndEscapesWhatIsNotText) {
  writeMixed();
  const CommandRun run = runVstore({"dump", "--json", "MIXED.VDB"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(JsonValidity::valid(run.out)) << run.out;
  // The second name holds the byte E9, which is not UTF-8 here, so it is written as an object with
  // the hex of its bytes instead of a string: 62 22 71 5c e9 01, with the padding spaces gone.
  // PRICE stays a plain number and keeps both decimal places.
  EXPECT_NE(run.out.find("\"records\":[{\"record\":2,\"fields\":{\"NAME\":\"Abc\",\"CODE\":-5,"
                         "\"COUNT\":7,\"RATE\":2.5,\"PRICE\":12.50,\"TAG\":\"tag\",\"SHORT\":-2,"
                         "\"FLAG\":255,\"BIG\":4294967295,\"RATIO\":0.5}},"
                         "{\"record\":3,\"fields\":{\"NAME\":{\"hex\":\"6222715ce901\"},"
                         "\"CODE\":3,"),
            std::string::npos)
      << run.out;
  // JSON gives the flags as a number and the sort direction as a boolean, where the text form has
  // words and a sign.
  EXPECT_NE(run.out.find("{\"label\":\"TST:KEY2\",\"name\":\"\",\"flags\":1,\"components\":["
                         "{\"field\":\"CODE\",\"descending\":true},"
                         "{\"field\":\"PRICE\",\"descending\":false}]}"),
            std::string::npos);
}

TEST_F(VstoreOutput, JsonDumpIsValidForEveryKindOfFile) {
  writeMixed();
  writeTwoTables();
  // Texts that need escaping in JSON: quotes, backslashes, tabs, UTF-8.
  TestTable& t = openTable("TEXTS", DescriptorBuilder().text(0, "TXT", 16).done(), 16, {}, {});
  // The samples go from plain escapes through valid UTF-8 to control characters and an empty text,
  // which becomes a record of 16 spaces.
  for (const std::string& text :
       std::vector<std::string>{"a\"b\\c", "tab\there", "caf\xC3\xA9", "\x7F\x1F", ""}) {
    std::string padded = text;
    padded.resize(16, ' ');
    std::memcpy(t.record.data(), padded.data(), 16);
    store::Add(t.table);
    ASSERT_EQ(lastError(), 0);
  }
  close(t);
  { std::ofstream(path("EMPTY.VDB")); }
  for (const char* file : {"MIXED.VDB", "TWO.VDB", "TEXTS.VDB", "EMPTY.VDB"}) {
    const CommandRun run = runVstore({"dump", "--json", file});
    EXPECT_EQ(run.code, 0) << file << ": " << run.err;
    EXPECT_TRUE(JsonValidity::valid(run.out)) << file << ": " << run.out;
  }
  // A file of zero bytes still gives a complete JSON document, with an empty list of tables.
  EXPECT_EQ(runVstore({"dump", "--json", "EMPTY.VDB"}).out,
            "{\"file\":\"EMPTY.VDB\",\"tables\":[]}\n");
}

// Tests the checker itself, since the other tests rely on it to reject bad output. The cases after
// the first break one rule each: a trailing comma, a missing comma, a raw tab in a string, a byte
// that is not UTF-8, a leading zero, an unknown escape and two documents in a row.
TEST_F(VstoreOutput, TheJsonCheckRefusesWhatIsNotJson) {
  const std::pair<const char*, bool> cases[] = {
      {"{\"a\":[1,-2.5e3,true,null,\"x\\u00e9\"]}", true},
      {"{\"a\":1,}", false},
      {"[1 2]", false},
      {"\"raw\ttab\"", false},
      {"\"\xE9\"", false},
      {"{\"a\":01}", false},
      {"[\"\\q\"]", false},
      {"{} {}", false},
  };
  for (const auto& [text, valid] : cases) EXPECT_EQ(JsonValidity::valid(text), valid) << text;
}

TEST_F(VstoreOutput, DumpOfOneTableNamesItInAnyLetterCase) {
  writeTwoTables();
  // Asks for "b" although the table was created as "B"; the output shows the stored spelling.
  const CommandRun b = runVstore({"dump", "TWO.VDB", "b"});
  EXPECT_EQ(b.code, 0) << b.err;
  // Table B is number 3 and its record number 4 because table A and its record were written first
  // and took 1 and 2.
  EXPECT_EQ(b.out,
            "table \"B\" number 3\n"
            "  definition version 1 record length 4 fields 1 large fields 0 keys 0\n"
            "  field 1 \"TXT\" text offset 0 size 4 declared 4 picture \"\"\n"
            "  count records 1\n"
            "  record 4 TXT=\"B\"\n");
  const CommandRun both = runVstore({"dump", "TWO.VDB"});
  EXPECT_NE(both.out.find("table \"A\" number 1\n"), std::string::npos);
  // The order is that of creation. Should table A be missing, find returns npos, the largest
  // value, and the comparison fails.
  EXPECT_LT(both.out.find("table \"A\""), both.out.find("table \"B\""));

  // An unknown table is an error with code 2 and a message on the error stream, not an empty dump
  // with code 0.
  const CommandRun missing = runVstore({"dump", "TWO.VDB", "C"});
  EXPECT_EQ(missing.code, 2);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "vstore: TWO.VDB: no table \"C\"\n");
}

TEST_F(VstoreOutput, InfoListsTheHeaderTheSizeClassesAndTheTables) {
  writeTwoTables();
  const CommandRun run = runVstore({"info", "TWO.VDB"});
  EXPECT_EQ(run.code, 0) << run.err;
  // Two tables of one record each fit one page of the smallest class.
  EXPECT_EQ(run.out,
            "file TWO.VDB\n"
            "size 768\n"
            "last record number 4\n"
            "change count 5\n"
            "root page 0\n"
            "data end 768\n"
            "log closed at 768\n"
            "size class 1 slot bytes 256 pages 0..1 slots 1\n"
            "pages 1\n"
            "tree depth 1\n"
            "tree records 8\n"
            "tables 2\n"
            "table \"A\" number 1 records 1\n"
            "table \"B\" number 3 records 1\n");
  // Ties the printed size to the real length of the file on disk.
  EXPECT_EQ(fileBytes(path("TWO.VDB")).size(), 768u);
}

TEST_F(VstoreOutput, InfoAsJsonHoldsTheSameItems) {
  writeTwoTables();
  writeMixed();
  { std::ofstream(path("EMPTY.VDB")); }
  // Copied after writeMixed has closed the table, so the damage below stays in the copy and
  // MIXED.VDB can still serve the checks on sound output.
  std::filesystem::copy_file(path("MIXED.VDB"), path("BROKEN.VDB"));
  {
    FileDamage damage(path("BROKEN.VDB"));
    damage.setCount(damage.tableNumber("UNNAMED"), store::RecordKind::kData, {7, 0});
  }
  // Whole documents are compared, so the order of the items counts too. The new file leaves out
  // the header items, such as the root page and the log, and goes from newFile straight to
  // damaged.
  const std::pair<const char*, std::string> cases[] = {
      {"TWO.VDB",
       "{\"file\":\"TWO.VDB\",\"size\":768,\"newFile\":false,\"lastRecordNumber\":4,"
       "\"changeCount\":5,\"rootPage\":0,\"dataEnd\":768,"
       "\"log\":{\"pending\":false,\"start\":768,\"end\":768},"
       "\"sizeClasses\":[{\"class\":1,\"slotBytes\":256,\"firstPage\":0,\"endPage\":1,"
       "\"slots\":1}],\"damaged\":false,\"pages\":1,\"treeDepth\":1,\"treeRecords\":8,"
       "\"tables\":[{\"name\":\"A\",\"number\":1,\"records\":1,\"keys\":[]},"
       "{\"name\":\"B\",\"number\":3,\"records\":1,\"keys\":[]}]}\n"},
      {"EMPTY.VDB",
       "{\"file\":\"EMPTY.VDB\",\"size\":0,\"newFile\":true,\"damaged\":false,\"pages\":0,"
       "\"treeDepth\":0,\"treeRecords\":0,\"tables\":[]}\n"},
  };
  for (const auto& [file, expected] : cases) {
    const CommandRun run = runVstore({"info", "--json", file});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, expected);
  }
  const CommandRun mixed = runVstore({"info", "--json", "MIXED.VDB"});
  EXPECT_EQ(mixed.code, 0);
  EXPECT_TRUE(JsonValidity::valid(mixed.out)) << mixed.out;
  // The entries agree with the text dump: key 3 has one, because the record with the empty TAG is
  // not in it.
  EXPECT_NE(mixed.out.find("\"keys\":[{\"key\":1,\"entries\":2},{\"key\":2,\"entries\":2},"
                           "{\"key\":3,\"entries\":1}]"),
            std::string::npos)
      << mixed.out;
  // A count that is not the records' number is damage only the table rules
  // see: info still lists it.
  const CommandRun broken = runVstore({"info", "--json", "BROKEN.VDB"});
  EXPECT_TRUE(JsonValidity::valid(broken.out)) << broken.out;
  // The 7 is the stored count as changed above, although the file holds two records: info reports
  // what is written and does not recount.
  EXPECT_NE(broken.out.find("\"records\":7"), std::string::npos) << broken.out;

  // A page that does not decode: the header, and how much is wrong.
  std::vector<std::uint8_t> torn = fileBytes(path("MIXED.VDB"));
  // Overwrites the eight bytes 516 to 523, just inside the page that begins at 512. The bytes
  // before 512 stay as they were, so the header can still be read.
  std::fill(torn.begin() + 512 + 4, torn.begin() + 512 + 12, 0xEE);
  {
    std::ofstream out(path("TORN.VDB"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(torn.data()),
              static_cast<std::streamsize>(torn.size()));
  }
  // Unlike the wrong count, a page that cannot be decoded gives code 1. The findings take the
  // place of the table list, which must be absent altogether.
  const CommandRun damaged = runVstore({"info", "--json", "TORN.VDB"});
  EXPECT_EQ(damaged.code, 1);
  EXPECT_TRUE(JsonValidity::valid(damaged.out)) << damaged.out;
  EXPECT_NE(damaged.out.find(",\"damaged\":true,\"findings\":"), std::string::npos) << damaged.out;
  EXPECT_EQ(damaged.out.find("\"tables\""), std::string::npos) << damaged.out;
}

TEST_F(VstoreOutput, InfoAndDumpOfTheProgramsTables) {
  using namespace vellico::data;
  // These declarations are globals of the program, not tables made by the fixture. Their files
  // land in the test's folder because it is the current directory.
  for (store::TableDeclaration* t : {&folderTable, &bookmarkTable}) {
    store::Create(*t);
    store::Open(*t, kTableOpenMode);
    ASSERT_EQ(lastError(), 0);
  }
  folFolder() = "Work";
  store::Add(folderTable);
  // Spaces in the whole record first, so that a field not set below, such as the notes, is dumped
  // as "" and holds nothing from earlier use.
  bookmarkRecord.fill(' ');
  velTitle() = "Example";
  velFolder() = "Work";
  velAddress() = "http://example.org/";
  store::Add(bookmarkTable);
  ASSERT_EQ(lastError(), 0);
  // TearDown knows just the fixture's own tables, so these are closed and their state discarded
  // here. The files have to be closed before the dumps below, and state left behind would reach
  // later tests in the same process.
  for (store::TableDeclaration* t : {&folderTable, &bookmarkTable}) {
    store::Close(*t);
    store::discardTableState(*t);
  }

  const CommandRun folders = runVstore({"dump", "FOLDER.VDB"});
  // The flags 0x06 are optional 0x02 plus nocase 0x04. Field and key labels are printed with their
  // FOL: prefix.
  EXPECT_EQ(folders.out,
            "table \"UNNAMED\" number 1\n"
            "  definition version 1 record length 20 fields 1 large fields 0 keys 1\n"
            "  field 1 \"FOL:FOLDER\" text offset 0 size 20 declared 20 picture \"\"\n"
            "  key 1 \"FOL:KEYFOLDER\" name \"\" flags 0x06 optional nocase components "
            "+FOL:FOLDER\n"
            "  count records 1\n"
            "  count key 1 entries 1\n"
            "  record 2 FOL:FOLDER=\"Work\"\n")
      << folders.err;
  const CommandRun bookmarks = runVstore({"dump", "VELLIC.VDB"});
  EXPECT_NE(bookmarks.out.find("  record 2 VEL:TITLE=\"Example\" VEL:FOLDER=\"Work\" "
                               "VEL:ADDRESS=\"http://example.org/\" VEL:NOTES=\"\"\n"),
            std::string::npos)
      << bookmarks.out;
  const CommandRun info = runVstore({"info", "VELLIC.VDB"});
  // The text form of info puts a table's key counts on the same line as its record count.
  EXPECT_NE(info.out.find("table \"UNNAMED\" number 1 records 1 key 1 entries 1 key 2 entries 1\n"),
            std::string::npos)
      << info.out;
}

TEST_F(VstoreOutput, LargeFieldsFollowTheirRecord) {
  TestTable& t = declare("MEMOS", DescriptorBuilder().text(0, "NAME", 10).done(), 10, {}, {});
  store::LargeFieldDeclaration memo{{"MEM:NOTES", 9}, {"", 0}, nullptr, nullptr, 0x00, 600};
  store::LargeFieldDeclaration blob{
      {"MEM:DATA", 8}, {"", 0}, nullptr, nullptr, store::kLengthPrefixedLargeField, 300};
  store::LargeFieldDeclaration* fields[2] = {&memo, &blob};
  // The large fields have to be attached before createAndOpen, because the definition stored on
  // creation lists them.
  t.table.largeFields = fields;
  t.table.largeFieldCount = 2;
  createAndOpen(t);
  const std::string longText = std::string(300, 'x') + "end";  // two chunks
  // Large fields are addressed by their number in the array, counted from 1. They are written
  // before the Add below, which stores them with the new record.
  store::LargeFieldWrite(t.table, 1, 1, static_cast<std::int32_t>(longText.size()), longText);
  // The explicit length 3 keeps the zero byte, where a plain literal would end after "a".
  store::LargeFieldWrite(t.table, 2, 1, 3, std::string("a\0b", 3));
  std::memcpy(t.record.data(), "rec       ", 10);
  store::Add(t.table);
  ASSERT_EQ(lastError(), 0);
  close(t);

  const CommandRun run = runVstore({"dump", "MEMOS.VDB"});
  EXPECT_EQ(run.code, 0) << run.err;
  // The type is what separates the two fields: 0x00 is dumped as quoted text, 0x04 as bytes in
  // hex.
  EXPECT_NE(run.out.find("  large field 1 \"MEM:NOTES\" label \"\" size 600 type 0x00\n"
                         "  large field 2 \"MEM:DATA\" label \"\" size 300 type 0x04\n"),
            std::string::npos)
      << run.out;
  // The memo is 303 bytes long, so finding it unbroken up to "end" proves that its chunks were
  // joined in order. The blob's bytes 61 00 62 show that a zero byte does not cut the value short.
  EXPECT_NE(
      run.out.find("  record 2 NAME=\"rec\" MEM:NOTES=\"" + longText + "\" MEM:DATA=x\"610062\"\n"),
      std::string::npos)
      << run.out;
  const CommandRun json = runVstore({"dump", "--json", "MEMOS.VDB"});
  EXPECT_TRUE(JsonValidity::valid(json.out)) << json.out;
  EXPECT_NE(json.out.find("\"MEM:DATA\":{\"hex\":\"610062\"}"), std::string::npos) << json.out;
  // Check has to accept large fields as part of a sound file.
  EXPECT_EQ(runVstore({"check", "MEMOS.VDB"}).code, 0);
}

TEST_F(VstoreOutput, RecordsOfATableWithoutDefinitionAreShownAsBytes) {
  TestTable& t = openTable("RAW", DescriptorBuilder().text(0, "TXT", 3).done(), 3, {}, {});
  std::memcpy(t.record.data(), "a\"\xFF", 3);
  store::Add(t.table);
  ASSERT_EQ(lastError(), 0);
  close(t);
  {
    FileDamage damage(path("RAW.VDB"));
    // Takes away the first definition chunk, number 0, of table 1. Name, count and record stay in
    // the file, so the table is still found and listed.
    damage.remove(damage.firstWithPrefix(store::definitionChunkKey(1, 0)));
  }
  const CommandRun run = runVstore({"dump", "RAW.VDB"});
  // Dump still succeeds: the lost definition is noted in the output and does not change the exit
  // code.
  EXPECT_EQ(run.code, 0) << run.err;
  // Without field descriptions the record cannot be split, so its three bytes appear in hex: 61
  // for a, 22 for the quote, ff for the last.
  EXPECT_EQ(run.out,
            "table \"UNNAMED\" number 1\n"
            "  definition unreadable: no definition\n"
            "  count records 1\n"
            "  record 2 bytes x\"6122ff\"\n");
  const CommandRun json = runVstore({"dump", "--json", "RAW.VDB"});
  EXPECT_TRUE(JsonValidity::valid(json.out)) << json.out;
  // JSON keeps the definition item as null and adds the reason, so a reader can tell this from a
  // table that has a definition.
  EXPECT_NE(json.out.find("\"definition\":null,\"definitionProblem\":\"no definition\""),
            std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find("{\"record\":2,\"bytes\":{\"hex\":\"6122ff\"}}"), std::string::npos);
}

TEST_F(VstoreOutput, NamesThatAreNotPlainWordsAreQuotedSoARecordStaysOneLine) {
  // The names hold the two characters that would break a record line: a line break, and the "="
  // between name and value. OK is the plain name for comparison.
  TestTable& t = openTable(
      "NAMES",
      DescriptorBuilder().text(0, "TWO\nLINES", 2).text(2, "A=B", 2).text(4, "OK", 2).done(), 6,
      {{-1}}, {0});
  // Two bytes for each of the three fields, a letter and a space; the space is dropped in the
  // dump.
  std::memcpy(t.record.data(), "x y z ", 6);
  store::Add(t.table);
  ASSERT_EQ(lastError(), 0);
  close(t);
  const CommandRun run = runVstore({"dump", "NAMES.VDB"});
  // The key is {-1}, the first field descending, and quoting applies to names in key components as
  // well. The line break is printed as \x0a.
  EXPECT_NE(run.out.find("components -\"TWO\\x0aLINES\"\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("  record 2 \"TWO\\x0aLINES\"=\"x\" \"A=B\"=\"y\" OK=\"z\"\n"),
            std::string::npos)
      << run.out;
}

TEST_F(VstoreOutput, ANewEmptyFileHasNoTables) {
  { std::ofstream(path("EMPTY.VDB")); }
  // A file of zero bytes counts as a new file, not as a damaged one: info gives code 0 and says so
  // in place of the header items.
  const CommandRun info = runVstore({"info", "EMPTY.VDB"});
  EXPECT_EQ(info.code, 0) << info.err;
  EXPECT_EQ(info.out,
            "file EMPTY.VDB\nsize 0\nnew empty file\npages 0\ntree depth 0\n"
            "tree records 0\ntables 0\n");
  // Dump has nothing to print for it, and check calls it sound.
  EXPECT_EQ(runVstore({"dump", "EMPTY.VDB"}).out, "");
  EXPECT_EQ(runVstore({"check", "EMPTY.VDB"}).out, "EMPTY.VDB: sound\n");
}

}  // namespace
}  // namespace vellico::tools::vstore::testing
