// Building keys: Build, BuildKey, Pack, BuildIndex, BuildIndexFiltered.
#include "store/table/key_rebuild.h"

#include <gtest/gtest.h>

#include "tests/store/entry/descriptor_builder.h"
#include "tests/store/key/key_fixture.h"

namespace vellico::store::testing {
namespace {

// Checks built keys against those that Add maintains. Rows go in through append, which leaves the
// keys behind, then Build, BuildKey or Pack catches up, and the outcome is read through entriesOf,
// namesThrough, KeyRecords and the firstUnindexed mark, which is 0 for a complete key. keyed()
// supplies an open table with three keys, by default in mode 0x12, because keys kept in the file
// cannot be built while the table is shared. TemporaryIndex adds a table whose second key takes
// its components from the text given to BuildIndex, and that one can be built in shared mode.
class KeyRebuild : public KeyTest {
 protected:
  // Key 0: NAME unique, case-insensitive, optional. Key 1: CODE descending
  // with duplicates. Key 2: NOTE, NAME with duplicates.
  TestTable& keyed(const std::string& name, std::int32_t mode = 0x12) {
    // Components are field numbers counted from 1, and a minus sign means descending, so {-2} is
    // CODE from high to low. The attributes follow in the order of the keys.
    TestTable& t = plainTable(name, {{1}, {-2}, {3, 1}},
                              {KeyAttribute::kNoCase | KeyAttribute::kOptional,
                               KeyAttribute::kDuplicates, KeyAttribute::kDuplicates});
    Create(t.table);
    Open(t.table, mode);
    EXPECT_EQ(lastError(), 0);
    return t;
  }
  struct Row {
    const char* name;
    std::int32_t code;
    const char* note;
  };
  // The two blank names get no entry in the optional key 0, which ends up with 4 entries for 6
  // rows. Code 4 occurs three times to give key 1 duplicates.
  const std::vector<Row> rows_ = {{"Delta", 4, "n"},   {"", 9, "m"},      {"alpha", 4, "n"},
                                  {"Charlie", -2, ""}, {"bravo", 0, "z"}, {"", 4, ""}};
};

TEST_F(KeyRebuild, AppendThenBuildGivesTheEntriesAddGives) {
  TestTable& added = keyed("ADDED");
  TestTable& appended = keyed("APPENDED");
  for (const Row& r : rows_) {
    ASSERT_EQ(add(added, r.name, r.code, r.note), 0);
    ASSERT_EQ(append(appended, r.name, r.code, r.note), 0);
  }
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_TRUE(entriesOf(appended, k).empty()) << "key " << k;
    EXPECT_NE(countOf(appended, k).firstUnindexed, 0u) << "key " << k;
  }
  // No row holds these values, so a build that left a record it had read in the buffer would be
  // noticed.
  fillPlain(appended, "buffer", 77);
  Build(appended.table);
  ASSERT_EQ(lastError(), 0);
  EXPECT_EQ(plainName(appended), "buffer") << "the program's buffer is given back";
  EXPECT_EQ(plainCode(appended), 77);
  for (std::size_t k = 0; k < 3; ++k) {
    // Each table is the only one of its file, so table and record numbers
    // agree and the entries must be byte-equal.
    EXPECT_EQ(entriesOf(appended, k), entriesOf(added, k)) << "key " << k;
    EXPECT_EQ(KeyRecords(key(appended, k)), KeyRecords(key(added, k))) << "key " << k;
    EXPECT_EQ(countOf(appended, k).firstUnindexed, 0u) << "key " << k;
  }
  // Codes run 9, 4, 4, 4, 0, -2. The three rows with code 4 keep their record order: "Delta",
  // "alpha", then the blank name.
  EXPECT_EQ(namesThrough(appended, 1),
            (std::vector<std::string>{"", "Delta", "alpha", "", "bravo", "Charlie"}));
  // A complete key is not touched again.
  const Entries before = entriesOf(appended, 0);
  Build(appended.table);
  EXPECT_EQ(lastError(), 0);
  EXPECT_EQ(entriesOf(appended, 0), before);
}

TEST_F(KeyRebuild, OemTablesBuildTheEntriesAddWrites) {
  // Images of a table that stores OEM text are made from the OEM form.
  auto oemTable = [&](const std::string& name) -> TestTable& {
    TestTable& t = plainTable(name, {{1}, {3}}, {KeyAttribute::kNoCase, KeyAttribute::kDuplicates});
    // Set before Create and Open, so that every record of the table is stored under this
    // attribute.
    t.table.attributes |= TableAttribute::kConvertOem;
    Create(t.table);
    Open(t.table, 0x12);
    EXPECT_EQ(lastError(), 0);
    return t;
  };
  TestTable& added = oemTable("OEMADD");
  TestTable& appended = oemTable("OEMAPP");
  const std::vector<std::string> names = {"\xC9t\xE9", "caf\xE9", "Zu", "\xE0 la"};
  for (const std::string& name : names) {
    ASSERT_EQ(add(added, name, 1, "\xFC"), 0);
    ASSERT_EQ(append(appended, name, 1, "\xFC"), 0);
  }
  Build(appended.table);
  ASSERT_EQ(lastError(), 0);
  for (std::size_t k = 0; k < 2; ++k) {
    EXPECT_EQ(entriesOf(appended, k), entriesOf(added, k)) << "key " << k;
  }
  // Folded and converted: the first name's image starts with OEM e-acute
  // (0x82), and NOTE's u-umlaut is OEM 0x81.
  const Entries byName = entriesOf(added, 0);
  bool found = false;
  // Component bytes start at offset 5 of an entry. The first name begins with an upper-case
  // e-acute, so finding the lower-case OEM form shows that folding and conversion both happened.
  for (const auto& [entryKey, data] : byName) found = found || entryKey[5] == 0x82;
  EXPECT_TRUE(found);
  // All the records carry the same NOTE, so any entry would do.
  EXPECT_EQ(entriesOf(added, 1).front().first[5], 0x81);
}

TEST_F(KeyRebuild, AUniqueKeyOverADuplicateKeepsTheLowerRecordAndStaysIncomplete) {
  TestTable& t = keyed("DUPS");
  ASSERT_EQ(append(t, "same", 1), 0);
  ASSERT_EQ(append(t, "other", 2), 0);
  ASSERT_EQ(append(t, "SAME", 3), 0);
  // Key 0 ignores case, so the first, third and fourth records compete for one entry.
  ASSERT_EQ(append(t, "Same", 4), 0);
  // Record numbers of the appended records, in order.
  std::vector<std::uint32_t> numbers;
  // Reads in file order, because the appended records are not in any key yet.
  SetFile(t.table);
  for (Next(t.table); lastError() == 0; Next(t.table)) {
    numbers.push_back(static_cast<std::uint32_t>(Pointer(t.table)));
  }
  ASSERT_EQ(numbers.size(), 4u);

  Build(t.table);
  // Error 40 reports the duplicate, but the entries that fit stay in the key.
  EXPECT_EQ(lastError(), 40);
  EXPECT_EQ(KeyRecords(key(t, 0)), 2);
  EXPECT_EQ(namesThrough(t, 0), (std::vector<std::string>{"other", "same"}));
  // The mark names the first refused record, the third one, and not the last.
  EXPECT_EQ(countOf(t, 0).firstUnindexed, numbers[2]);
  // The other keys were built all the same.
  EXPECT_EQ(KeyRecords(key(t, 1)), 4);
  EXPECT_EQ(KeyRecords(key(t, 2)), 4);

  // A later Build tries again from there and meets the same duplicates.
  Build(t.table);
  EXPECT_EQ(lastError(), 40);
  EXPECT_EQ(KeyRecords(key(t, 0)), 2);

  // Once the duplicates are gone the key completes.
  for (std::uint32_t n : {numbers[2], numbers[3]}) {
    // Fetched by record number, since key 0 has no entry for these two records. Their deletion
    // must leave the entry of the first "same" alone while keys 1 and 2 lose two entries each.
    GetByPointer(t.table, static_cast<std::int32_t>(n));
    ASSERT_EQ(lastError(), 0);
    Delete(t.table);
    ASSERT_EQ(lastError(), 0);
  }
  Build(t.table);
  EXPECT_EQ(lastError(), 0);
  EXPECT_EQ(countOf(t, 0).firstUnindexed, 0u);
  EXPECT_EQ(KeyRecords(key(t, 0)), 2);
  EXPECT_EQ(KeyRecords(key(t, 2)), 2);
}

TEST_F(KeyRebuild, BuildNeedsWriteAndExclusiveAccessOrAClosedTable) {
  struct Case {
    const char* what;
    std::int32_t mode;
    std::int32_t error;
  };
  // The order matters: the two refused modes come while "x" is still missing from the key. Mode
  // 0x22 then builds it, so 0x12 meets a key that is already complete.
  const std::vector<Case> cases = {
      {"shared, read and write", 0x42, 63},
      {"read only, deny write", 0x20, 5},
      {"read and write, deny write", 0x22, 0},
      {"read and write, deny all", 0x12, 0},
  };
  TestTable& t = keyed("RULES");
  ASSERT_EQ(append(t, "x", 1), 0);
  Close(t.table);
  for (const Case& c : cases) {
    Open(t.table, c.mode);
    ASSERT_EQ(lastError(), 0) << c.what;
    BuildKey(key(t, 0));
    EXPECT_EQ(lastError(), c.error) << c.what;
    Close(t.table);
  }
  // Closed: the build opens the table itself and leaves it closed.
  TestTable& closed = keyed("CLOSED");
  ASSERT_EQ(append(closed, "y", 2), 0);
  ASSERT_EQ(append(closed, "z", 3), 0);
  Close(closed.table);
  Build(closed.table);
  EXPECT_EQ(lastError(), 0);
  // A missing state and a state without the open flag both count as closed.
  EXPECT_FALSE(tableStateOf(closed.table) != nullptr &&
               tableStateOf(closed.table)->has(StateFlag::kIsOpen));
  Open(closed.table, 0x42);
  ASSERT_EQ(lastError(), 0);
  EXPECT_EQ(KeyRecords(key(closed, 0)), 2);
  EXPECT_EQ(namesThrough(closed, 0), (std::vector<std::string>{"y", "z"}));
}

TEST_F(KeyRebuild, LargeBuildsGoInBatchesWithCheckpoints) {
  // A 2000-byte key: a batch takes 1000000 / 2038 = 490 records, and each
  // batch changes far more than 40 pages.
  DescriptorBuilder b;
  b.text(0, "BIG", 2000).plain(2000, "NUM", FieldType::kSigned32);
  // Key 0 is the long text, descending with duplicates; key 1 is NUM and unique. The record length
  // is 2000 bytes of text plus 4 for the number.
  TestTable& t = declare("BIG", b.done(), 2004, {{-1}, {2}}, {KeyAttribute::kDuplicates, 0});
  Create(t.table);
  Open(t.table, 0x12);
  ASSERT_EQ(lastError(), 0);
  // For the text key this makes three batches: 490, 490 and 120 records.
  constexpr int kRecords = 1100;
  Stream(t.table);
  for (int i = 0; i < kRecords; ++i) {
    // As 97 and 26 share no factor, number and fill letter repeat together only after 2522
    // records. The 1100 texts therefore all differ, and they do not arrive in sorted order.
    std::string text = "record " + std::to_string(i % 97);
    text.resize(2000, static_cast<char>('a' + i % 26));
    std::copy(text.begin(), text.end(), t.record.begin());
    std::memcpy(t.record.data() + 2000, &i, 4);
    Append(t.table);
    ASSERT_EQ(lastError(), 0);
  }
  // Flushing before changeCount is read keeps the commits of the appends out of the build's count.
  Flush(t.table);
  const std::int32_t commitsBefore = tableStateOf(t.table)->file->header().changeCount;
  Build(t.table);
  ASSERT_EQ(lastError(), 0);
  const std::int32_t commits = tableStateOf(t.table)->file->header().changeCount - commitsBefore;
  EXPECT_GT(commits, 4) << "checkpoints commit along the way";
  EXPECT_EQ(KeyRecords(key(t, 0)), kRecords);
  EXPECT_EQ(KeyRecords(key(t, 1)), kRecords);

  // The descending key reads in descending text order throughout.
  SetKey(key(t, 0));
  std::string previous;
  int read = 0;
  for (Next(t.table); lastError() == 0; Next(t.table), ++read) {
    const std::string text(t.record.begin(), t.record.begin() + 2000);
    if (read > 0) {
      EXPECT_GE(previous, text) << "record " << read;
    }
    previous = text;
  }
  // The loop above also ends on a read error, so the count proves that it got through the whole
  // key.
  EXPECT_EQ(read, kRecords);
}

TEST_F(KeyRebuild, PackBuildsTheKeysAndEndsTheSequence) {
  TestTable& t = keyed("PACK");
  for (const Row& r : rows_) ASSERT_EQ(append(t, r.name, r.code, r.note), 0);
  // Gives Pack a running sequence and a current record to end; without them the two checks for
  // error 33 would prove nothing.
  SetFile(t.table);
  Next(t.table);
  ASSERT_EQ(lastError(), 0);
  Pack(t.table);
  ASSERT_EQ(lastError(), 0);
  EXPECT_EQ(KeyRecords(key(t, 0)), 4);
  EXPECT_EQ(KeyRecords(key(t, 2)), 6);
  Put(t.table);
  EXPECT_EQ(lastError(), 33) << "no current record after Pack";
  Next(t.table);
  EXPECT_EQ(lastError(), 33) << "no sequence after Pack";
}

// A small table with one key in the file and one temporary index, opened and filled by SetUp so
// that each test starts from the same four records.
class TemporaryIndex : public KeyRebuild {
 protected:
  void SetUp() override {
    KeyRebuild::SetUp();
    // Key 0: NAME unique; key 1: a temporary index declared without components.
    t_ = &plainTable("TEMP", {{1}, {}}, {0, KeyAttribute::kTemporary | KeyAttribute::kDuplicates});
    Create(t_->table);
    Open(t_->table, 0x42);  // shared: a temporary index needs no exclusive access
    // Adding order b, a, d, c differs from both name order and code order, so a wrong order shows.
    // Records "a" and "c" share code 3 to test ties.
    for (auto [name, code] : {std::pair{"b", 2}, {"a", 3}, {"d", 1}, {"c", 3}}) {
      ASSERT_EQ(add(*t_, name, code), 0);
    }
  }
  TestTable* t_ = nullptr;
};

TEST_F(TemporaryIndex, BuildIndexOrdersByTheComponentText) {
  struct Case {
    const char* components;
    std::vector<std::string> names;
  };
  // Blanks, a plus sign and letter case in the text make no difference. For " -code , +NAME" code
  // 3 comes first with "a" before "c", then "b" with 2 and "d" with 1; "-Code,-Name" swaps only
  // the tied pair.
  const std::vector<Case> cases = {
      {"CODE", {"d", "b", "a", "c"}},
      {" -code , +NAME", {"a", "c", "b", "d"}},
      {"-Code,-Name", {"c", "a", "b", "d"}},
      {"name", {"a", "b", "c", "d"}},
  };
  for (const Case& c : cases) {
    // The index is not cleared between cases: each build must replace the previous entries, or the
    // count would exceed 4.
    BuildIndex(key(*t_, 1), c.components);
    ASSERT_EQ(lastError(), 0) << c.components;
    EXPECT_EQ(KeyRecords(key(*t_, 1)), 4) << c.components;
    EXPECT_EQ(namesThrough(*t_, 1), c.names) << c.components;
  }
  EXPECT_EQ(Records(t_->table), 4);

  // The index lives in memory: a table open for reading only can have one,
  // and the data file is not written.
  Close(t_->table);
  // Both sizes are taken with the table closed, so no open table can still change the file in
  // between.
  const std::uintmax_t size = std::filesystem::file_size(path("TEMP.VDB"));
  Open(t_->table, 0x40);
  ASSERT_EQ(lastError(), 0);
  BuildIndex(key(*t_, 1), "-NAME");
  ASSERT_EQ(lastError(), 0);
  EXPECT_EQ(namesThrough(*t_, 1), (std::vector<std::string>{"d", "c", "b", "a"}));
  Close(t_->table);
  EXPECT_EQ(std::filesystem::file_size(path("TEMP.VDB")), size);
}

TEST_F(TemporaryIndex, BuildIndexFilteredTakesOnlyTheRecordsTheFilterAccepts) {
  struct Case {
    const char* filter;
    std::vector<std::string> names;
  };
  // The index orders by CODE whatever the filter says. In the third case "a" passes by name and
  // "d" by code, and "d" comes first because its code is 1.
  const std::vector<Case> cases = {
      {"CODE >= 2", {"b", "a", "c"}},
      {"CODE = 3 AND NOT NAME = 'c'", {"a"}},
      {"name < 'b' or code = 1", {"d", "a"}},
      {"", {"d", "b", "a", "c"}},  // no filter: every record
  };
  for (const Case& c : cases) {
    BuildIndexFiltered(key(*t_, 1), "CODE", c.filter);
    ASSERT_EQ(lastError(), 0) << c.filter;
    EXPECT_EQ(namesThrough(*t_, 1), c.names) << c.filter;
    EXPECT_EQ(KeyRecords(key(*t_, 1)), static_cast<std::int32_t>(c.names.size())) << c.filter;
  }
}

TEST_F(TemporaryIndex, BadComponentOrFilterTextsLeaveTheIndexAsItWas) {
  BuildIndex(key(*t_, 1), "-NAME");
  ASSERT_EQ(lastError(), 0);
  // This order differs from the one by CODE, so an index replaced in spite of the error would be
  // noticed.
  const std::vector<std::string> before = {"d", "c", "b", "a"};
  struct Case {
    const char* components;
    const char* filter;
    std::int32_t error;
  };
  // The first four cases have a bad component list and no filter; the last three pair a valid
  // component with a bad filter, so error 76 must come from the filter there.
  const std::vector<Case> cases = {
      {"NOSUCH", "", 76},
      {"CODE,NOSUCH", "", 76},
      {"CODE,", "", 76},
      {"", "", 76},
      {"CODE", "CODE >", 76},
      {"CODE", "NOSUCH = 1", 76},
      {"CODE", "CODE = 'open", 76},
  };
  for (const Case& c : cases) {
    BuildIndexFiltered(key(*t_, 1), c.components, c.filter);
    EXPECT_EQ(lastError(), c.error) << c.components << " / " << c.filter;
    EXPECT_EQ(namesThrough(*t_, 1), before) << c.components << " / " << c.filter;
  }
}

TEST_F(TemporaryIndex, AKeyKeptInTheFileKeepsItsDeclaredComponents) {
  // Key 0 is an ordinary key: rebuilding it through BuildIndex is allowed
  // with its own components only, and without a filter.
  Close(t_->table);
  // With exclusive access the refusals below come from the arguments, error 76, and not from the
  // sharing mode, error 63.
  Open(t_->table, 0x12);
  ASSERT_EQ(lastError(), 0);
  const Entries before = entriesOf(*t_, 0);
  BuildIndex(key(*t_, 0), "CODE");
  EXPECT_EQ(lastError(), 76);
  BuildIndexFiltered(key(*t_, 0), "NAME", "CODE = 1");
  EXPECT_EQ(lastError(), 76);
  BuildIndex(key(*t_, 0), "name");
  EXPECT_EQ(lastError(), 0);
  EXPECT_EQ(entriesOf(*t_, 0), before);
  EXPECT_EQ(namesThrough(*t_, 0), (std::vector<std::string>{"a", "b", "c", "d"}));

  Close(t_->table);
  Open(t_->table, 0x42);
  // The components are right this time, which leaves the shared mode as the reason for the
  // refusal.
  BuildIndex(key(*t_, 0), "NAME");
  EXPECT_EQ(lastError(), 63) << "a key in the file needs exclusive access";
}

}  // namespace
}  // namespace vellico::store::testing
