// Key entries kept with each record change, through the store's entry.
#include "store/key/key_entries.h"

#include <gtest/gtest.h>

#include "tests/store/key/key_fixture.h"

namespace vellico::store::testing {
namespace {

class KeyEntries : public KeyTest {
 protected:
  // Key 0: NAME unique, case-insensitive, optional. Key 1: CODE with
  // duplicates. Key 2: NOTE, NAME with duplicates, optional.
  TestTable& threeKeys(const std::string& name = "KEYS") {
    TestTable& t =
        plainTable(name, {{1}, {2}, {3, 1}},
                   {KeyAttribute::kNoCase | KeyAttribute::kOptional, KeyAttribute::kDuplicates,
                    KeyAttribute::kDuplicates | KeyAttribute::kOptional});
    Create(t.table);
    Open(t.table, 0x42);
    EXPECT_EQ(lastError(), 0);
    return t;
  }
};

TEST_F(KeyEntries, EntriesHaveTheirLayoutForUniqueKeysAndKeysWithDuplicates) {
  TestTable& t = threeKeys();
  ASSERT_EQ(add(t, "Abc", 7), 0);
  const auto number = static_cast<std::uint32_t>(Pointer(t.table));
  const std::uint32_t table = tableStateOf(t.table)->tableNumber;
  Bytes head;
  for (int shift = 24; shift >= 0; shift -= 8)
    head.push_back(static_cast<std::uint8_t>(table >> shift));
  Bytes recordNumber;
  for (int shift = 24; shift >= 0; shift -= 8) {
    recordNumber.push_back(static_cast<std::uint8_t>(number >> shift));
  }

  // Unique: prefix, folded image; the record number is the data.
  Bytes unique = head;
  unique.push_back(0);
  for (char c : std::string("abc       ")) unique.push_back(static_cast<std::uint8_t>(c));
  EXPECT_EQ(entriesOf(t, 0), (Entries{{unique, recordNumber}}));

  // Duplicates: prefix, image (signed 7 most significant first, top bit
  // flipped), record number; no data.
  Bytes withNumber = head;
  withNumber.push_back(1);
  for (std::uint8_t b : {0x80, 0x00, 0x00, 0x07}) withNumber.push_back(b);
  withNumber.insert(withNumber.end(), recordNumber.begin(), recordNumber.end());
  EXPECT_EQ(entriesOf(t, 1), (Entries{{withNumber, {}}}));
  // The optional third key leaves nothing out: NAME is not blank.
  EXPECT_EQ(entriesOf(t, 2).size(), 1u);
}

TEST_F(KeyEntries, EqualValuesOfAKeyWithDuplicatesComeInTheOrderAdded) {
  TestTable& t = threeKeys();
  for (const char* name : {"c", "a", "b", "d"}) ASSERT_EQ(add(t, name, name[0] == 'd' ? 1 : 5), 0);
  EXPECT_EQ(namesThrough(t, 1), (std::vector<std::string>{"d", "c", "a", "b"}));
  fillPlain(t, "", 5);
  SetKeyAtValue(key(t, 1), key(t, 1));
  std::vector<std::string> names;
  for (Next(t.table); lastError() == 0; Next(t.table)) names.push_back(plainName(t));
  EXPECT_EQ(names, (std::vector<std::string>{"c", "a", "b"}));
}

TEST_F(KeyEntries, OptionalKeysLeaveOutBlankRecordsButRecordsCountsThem) {
  TestTable& t = threeKeys();
  for (int i = 0; i < 3; ++i) ASSERT_EQ(add(t, "", i), 0) << "blank names never collide";
  ASSERT_EQ(add(t, "named", 9), 0);
  EXPECT_EQ(Records(t.table), 4);
  EXPECT_EQ(KeyRecords(key(t, 0)), 1);
  EXPECT_EQ(KeyRecords(key(t, 1)), 4);
  EXPECT_EQ(KeyRecords(key(t, 2)), 1);  // NOTE and NAME both blank in three records
  EXPECT_EQ(namesThrough(t, 0), (std::vector<std::string>{"named"}));

  // Giving a blank record a name enters it; blanking it again takes it out.
  SetKey(key(t, 1));
  Next(t.table);
  ASSERT_EQ(plainCode(t), 0);
  fillPlain(t, "late", 0);
  Put(t.table);
  ASSERT_EQ(lastError(), 0);
  EXPECT_EQ(KeyRecords(key(t, 0)), 2);
  EXPECT_EQ(namesThrough(t, 0), (std::vector<std::string>{"late", "named"}));
  GetByKey(t.table, key(t, 0));
  ASSERT_EQ(lastError(), 0);
  fillPlain(t, "", 0);
  Put(t.table);
  ASSERT_EQ(lastError(), 0);
  EXPECT_EQ(KeyRecords(key(t, 0)), 1);
  EXPECT_EQ(entriesOf(t, 0).size(), 1u);
}

TEST_F(KeyEntries, ATakenUniqueValueUndoesTheKeysAlreadyDone) {
  // The unique key comes last, so the first two keys are written before it
  // refuses and must be taken back.
  TestTable& t =
      plainTable("UNDO", {{2}, {3}, {1}},
                 {KeyAttribute::kDuplicates, KeyAttribute::kDuplicates, KeyAttribute::kNoCase});
  Create(t.table);
  Open(t.table, 0x42);
  ASSERT_EQ(add(t, "Work", 1, "n1"), 0);
  ASSERT_EQ(add(t, "Home", 2, "n2"), 0);
  const Entries before[3] = {entriesOf(t, 0), entriesOf(t, 1), entriesOf(t, 2)};

  EXPECT_EQ(add(t, "WORK", 3, "n3"), 40);  // Add
  EXPECT_EQ(Records(t.table), 2);

  GetByKey(t.table, key(t, 2));  // "WORK" finds Work
  ASSERT_EQ(lastError(), 0);
  fillPlain(t, "home", 5, "n5");
  Put(t.table);  // Put onto a taken value
  EXPECT_EQ(lastError(), 40);

  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(entriesOf(t, k), before[k]) << "key " << k;
    EXPECT_EQ(KeyRecords(key(t, k)), 2) << "key " << k;
    EXPECT_EQ(countOf(t, k).firstUnindexed, 0u) << "key " << k;
  }
}

TEST_F(KeyEntries, KeyDuplicateTellsAnotherRecordsValueFromTheRecordsOwn) {
  TestTable& t = threeKeys();
  ASSERT_EQ(add(t, "one", 1), 0);
  ASSERT_EQ(add(t, "two", 1), 0);
  struct Case {
    const char* what;
    const char* name;
    std::int32_t unique;  // KeyDuplicate of the unique key
    std::int32_t table;   // Duplicate
  };
  fillPlain(t, "one", 0);
  GetByKey(t.table, key(t, 0));
  ASSERT_EQ(lastError(), 0);
  const std::vector<Case> cases = {
      {"the record just read, unchanged", "one", 0, 0},
      {"the value of another record, other case", "TWO", 1, 1},
      {"a value nobody has", "three", 0, 0},
      {"blank: left out of the optional key", "", 0, 0},
  };
  for (const Case& c : cases) {
    fillPlain(t, c.name, 1);
    EXPECT_EQ(KeyDuplicate(key(t, 0)), c.unique) << c.what;
    EXPECT_EQ(KeyDuplicate(key(t, 1)), 0) << c.what << ": a key with duplicates never is";
    EXPECT_EQ(Duplicate(t.table), c.table) << c.what;
  }
  // Without a current record even the value just read counts as taken.
  Delete(t.table);
  ASSERT_EQ(add(t, "one", 1), 0);
  SetKey(key(t, 0));
  fillPlain(t, "two", 1);
  EXPECT_EQ(KeyDuplicate(key(t, 0)), 1);
}

TEST_F(KeyEntries, DeleteRemovesEveryEntryOfTheRecordAsStored) {
  TestTable& t = threeKeys();
  ASSERT_EQ(add(t, "keep", 1, "x"), 0);
  ASSERT_EQ(add(t, "gone", 2, "y"), 0);
  fillPlain(t, "gone", 0);
  GetByKey(t.table, key(t, 0));
  ASSERT_EQ(lastError(), 0);
  fillPlain(t, "changed in the buffer", 99, "zz");  // the stored copy decides
  Delete(t.table);
  ASSERT_EQ(lastError(), 0);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(entriesOf(t, k).size(), 1u) << "key " << k;
    EXPECT_EQ(KeyRecords(key(t, k)), 1) << "key " << k;
  }
  EXPECT_EQ(namesThrough(t, 0), (std::vector<std::string>{"keep"}));
}

TEST_F(KeyEntries, DeferredKeysAreMarkedIncompleteInsteadOfWritten) {
  TestTable& t =
      plainTable("LATER", {{1}, {2}}, {0, KeyAttribute::kTemporary | KeyAttribute::kDuplicates});
  Create(t.table);
  Open(t.table, 0x12);  // deny all: building needs exclusive access
  ASSERT_EQ(lastError(), 0);
  ASSERT_EQ(add(t, "a", 3), 0);
  const auto first = static_cast<std::uint32_t>(Pointer(t.table));
  ASSERT_EQ(add(t, "b", 1), 0);
  EXPECT_EQ(entriesOf(t, 1).size(), 0u);
  EXPECT_EQ(countOf(t, 1).firstUnindexed, first);
  EXPECT_EQ(KeyRecords(key(t, 0)), 2);

  Build(t.table);  // leaves deferred keys alone
  EXPECT_EQ(lastError(), 0);
  EXPECT_EQ(entriesOf(t, 1).size(), 0u);
  BuildKey(key(t, 1));
  EXPECT_EQ(lastError(), 0);
  EXPECT_EQ(namesThrough(t, 1), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(countOf(t, 1).firstUnindexed, 0u);

  // A change marks the key again from that record; the rebuild replaces
  // the stale entry.
  fillPlain(t, "a", 0);
  GetByKey(t.table, key(t, 0));
  fillPlain(t, "a", 0);
  Put(t.table);
  ASSERT_EQ(lastError(), 0);
  EXPECT_EQ(countOf(t, 1).firstUnindexed, first);
  BuildKey(key(t, 1));
  EXPECT_EQ(lastError(), 0);
  EXPECT_EQ(namesThrough(t, 1), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(KeyRecords(key(t, 1)), 2);
}

}  // namespace
}  // namespace vellico::store::testing
