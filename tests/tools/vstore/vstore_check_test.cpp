// vstore check: sound files pass, files damaged on purpose give exit 1 and
// name the damage, unreadable files give exit 2, and no command changes a
// byte of the file it reads.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "data/table_declarations.h"
#include "store/file/file_header.h"
#include "tests/store/integrity/fault_file_system.h"
#include "tests/tools/vstore/vstore_check_fixture.h"
#include "tests/tools/vstore/vstore_fixture.h"
#include "tools/vstore/table_check.h"

namespace vellico::tools::vstore::testing {
namespace {

using store::RecordKind::kData;

// Writes small data files through the store, damages some of them, and compares what vstore
// reports with exact lines and exit codes. The usual path is writeMixed, then a FileDamage or a
// raw byte change, then checkUnchanged, which runs the commands and returns the result of check.
// Files must be closed, and a FileDamage must have left its scope, before vstore looks at them.
// Keys are numbered from 0 in the prefixes and from 1 in the messages, so kind 0 here is "key 1"
// in a finding.
store::KeyBytes prefixOf(std::uint32_t table, std::uint8_t kind) {
  return store::kindPrefix(table, kind);
}

// Record numbers 2, 3 and 4 in table 1; Alpha, Beta and Gamma in key 1's
// order; Gamma has no TAG, so key 3 leaves it out.
class VstoreCheck : public VstoreTest {
 protected:
  // Closes the table before returning, so the file is complete when vstore or FileDamage opens it.
  // The damage cases rely on these exact values and record numbers.
  void writeMixed() {
    TestTable& t = openMixed();
    add(t, {"Alpha", 1, 0, 0, {}, "red", 0, 0, 0, 0});
    add(t, {"Beta", 2, 0, 0, {}, "red", 0, 0, 0, 0});
    add(t, {"Gamma", 3, 0, 0, {}, "", 0, 0, 0, 0});
    close(t);
  }

  // Runs every command and shows that none of them changed the file.
  CommandRun checkUnchanged(const std::string& file) {
    // Compared again after each command, so a failure names the command that wrote. The exit codes
    // of info and dump are dropped, since this also runs on damaged files where they are expected
    // to fail; callers judge the result of check.
    const std::vector<std::uint8_t> before = fileBytes(path(file));
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"info", file}, {"dump", file}, {"dump", "--json", file}}) {
      runVstore(arguments);
      EXPECT_EQ(fileBytes(path(file)), before) << arguments[0] << " changed " << file;
    }
    const CommandRun check = runVstore({"check", file});
    EXPECT_EQ(fileBytes(path(file)), before) << "check changed " << file;
    return check;
  }
};

TEST_F(VstoreCheck, FilesWrittenThroughTheStoreAreSound) {
  writeMixed();
  // Changed and deleted records, appended ones whose keys are not built yet,
  // and a second table in one file.
  TestTable& t = openMixed("MORE\\!FIRST");
  add(t, {"One", 1, 0, 0, {}, "x", 0, 0, 0, 0});
  add(t, {"Two", 2, 0, 0, {}, "y", 0, 0, 0, 0});
  // Append stores the record without building its keys, so the file is left with a record its keys
  // do not yet cover. That must count as sound.
  fillMixed(t, {"Three", 3, 0, 0, {}, "", 0, 0, 0, 0});
  store::Append(t.table);
  ASSERT_EQ(lastError(), 0);
  // Numbering starts at 2, as in writeMixed: record 2 is "One", which becomes "Uno" with new key
  // values, and record 3 is "Two", which is deleted. The check then has to find the old entries
  // gone and the new ones in place.
  store::GetByPointer(t.table, 2);
  ASSERT_EQ(lastError(), 0);
  fillMixed(t, {"Uno", 9, 0, 0, {}, "", 0, 0, 0, 0});
  store::Put(t.table);
  ASSERT_EQ(lastError(), 0);
  store::GetByPointer(t.table, 3);
  store::Delete(t.table);
  ASSERT_EQ(lastError(), 0);
  close(t);
  // The name after the exclamation mark selects a table within MORE.VDB, next to FIRST. Duplicates
  // have to be allowed because the same unchanged record is added twice below.
  TestTable& second = openTable("MORE\\!SECOND", DescriptorBuilder().text(0, "TXT", 4).done(), 4,
                                {{1}}, {store::KeyAttribute::kDuplicates});
  store::Add(second.table);
  store::Add(second.table);
  ASSERT_EQ(lastError(), 0);
  close(second);

  for (const char* file : {"MIXED.VDB", "MORE.VDB"}) {
    const CommandRun run = checkUnchanged(file);
    EXPECT_EQ(run.code, 0) << file << ":\n" << run.out << run.err;
    EXPECT_EQ(run.out, std::string(file) + ": sound\n");
    // The library call must agree with the command: no findings gives an empty description.
    EXPECT_EQ(checkDataFile(path(file)).describe(), "");
  }
}

// Appended records, a build that met a duplicate and a deferred key leave
// entries to be built, and a temporary index lives in memory: the store's
// own state, not damage.
TEST_F(VstoreCheck, KeysLeftIncompleteAreNotFindings) {
  TestTable& t = declare("LATER", DescriptorBuilder().text(0, "NAME", 6).text(6, "KIND", 2).done(),
                         8, {{1}, {2}, {}},
                         {0, store::KeyAttribute::kTemporary, store::KeyAttribute::kTemporary});
  createAndOpen(t);
  // Six bytes of NAME and two of KIND. The third row repeats "one" in the unique first key, yet
  // Append reports no error, because the keys are not looked at until the build.
  for (const char* row : {"one   aa", "two   bb", "one   cc"}) {
    std::memcpy(t.record.data(), row, 8);
    store::Append(t.table);
    ASSERT_EQ(lastError(), 0);
  }
  // Add, unlike Append, enters its record in the key at once, so the key now holds an entry for
  // the last record but none for the three before it.
  std::memcpy(t.record.data(), "three dd", 8);
  store::Add(t.table);
  ASSERT_EQ(lastError(), 0);
  close(t);
  // Checked before the build as well, while the appended rows still wait for their entries.
  EXPECT_EQ(runVstore({"check", "LATER.VDB"}).code, 0);

  store::Build(t.table);
  EXPECT_EQ(lastError(), 40);  // "one" twice in the unique key
  store::discardTableState(t.table);
  const CommandRun dump = runVstore({"dump", "LATER.VDB"});
  // The rows are records 2 to 5. The build enters 2 and 3 and stops at record 4, the second "one";
  // with the entry of record 5 from Add that makes 3 entries, and 4 is the first record left out.
  EXPECT_NE(dump.out.find("  count key 1 entries 3 first unindexed 4\n"), std::string::npos)
      << dump.out;
  const CommandRun run = checkUnchanged("LATER.VDB");
  EXPECT_EQ(run.code, 0) << run.out;
}

// A copy sent in by a user may well be read-only.
TEST_F(VstoreCheck, AReadOnlyFileIsRead) {
  writeMixed();
  std::filesystem::permissions(path("MIXED.VDB"), std::filesystem::perms::owner_read |
                                                      std::filesystem::perms::group_read |
                                                      std::filesystem::perms::others_read);
  const CommandRun run = checkUnchanged("MIXED.VDB");
  EXPECT_EQ(run.code, 0) << run.out << run.err;
  // Gamma is the last record written, so finding it shows that the dump got through the whole
  // table.
  EXPECT_NE(runVstore({"dump", "MIXED.VDB"}).out.find("NAME=\"Gamma\""), std::string::npos);
}

TEST_F(VstoreCheck, TheProgramsTablesAreSound) {
  using namespace vellico::data;
  for (store::TableDeclaration* t : {&folderTable, &bookmarkTable}) {
    store::Create(*t);
    store::Open(*t, kTableOpenMode);
    ASSERT_EQ(lastError(), 0);
  }
  // The empty name comes twice and both adds must succeed, so the check also meets records with
  // blank key fields.
  for (const char* name : {"Work", "", "", "home"}) {
    folFolder() = name;
    store::Add(folderTable);
    ASSERT_EQ(lastError(), 0);
  }
  // The record is blanked first so that nothing of the previous row stays in fields not set here.
  // Two rows have the same title and folder, which the table has to accept.
  for (const char* folder : {"Work", "Work", ""}) {
    bookmarkRecord.fill(' ');
    velTitle() = "Same title";
    velFolder() = folder;
    store::Add(bookmarkTable);
    ASSERT_EQ(lastError(), 0);
  }
  // The program's open stays while vstore looks: deny-none on both sides.
  for (const char* file : {"FOLDER.VDB", "VELLIC.VDB"}) {
    const CommandRun run = checkUnchanged(file);
    EXPECT_EQ(run.code, 0) << run.out << run.err;
  }
  // An add after the checks shows that vstore left no lock behind that would stop the program from
  // writing.
  folFolder() = "later";
  store::Add(folderTable);
  EXPECT_EQ(lastError(), 0);
  // These declarations belong to the program and outlive the test, so the test closes them and
  // drops their state itself.
  for (store::TableDeclaration* t : {&folderTable, &bookmarkTable}) {
    store::Close(*t);
    store::discardTableState(*t);
  }
  // Covers the row added after the first check, now with the table closed.
  EXPECT_EQ(runVstore({"check", "FOLDER.VDB"}).code, 0);
}

// The file does not say that a table keeps OEM text; its entries then fit
// the records only when those are read as OEM text.
TEST_F(VstoreCheck, ATableThatKeepsOemTextIsSound) {
  TestTable& t = declare("OEM", DescriptorBuilder().text(0, "NAME", 8).done(), 8, {{1}},
                         {store::KeyAttribute::kNoCase},
                         static_cast<std::uint8_t>(store::TableAttribute::kMayCreate |
                                                   store::TableAttribute::kConvertOem));
  createAndOpen(t);
  // Two of the names hold bytes above 0x7F, whose place in the key depends on the character set;
  // "Birne" is plain ASCII and fits either way.
  for (std::string name : {"\xC4"
                           "pfel",
                           "Birne", "\xC9t\xE9"}) {
    // Padded to the full field, because the copy below takes 8 bytes whatever the length of the
    // name.
    name.resize(8, ' ');
    std::memcpy(t.record.data(), name.data(), 8);
    store::Add(t.table);
    ASSERT_EQ(lastError(), 0);
  }
  close(t);
  const CommandRun run = checkUnchanged("OEM.VDB");
  EXPECT_EQ(run.code, 0) << run.out;

  {
    // The block ends the FileDamage before vstore reads the file. The damage shows that accepting
    // OEM text does not hide a real fault: one of three entries is gone, so the count of 3 no
    // longer fits.
    FileDamage damage(path("OEM.VDB"));
    damage.remove(damage.firstWithPrefix(prefixOf(damage.tableNumber("UNNAMED"), 0)));
  }
  const CommandRun damaged = runVstore({"check", "OEM.VDB"});
  EXPECT_EQ(damaged.code, 1);
  EXPECT_NE(damaged.out.find("key 1: the count is 3, the key has 2 entries"), std::string::npos)
      << damaged.out;
}

// One kind of damage and the complete list of findings it must cause. The findings stand in output
// order, since the whole output is compared as one string.
struct DamageCase {
  const char* what;
  std::function<void(FileDamage&)> damage;
  std::vector<std::string> findings;  // each a whole line of the output
};

TEST_F(VstoreCheck, DamageDoneOnPurposeIsFound) {
  const std::vector<DamageCase> cases = {
      {"a key entry removed",
       [](FileDamage& f) { f.remove(f.firstWithPrefix(prefixOf(1, 0))); },
       {"table \"UNNAMED\": key 1: record 2 has no entry",
        "table \"UNNAMED\": key 1: the count is 3, the key has 2 entries"}},
      {"the record count changed",
       [](FileDamage& f) {
         // Changes the stored count alone; the three records stay, so the finding gives both
         // numbers.
         f.setCount(1, kData, {5, 0});
       },
       {"table \"UNNAMED\": the record count is 5, the table has 3 records"}},
      {"a key's count changed",
       [](FileDamage& f) {
         // Kind 1 is the second key, hence "key 2" in the finding.
         f.setCount(1, 1, {1, 0});
       },
       {"table \"UNNAMED\": key 2: the count is 1, the key has 3 entries"}},
      {"a data record removed",
       [](FileDamage& f) { f.remove(f.firstWithPrefix(store::dataRecordKey(1, 3))); },
       {"table \"UNNAMED\": the record count is 3, the table has 2 records",
        "table \"UNNAMED\": key 1: an entry points at record 3, which does not exist",
        "table \"UNNAMED\": key 2: an entry points at record 3, which does not exist",
        "table \"UNNAMED\": key 3: an entry points at record 3, which does not exist"}},
      {"a record changed under its entries",
       [](FileDamage& f) {
         store::RecordNode* r = f.firstWithPrefix(store::dataRecordKey(1, 2));
         ASSERT_NE(r, nullptr);
         // The bytes are copied before the node is removed, because r must not be used after that.
         std::vector<std::uint8_t> data(r->data().begin(), r->data().end());
         // "Alpha" becomes "Zlpha" while its entries stay as they were. Key 1 then fails twice:
         // the old entry no longer fits record 2, and the new value has no entry. Keys 2 and 3 do
         // not cover this byte and stay silent.
         data[0] = 'Z';
         f.remove(r);
         f.insert(store::dataRecordKey(1, 2), data);
       },
       {"table \"UNNAMED\": key 1: the entry of record 2 does not match the record",
        "table \"UNNAMED\": key 1: record 2 has no entry"}},
      {"an entry for a record that does not exist",
       [](FileDamage& f) {
         store::RecordNode* e = f.firstWithPrefix(prefixOf(1, 1));
         ASSERT_NE(e, nullptr);
         std::vector<std::uint8_t> key(e->key().begin(), e->key().end());
         // An entry ends in its record number, four bytes with the lowest last, so this byte
         // points the copy at record 3.
         key.back() = 3;  // record 3 of another value: not its entry
         // The fifth byte from the end is the last byte of the value, just before the record
         // number. Flipping a bit there gives a value that record 3 does not have. The original
         // entry stays, so the key has 4 entries against a count of 3.
         key[key.size() - 5] ^= 0x01;
         f.insert(key, {});
       },
       {"table \"UNNAMED\": key 2: the entry of record 3 does not match the record",
        "table \"UNNAMED\": key 2: the count is 3, the key has 4 entries"}},
      {"the name record removed",
       [](FileDamage& f) { f.remove(f.firstWithPrefix(store::nameRecordKey("UNNAMED"))); },
       {"16 records of table number 1, which has no name record"}},
      {"the definition removed",
       [](FileDamage& f) { f.remove(f.firstWithPrefix(store::definitionChunkKey(1, 0))); },
       {"table \"UNNAMED\": no definition"}},
      {"records of kinds the table does not use",
       [](FileDamage& f) {
         // The first four bytes are the table number, 1, and the fifth is the kind. 0xF0 is 240
         // and is taken for a key, reported as 241 because messages count from 1; 0xF8 is no known
         // kind, so its key is printed in hex.
         f.insert({0, 0, 0, 1, 0xF0, 'x'}, {});
         f.insert({0, 0, 0, 1, 0xF8}, {1});
       },
       {"table \"UNNAMED\": record of unknown kind, key x\"00000001f8\"",
        "table \"UNNAMED\": 1 entries of key 241, which the table does not have"}},
      {"a record number the file never issued",
       [](FileDamage& f) {
         store::RecordNode* r = f.firstWithPrefix(store::dataRecordKey(1, 4));
         ASSERT_NE(r, nullptr);
         std::vector<std::uint8_t> data(r->data().begin(), r->data().end());
         // A copy of Gamma under number 9, with no entries and no change to the count. Key 1 is
         // unique, so 4 and 9 clash there, and key 2 misses an entry; key 3 says nothing because
         // Gamma has no TAG.
         f.insert(store::dataRecordKey(1, 9), data);
       },
       {"table \"UNNAMED\": record 9 is beyond the file's last record number 4",
        "table \"UNNAMED\": the record count is 3, the table has 4 records",
        "table \"UNNAMED\": key 1: records 4 and 9 share one value of this unique key",
        "table \"UNNAMED\": key 2: record 9 has no entry"}},
      {"a key's count record removed",
       [](FileDamage& f) { f.remove(f.firstWithPrefix(store::countRecordKey(1, 2))); },
       {"table \"UNNAMED\": key 3: no count record"}},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a new file, so damage from the case before cannot add findings.
    std::filesystem::remove(path("MIXED.VDB"));
    writeMixed();
    // Sound before the damage, so whatever is found afterwards comes from the damage.
    ASSERT_EQ(runVstore({"check", "MIXED.VDB"}).code, 0);
    {
      FileDamage damage(path("MIXED.VDB"));
      c.damage(damage);
    }
    const CommandRun run = checkUnchanged("MIXED.VDB");
    EXPECT_EQ(run.code, 1);
    // The full output is built and compared, so an extra finding fails the test as surely as a
    // missing one. The closing line counts them: "1 finding", but "2 findings".
    std::string expected;
    for (const std::string& finding : c.findings) expected += "MIXED.VDB: " + finding + "\n";
    expected += "MIXED.VDB: " + std::to_string(c.findings.size()) +
                (c.findings.size() == 1 ? " finding\n" : " findings\n");
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(checkDataFile(path("MIXED.VDB")).exitCode, 1);
  }
}

TEST_F(VstoreCheck, AFlippedPageByteIsFoundAndInfoAndDumpRefuse) {
  // Three places near the start of the root page, each tried on a new file.
  for (const std::size_t at : {std::size_t{0}, std::size_t{10}, std::size_t{12}}) {
    SCOPED_TRACE(at);
    std::filesystem::remove(path("MIXED.VDB"));
    writeMixed();
    std::vector<std::uint8_t> bytes = fileBytes(path("MIXED.VDB"));
    // The root page moves as the file is written, so its place is taken from the header rather
    // than assumed.
    const store::FileHeader header = store::FileHeader::decode(bytes.data());
    const std::size_t offset = static_cast<std::size_t>(store::pageOffset(header.rootPage)) + at;
    ASSERT_LT(offset, bytes.size());
    // XOR with a mask other than zero changes the byte whatever it held.
    bytes[offset] ^= 0x5A;
    {
      std::ofstream out(path("MIXED.VDB"), std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
    }
    const CommandRun run = checkUnchanged("MIXED.VDB");
    EXPECT_EQ(run.code, 1) << run.out << run.err;
    // With a damaged tree the records cannot be relied on, so the check reports the tree and
    // leaves the tables out.
    EXPECT_NE(run.out.find("MIXED.VDB: the tables were not checked: the tree is damaged\n"),
              std::string::npos)
        << run.out;
    for (const char* command : {"info", "dump"}) {
      const CommandRun refused = runVstore({command, "MIXED.VDB"});
      EXPECT_EQ(refused.code, 1) << command;
      EXPECT_NE(refused.err.find("the file is damaged"), std::string::npos) << refused.err;
    }
  }
}

// The store refuses a header whose blocks end past the file (36), but it is
// a damaged data file, not a foreign one: the tool shows its header and
// what is wrong.
TEST_F(VstoreCheck, AHeaderTheStoreRefusesIsShownAsDamage) {
  store::FileHeader header = store::FileHeader::newFile();
  header.changeCount = 1;
  header.logStart = header.logEnd = 512;
  // Puts the end of the last block far outside the file. Blocks count in units of 256 bytes after
  // the first 512, so 3866625 * 256 + 512 = 989856512, the data end expected below, while the file
  // has 557 bytes.
  header.blockStart[store::kSizeClasses] = 3866625 - store::kSizeClasses;
  header.blockEnd[store::kSizeClasses] = 3866625;
  std::vector<std::uint8_t> bytes(557, 0xB0);
  header.encode(bytes.data());
  {
    std::ofstream out(path("FAR.VDB"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  const CommandRun check = checkUnchanged("FAR.VDB");
  EXPECT_EQ(check.code, 1) << check.err;
  EXPECT_NE(check.out.find("FAR.VDB: data end 989856512 lies beyond the end of the file"),
            std::string::npos)
      << check.out;
  const CommandRun info = runVstore({"info", "FAR.VDB"});
  // info prints the header and still exits with 1: the values go to standard output, the complaint
  // to standard error.
  EXPECT_EQ(info.code, 1);
  EXPECT_NE(info.out.find("data end 989856512\n"), std::string::npos) << info.out;
  EXPECT_NE(info.err.find("the file is damaged"), std::string::npos) << info.err;
  EXPECT_EQ(fileBytes(path("FAR.VDB")), bytes);
}

TEST_F(VstoreCheck, FilesThatCannotBeReadGiveExitTwo) {
  {
    // 16 bytes here and 2000 in the next file: a text is refused with the same words whether it is
    // shorter or longer than the 512 bytes in front of the blocks.
    std::ofstream(path("SHORT.TXT")) << "not a data file\n";
    std::ofstream(path("LONG.TXT")) << std::string(2000, 'x');
  }
  // A folder with the name of a data file, so the extension alone must not decide.
  std::filesystem::create_directory(path("FOLDER.VDB"));
  const std::pair<const char*, const char*> cases[] = {
      {"MISSING.VDB", "no such file"},      {"SHORT.TXT", "not a data file"},
      {"LONG.TXT", "not a data file"},      {"FOLDER.VDB", "is a directory"},
      {"NODIR/X.VDB", "no such directory"},
  };
  for (const auto& [file, why] : cases) {
    for (const char* command : {"info", "dump", "check"}) {
      SCOPED_TRACE(std::string(command) + " " + file);
      const CommandRun run = runVstore({command, file});
      EXPECT_EQ(run.code, 2);
      EXPECT_EQ(run.out, "");
      // The name is repeated as it was given, and standard output stays empty, so a script reading
      // it gets no partial result.
      EXPECT_EQ(run.err, std::string("vstore: ") + file + ": " + why + "\n");
    }
    EXPECT_EQ(checkDataFile(path(file)).exitCode, 2);
  }
  // Looking for a file that is missing must not create it.
  EXPECT_FALSE(std::filesystem::exists(path("MISSING.VDB")));
  EXPECT_EQ(fileBytes(path("LONG.TXT")), std::vector<std::uint8_t>(2000, 'x'));
}

TEST_F(VstoreCheck, TheTearDownHelperPassesSoundFilesAndFailsDamagedOnes) {
  writeMixed();
  { std::ofstream(path("notes.txt")) << "not a data file, not looked at\n"; }
  expectSoundDataFiles(folder_);
  {
    FileDamage damage(path("MIXED.VDB"));
    damage.setCount(1, kData, {9, 0});
  }
  // The macro catches the expected failure, so this test passes when the helper fails once with
  // this text.
  EXPECT_NONFATAL_FAILURE(expectSoundDataFiles(folder_), "the record count is 9");
}

// A writer that died after its log reached the disk: the tool reads the
// committed state through the log and leaves the log for the next writer.
TEST_F(VstoreCheck, APendingLogIsReadThroughNeverRedone) {
  // Declared before the scope that installs it, so it is destroyed after that scope has ended. The
  // data file lives in this layer, which is why its bytes are read with disk.content below.
  vellico::testing::FaultFileSystem disk;
  vellico::testing::ScopedFileSystem installed(disk);
  TestTable& t = openMixed();
  add(t, {"Alpha", 1, 0, 0, {}, "red", 0, 0, 0, 0});
  // Crash after the log and its header are flushed (the first two flushes
  // of a commit), before the pages go home.
  disk.arm({vellico::testing::FaultKind::kCrash, vellico::testing::FaultTarget::kFlushes, 3});
  fillMixed(t, {"Beta", 2, 0, 0, {}, "red", 0, 0, 0, 0});
  store::Add(t.table);
  ASSERT_TRUE(disk.crashed());
  disk.disarm();
  // Keeps the writes that were still pending at the crash. The header goes on naming a pending
  // log, which the assertion below confirms before vstore is tried.
  disk.restart([](std::size_t, const vellico::testing::PendingWrite&) {
    return vellico::testing::WriteFate::kApplied;
  });
  const std::string file = path("MIXED.VDB");
  const vellico::testing::Bytes before = disk.content(file);
  ASSERT_TRUE(store::FileHeader::decode(before.data()).logPending());

  // By default a pending log is no finding, so the command exits with 0.
  const CommandRun check = runVstore({"check", file});
  EXPECT_EQ(check.code, 0) << check.out << check.err;
  const CommandRun dump = runVstore({"dump", file});
  // Alpha was committed before the crash and Beta is in the log, so a count of 2 shows that the
  // log was read.
  EXPECT_NE(dump.out.find("  count records 2\n"), std::string::npos) << dump.out;
  EXPECT_NE(dump.out.find("NAME=\"Beta\""), std::string::npos) << dump.out;
  const CommandRun info = runVstore({"info", file});
  EXPECT_NE(info.out.find("log pending "), std::string::npos) << info.out;
  CheckOptions strict;
  // The same file fails once a pending log counts as a finding, the setting expectSoundDataFiles
  // uses by default.
  strict.pendingLogIsFinding = true;
  EXPECT_EQ(checkDataFile(file, strict).exitCode, 1);
  // Compared after all four reads, the strict one included: the log is still there for the next
  // writer.
  EXPECT_EQ(disk.content(file), before);
  // The dead writer's table goes before the layer it was opened on.
  store::Close(t.table);
  store::discardTableState(t.table);
}

}  // namespace
}  // namespace vellico::tools::vstore::testing
