/*
 * Drives adds, puts, deletes and reads on small tables and checks what they leave in the records,
 * the key entries and the file. The tests fill the record buffer, make a call, then look at
 * lastError() and at what a later read puts back into the buffer. Here 35 answers a lookup that
 * finds nothing, 33 a missing current record or the end of a sequence, and 40 a taken unique
 * value. The last test goes beneath the table calls and changes the file's tree itself.
 */
#include "store/table/record_operations.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "store/file/store_file.h"
#include "store/page/btree.h"
#include "tests/store/file/store_test_support.h"
#include "tests/store/table/table_fixture.h"

namespace vellico::store::testing {
namespace {

class RecordOperations : public TableTest {
 protected:
  // NAME unique and case-insensitive, CODE with duplicates.
  TestTable& keyed(const std::string& name = "RECS") {
    TestTable& t = plainTable(name, {{1}, {2}}, {KeyAttribute::kNoCase, KeyAttribute::kDuplicates});
    Create(t.table);
    Open(t.table, 0x42);
    EXPECT_EQ(lastError(), 0);
    return t;
  }
  // Leaves the added record current, so Pointer() and Position() right after it give that record's
  // number and position.
  std::int32_t add(TestTable& t, const std::string& name, std::int32_t code) {
    fillPlain(t, name, code);
    Add(t.table);
    return lastError();
  }
  // Counted from zero in the order of the declaration: 0 is the key on NAME, 1 the key on CODE.
  KeyDeclaration& key(TestTable& t, int n) { return t.keyBlocks[static_cast<std::size_t>(n)]; }
};

TEST_F(RecordOperations, AddedRecordsAreCountedAndReadByNumberAndPosition) {
  TestTable& t = keyed();
  std::vector<std::int32_t> numbers;
  for (auto [name, code] : {std::pair{"one", 1}, {"two", 2}, {"three", 3}}) {
    ASSERT_EQ(add(t, name, code), 0);
    numbers.push_back(Pointer(t.table));
  }
  EXPECT_EQ(Records(t.table), 3);
  EXPECT_LT(numbers[0], numbers[1]);
  EXPECT_LT(numbers[1], numbers[2]);

  GetByPointer(t.table, numbers[1]);
  ASSERT_EQ(lastError(), 0);
  EXPECT_EQ(plainName(t), "two");
  // After a read, Bytes is the length of that one record, not the total for the table.
  EXPECT_EQ(store::Bytes(t.table), 20);
  const std::string position = Position(t.table);
  ASSERT_EQ(position.size(), 4u);
  // The number's lowest byte comes last in the position.
  EXPECT_EQ(static_cast<std::uint8_t>(position[3]), static_cast<std::uint8_t>(numbers[1] & 0xFF));

  // Overwrites the buffer, so that "two" can only come back through Reget.
  fillPlain(t, "scribble", 0);
  Reget(t.table, position + std::string(20, ' '));  // kept in a blank-padded field
  ASSERT_EQ(lastError(), 0);
  EXPECT_EQ(plainName(t), "two");

  GetByPointer(t.table, numbers[2] + 100);
  EXPECT_EQ(lastError(), 35);
  // Two bytes are too few for a four-byte position: answered like a record that is not there.
  Reget(t.table, "ab");
  EXPECT_EQ(lastError(), 35);
}

TEST_F(RecordOperations, BytesBeforeAnyReadIsRecordsTimesLength) {
  TestTable& t = plainTable("BYTES");
  Create(t.table);
  Open(t.table, 0x42);
  for (int i = 0; i < 3; ++i) {
    fillPlain(t, numbered("r", i), i);
    Add(t.table);
  }
  // Opening again leaves no record read, so Bytes gives the total: 3 records of 20 bytes make 60.
  Close(t.table);
  Open(t.table, 0x42);
  EXPECT_EQ(store::Bytes(t.table), 60);
}

TEST_F(RecordOperations, ATakenUniqueValueRefusesAddAndLeavesTheCountAndEntries) {
  TestTable& t = keyed();
  ASSERT_EQ(add(t, "Work", 1), 0);
  const std::int32_t first = Pointer(t.table);
  // Only NAME collides, since its key ignores case; the value 2 is new to the CODE key.
  EXPECT_EQ(add(t, "WORK", 2), 40);
  EXPECT_EQ(Records(t.table), 1);
  EXPECT_EQ(KeyRecords(key(t, 0)), 1);
  EXPECT_EQ(KeyRecords(key(t, 1)), 1);  // the second key's entry was taken back
  ASSERT_EQ(add(t, "Home", 2), 0);
  // If "Work" had number 5, the refused "WORK" took 6 and "Home" gets 7. Numbers may have gaps, so
  // they cannot stand in for a count.
  EXPECT_EQ(Pointer(t.table), first + 2);  // the refused Add used up a number
}

TEST_F(RecordOperations, PutWithoutAChangeWritesNothing) {
  TestTable& t = keyed();
  ASSERT_EQ(add(t, "same", 1), 0);
  // Reads the record back so that the buffer holds exactly what is stored when Put compares them.
  GetByPointer(t.table, Pointer(t.table));
  const auto before = readBytes(path("RECS.VDB"));
  Put(t.table);
  EXPECT_EQ(lastError(), 0);
  EXPECT_EQ(readBytes(path("RECS.VDB")), before);
}

TEST_F(RecordOperations, PutMovesTheKeyEntriesWithTheRecord) {
  TestTable& t = keyed();
  ASSERT_EQ(add(t, "old", 1), 0);
  ASSERT_EQ(add(t, "other", 2), 0);
  // The key on NAME looks at the name alone, so the code of 0 in the buffer does not matter. The
  // record found becomes the one that Put replaces.
  fillPlain(t, "old", 0);
  GetByKey(t.table, key(t, 0));
  ASSERT_EQ(lastError(), 0);
  fillPlain(t, "new", 9);
  Put(t.table);
  ASSERT_EQ(lastError(), 0);

  fillPlain(t, "old", 0);
  GetByKey(t.table, key(t, 0));
  EXPECT_EQ(lastError(), 35);
  // Upper case finds the entry of "new" because the key ignores case.
  fillPlain(t, "NEW", 0);
  GetByKey(t.table, key(t, 0));
  ASSERT_EQ(lastError(), 0);
  EXPECT_EQ(plainCode(t), 9);

  fillPlain(t, "other", 9);  // onto the other record's name
  Put(t.table);
  EXPECT_EQ(lastError(), 40);
  // Looks up by CODE 9 to show that the refused Put left the record with its old name and both of
  // its key entries.
  fillPlain(t, "", 9);
  GetByKey(t.table, key(t, 1));
  ASSERT_EQ(lastError(), 0);
  EXPECT_EQ(plainName(t), "new");
  EXPECT_EQ(Records(t.table), 2);
  EXPECT_EQ(KeyRecords(key(t, 0)), 2);
}

TEST_F(RecordOperations, DeletedRecordsAreGoneForEveryRead) {
  TestTable& t = keyed();
  ASSERT_EQ(add(t, "doomed", 4), 0);
  // Taken before the Delete, while the record is still current.
  const std::string position = Position(t.table);
  Delete(t.table);
  ASSERT_EQ(lastError(), 0);
  EXPECT_EQ(Records(t.table), 0);
  EXPECT_EQ(KeyRecords(key(t, 0)), 0);
  EXPECT_EQ(KeyRecords(key(t, 1)), 0);
  Reget(t.table, position);
  EXPECT_EQ(lastError(), 35);
  // Neither the Delete nor the failed Reget leaves a current record, so there is nothing for Put
  // to replace.
  Put(t.table);
  EXPECT_EQ(lastError(), 33);
  Delete(t.table);
  EXPECT_EQ(lastError(), 33);
  for (std::int32_t number : {0, -1, static_cast<std::int32_t>(0xFE000000u)}) {
    PutAt(t.table, number);  // no record has these numbers
    EXPECT_EQ(lastError(), 33);
  }
}

TEST_F(RecordOperations, KeyRegetReloadsTheRecordAsStored) {
  TestTable& t = keyed();
  ASSERT_EQ(add(t, "kept", 7), 0);
  ASSERT_EQ(add(t, "later", 7), 0);
  fillPlain(t, "", 7);
  GetByKey(t.table, key(t, 1));  // the first of the equal values
  ASSERT_EQ(plainName(t), "kept");
  const std::string position = KeyPosition(key(t, 1));
  EXPECT_EQ(position.size(), 8u);  // record number and the 4-byte image
  fillPlain(t, "changed", 99);
  EXPECT_EQ(KeyPosition(key(t, 1)), position);  // taken from the record as read
  KeyReget(key(t, 1), position + "   ");
  ASSERT_EQ(lastError(), 0);
  EXPECT_EQ(plainName(t), "kept");
  EXPECT_EQ(plainCode(t), 7);

  std::string wrongNumber = position;
  // Byte 3 is the lowest of the record number, so this changes the number and leaves the image of
  // 7 intact. A value that exists in the key is not enough: the number must fit too.
  wrongNumber[3] = static_cast<char>(wrongNumber[3] + 50);  // no record has it
  KeyReget(key(t, 1), wrongNumber);
  EXPECT_EQ(lastError(), 35);
}

TEST_F(RecordOperations, EmptyRemovesEveryRecordAndKeepsTheTable) {
  TestTable& t = keyed();
  ASSERT_EQ(add(t, "a", 1), 0);
  ASSERT_EQ(add(t, "b", 2), 0);
  Close(t.table);
  Open(t.table, 0x12);  // read and write, deny all
  Empty(t.table);
  ASSERT_EQ(lastError(), 0);
  EXPECT_EQ(Records(t.table), 0);
  EXPECT_EQ(KeyRecords(key(t, 0)), 0);
  // The same unique name goes in again, which it could not if its old key entry had outlived the
  // Empty.
  ASSERT_EQ(add(t, "a", 1), 0);
  EXPECT_EQ(Records(t.table), 1);
  Close(t.table);
  Open(t.table, 0x42);
  EXPECT_EQ(lastError(), 0);
  EXPECT_EQ(Records(t.table), 1);
}

TEST_F(RecordOperations, CreateReplacesItsTableAndKeepsTheOthers) {
  TestTable& a = plainTable("BOTH\\!A");
  TestTable& b = plainTable("BOTH\\!B");
  for (TestTable* t : {&a, &b}) {
    Create(t->table);
    Open(t->table, 0x42);
    for (int i = 0; i < 3; ++i) {
      // The same name three times is no error, as these tables are declared without keys.
      fillPlain(*t, "x", i);
      Add(t->table);
    }
    Close(t->table);
  }
  Create(a.table);
  ASSERT_EQ(lastError(), 0);
  Open(a.table, 0x42);
  Open(b.table, 0x42);
  EXPECT_EQ(Records(a.table), 0);
  EXPECT_EQ(Records(b.table), 3);
  // Reading in record order must end at once: a count of 0 alone would not show that the old
  // records are out of reach.
  SetFile(a.table);
  Next(a.table);
  EXPECT_EQ(lastError(), 33);
}

TEST_F(RecordOperations, OemTablesStoreTheirTextInTheOemCharacterSet) {
  TestTable& ansi = plainTable("OEM");
  ansi.table.attributes |= TableAttribute::kConvertOem;
  Create(ansi.table);
  Open(ansi.table, 0x42);
  fillPlain(ansi, "caf\xE9", 1);  // é in ANSI
  Add(ansi.table);
  ASSERT_EQ(lastError(), 0);
  GetByPointer(ansi.table, Pointer(ansi.table));
  EXPECT_EQ(plainName(ansi), "caf\xE9");
  const std::int32_t number = Pointer(ansi.table);
  Close(ansi.table);

  // A second declaration of the same file without the OEM attribute, so the read hands out the
  // bytes as they are stored.
  TestTable& raw = plainTable("OEM");
  Open(raw.table, 0x42);
  GetByPointer(raw.table, number);
  ASSERT_EQ(lastError(), 0);
  EXPECT_EQ(plainName(raw), "caf\x82");  // é in code page 437
}

TEST_F(RecordOperations, WritesNeedAWritableOpenAndACurrentRecord) {
  TestTable& t = keyed();
  // The table was just created and opened, so no record has been read or added yet.
  Put(t.table);
  EXPECT_EQ(lastError(), 33);
  Close(t.table);
  Open(t.table, 0x40);  // read only
  fillPlain(t, "x", 1);
  Add(t.table);
  EXPECT_EQ(lastError(), 5);
  EXPECT_EQ(Records(t.table), 0);
}

}  // namespace
}  // namespace vellico::store::testing

namespace vellico::store::testing {
namespace {

TEST_F(RecordOperations, ATemporaryIndexKeepsItsEntriesOutOfTheFile) {
  // The second key names no fields and is temporary; only the first is kept with the data.
  TestTable& t = plainTable("TEMPIDX", {{1}, {}}, {0, KeyAttribute::kTemporary});
  Create(t.table);
  ASSERT_EQ(lastError(), 0);
  Open(t.table, 0x42);
  ASSERT_EQ(lastError(), 0);
  ASSERT_EQ(add(t, "a", 1), 0);
  ASSERT_EQ(add(t, "b", 2), 0);
  EXPECT_EQ(Records(t.table), 2);
  // The temporary key works on a file object other than the table's own.
  EXPECT_NE(tableStateOf(t.table)->keys[1].file, tableStateOf(t.table)->file);
  Close(t.table);
  EXPECT_EQ(lastError(), 0);
  Open(t.table, 0x42);
  EXPECT_EQ(lastError(), 0);
  EXPECT_EQ(Records(t.table), 2);
}

}  // namespace
}  // namespace vellico::store::testing

namespace vellico::store::testing {
namespace {

// A record changed under its key entry (damage no commit makes): a read
// through the key ends with the file's damage instead of handing out a
// record under a value it does not have.
TEST_F(RecordOperations, AKeyEntryThatDoesNotMatchItsRecordEndsWithTheDamagedFile) {
  TestTable& t = plainTable("MISMATCH", {{1}}, {0});
  Create(t.table);
  Open(t.table, 0x42);
  for (const char* name : {"alpha", "beta", "gamma"}) {
    fillPlain(t, name, 1);
    Add(t.table);
  }
  Close(t.table);
  const std::string file = path("MISMATCH.VDB");
  // Kept to undo the damage on the last line of the test.
  const Bytes sound = readBytes(file);
  {
    // Works on the file's tree directly, since a Put through the table would move the key entry
    // along with the record.
    StoreFile damaged;
    ASSERT_EQ(damaged.open(file, 0x42), 0);
    damaged.beginWriting();
    BTree tree(damaged);
    RecordPtr position = RecordNode::make({}, {});
    bool changed = false;
    while (const RecordNode* next = tree.findAfter(*position)) {
      // What follows the key in a node is its data, hence the difference of the two lengths.
      Bytes data(next->recordLength() - next->keyLength());
      next->copyData(data.data(), data.size());
      // Key and data are copied out before the tree changes, so nothing below relies on `next`
      // after the remove.
      const Bytes key(next->key().begin(), next->key().end());
      position = next->copyKey();
      // The walk passes other nodes as well; the length of a whole record together with the name
      // picks out the record itself.
      if (data.size() == PlainTable::kLength &&
          std::string(data.begin(), data.begin() + 4) == "beta") {
        tree.remove(tree.find(key));
        // Four letters for four: the record keeps its length and its key in the tree, while the
        // entry in the NAME key still says "beta".
        std::copy_n("zeta", 4, data.begin());
        tree.insert(RecordNode::make(key, data));
        changed = true;
        // The walk must not go on from a tree that was changed under it.
        break;
      }
    }
    ASSERT_TRUE(changed);
    ASSERT_EQ(damaged.close(), 0);
  }

  // The damage ends the process, so the read runs in a child. Should the loop come to a normal
  // end, `_exit(0)` gives a code other than 2 and the test fails.
  EXPECT_EXIT(
      {
        Open(t.table, 0x40);
        SetKey(t.keyBlocks[0]);
        for (Next(t.table); lastError() == 0; Next(t.table)) {
        }
        ::_exit(0);
      },
      ::testing::ExitedWithCode(2), "damaged data file: .*MISMATCH.VDB");
  // In the file's own order the records still read.
  Open(t.table, 0x40);
  // Record order does not go through the key, so the mismatch is not met and all three records are
  // counted, "zeta" among them.
  SetFile(t.table);
  int records = 0;
  for (Next(t.table); lastError() == 0; Next(t.table)) ++records;
  EXPECT_EQ(records, 3);
  Close(t.table);
  writeBytes(file, sound);
}

}  // namespace
}  // namespace vellico::store::testing
