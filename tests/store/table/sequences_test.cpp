/*
 * Checks reading a table in sequence: a start call such as SetFile or SetKey fixes the order and
 * the place, then Next and Previous step through it and put each record into the table's record
 * buffer. After a step lastError() is 0, or 33 when no record lies that way. The first fixture
 * keeps five records and their numbers for short readings. The last test makes random changes
 * through a second declaration of the file and compares each step with a std::set that mirrors the
 * names.
 */
#include "store/table/sequences.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <set>

#include "store/transaction_frame.h"
#include "tests/store/table/table_fixture.h"

namespace vellico::store::testing {
namespace {

// Records in the order added: B/5, A/3, D/5, C/7, E/5. Key 0: NAME (unique,
// case-insensitive); key 1: CODE (duplicates).
class Sequences : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    t_ = &plainTable("SEQ", {{1}, {2}}, {KeyAttribute::kNoCase, KeyAttribute::kDuplicates});
    Create(t_->table);
    Open(t_->table, 0x42);
    for (auto [name, code] : {std::pair{"B", 5}, {"A", 3}, {"D", 5}, {"C", 7}, {"E", 5}}) {
      fillPlain(*t_, name, code);
      Add(t_->table);
      numbers_[name] = Pointer(t_->table);
    }
    ASSERT_EQ(lastError(), 0);
  }

 public:
  // Public because the case lambdas reach these members through a Sequences&, which the test class
  // derived from it could not do with protected ones.
  TableDeclaration& table() { return t_->table; }
  KeyDeclaration& byName() { return t_->keyBlocks[0]; }
  KeyDeclaration& byCode() { return t_->keyBlocks[1]; }

  // Names read by `count` steps (Next or Previous), "!" plus the error where one stops it.
  std::string read(void (*step)(TableDeclaration&), int count = 10) {
    std::string names;
    for (int i = 0; i < count; ++i) {
      step(table());
      // Must come before the buffer is read: a failed step leaves the old record there, and its
      // name would be added twice.
      if (lastError() != 0) return names + numbered("!", lastError());
      names += plainName(*t_);
    }
    return names;
  }

  TestTable* t_ = nullptr;
  std::map<std::string, std::int32_t> numbers_;
};

TEST_F(Sequences, EachStartReadsFromItsPlace) {
  struct Case {
    const char* what;
    std::function<void(Sequences&)> start;
    void (*step)(TableDeclaration&);
    std::string expected;
  };
  // Record order is B A D C E, and code order is A B D E C, since equal codes keep the order
  // added. A first step reads the record at the starting place itself; without a place, Next
  // begins at the first record and Previous at the last.
  const Case cases[] = {
      {"record order", [](Sequences& s) { SetFile(s.table()); }, Next, "BADCE!33"},
      {"record order backwards", [](Sequences& s) { SetFile(s.table()); }, Previous, "ECDAB!33"},
      {"from a record", [](Sequences& s) { SetFileAt(s.table(), s.numbers_["D"]); }, Next,
       "DCE!33"},
      {"from beyond the last record",
       [](Sequences& s) { SetFileAt(s.table(), s.numbers_["E"] + 50); }, Next, "E!33"},
      {"from number 0", [](Sequences& s) { SetFileAt(s.table(), 0); }, Next, "BADCE!33"},
      {"by name", [](Sequences& s) { SetKey(s.byName()); }, Next, "ABCDE!33"},
      {"by name backwards", [](Sequences& s) { SetKey(s.byName()); }, Previous, "EDCBA!33"},
      {"equal codes in the order added",
       [](Sequences& s) {
         fillPlain(*s.t_, "", 5);
         SetKeyAtValue(s.byCode(), s.byCode());
       },
       Next, "BDEC!33"},
      {"a code no record has, forwards",
       [](Sequences& s) {
         // Code 4 falls between A/3 and B/5, so Next starts at B, and Previous in the case below
         // at A.
         fillPlain(*s.t_, "", 4);
         SetKeyAtValue(s.byCode(), s.byCode());
       },
       Next, "BDEC!33"},
      {"a code no record has, backwards",
       [](Sequences& s) {
         fillPlain(*s.t_, "", 4);
         SetKeyAtValue(s.byCode(), s.byCode());
       },
       Previous, "A!33"},
      {"a name no record has",
       [](Sequences& s) {
         fillPlain(*s.t_, "bb", 0);
         SetKeyAtValue(s.byName(), s.byName());
       },
       Next, "CDE!33"},
      {"at a record's entry", [](Sequences& s) { SetKeyAt(s.byCode(), s.numbers_["D"]); }, Next,
       "DEC!33"},
      {"at an exact entry",
       [](Sequences& s) {
         fillPlain(*s.t_, "", 5);
         SetKeyAtValueAndPointer(s.byCode(), s.byCode(), s.numbers_["D"]);
       },
       Previous, "DBA!33"},
      {"record order from a key's value",
       [](Sequences& s) {
         // The key only finds the start, A; the steps then follow record order, giving D after it
         // and not B.
         fillPlain(*s.t_, "a", 0);
         SetFileByKey(s.table(), s.byName());
       },
       Next, "ADCE!33"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.start(*this);
    ASSERT_EQ(lastError(), 0);
    EXPECT_EQ(read(c.step), c.expected);
  }
}

TEST_F(Sequences, PastTheEndTheBufferStaysAndPreviousGoesBack) {
  SetFile(table());
  EXPECT_EQ(read(Next, 5), "BADCE");
  Next(table());
  EXPECT_EQ(lastError(), 33);
  EXPECT_EQ(plainName(*t_), "E");
  Next(table());
  EXPECT_EQ(lastError(), 33);
  // The failed steps left the position on E, so the record before it is C; had they moved beyond,
  // E would come again.
  EXPECT_EQ(read(Previous, 1), "C");
}

TEST_F(Sequences, SkipStopsSilentlyAtTheEnd) {
  SetFile(table());
  Skip(table(), 2);
  EXPECT_EQ(lastError(), 0);
  EXPECT_EQ(read(Next, 1), "D");
  // After D only C and E remain, so the skip ends on E, and the Next that follows reports the end.
  Skip(table(), 10);
  EXPECT_EQ(lastError(), 0);
  Next(table());
  EXPECT_EQ(lastError(), 33);
  Skip(table(), -1);
  EXPECT_EQ(read(Next, 1), "E");
}

TEST_F(Sequences, EofAndBofLookWithoutMoving) {
  EXPECT_EQ(Eof(table()), 1);  // no sequence yet
  EXPECT_EQ(lastError(), 33);
  SetKey(byName());
  EXPECT_EQ(Bof(table()), 0);
  EXPECT_EQ(Eof(table()), 0);
  EXPECT_EQ(read(Next, 4), "ABCD");
  EXPECT_EQ(Eof(table()), 0);
  EXPECT_EQ(read(Next, 1), "E");
  EXPECT_EQ(Eof(table()), 1);
  EXPECT_EQ(Bof(table()), 0);
}

TEST_F(Sequences, PositionsRestartASequenceWhereARecordWasRead) {
  fillPlain(*t_, "", 5);
  SetKeyAtValue(byCode(), byCode());
  EXPECT_EQ(read(Next, 2), "BD");
  // Both are taken while D is the current record; the read of E after them shows that the restart
  // uses the saved place.
  const std::string keyPosition = KeyPosition(byCode());
  const std::string position = Position(table());
  EXPECT_EQ(read(Next, 1), "E");

  // Trailing blanks after the saved position must not matter. D itself is read again first.
  ResetKey(byCode(), keyPosition + std::string(30, ' '));
  ASSERT_EQ(lastError(), 0);
  EXPECT_EQ(read(Next), "DEC!33");
  ResetFile(table(), position);
  EXPECT_EQ(read(Next), "DCE!33");
}

TEST_F(Sequences, CurrentKeyNamesTheKeyOfTheSequence) {
  SetKey(byCode());
  // Keys are counted from 1 here, unlike keyBlocks, since 0 stands for record order.
  EXPECT_EQ(CurrentKey(table()), 2);
  SetKey(byName());
  EXPECT_EQ(CurrentKey(table()), 1);
  SetFile(table());
  EXPECT_EQ(CurrentKey(table()), 0);
}

TEST_F(Sequences, ARecordDeletedUnderTheSequenceIsSteppedOver) {
  SetKey(byName());
  EXPECT_EQ(read(Next, 1), "A");
  // B is what the next step would have read; GetByKey makes it current so that Delete removes it.
  fillPlain(*t_, "B", 0);
  GetByKey(table(), byName());
  Delete(table());
  ASSERT_EQ(lastError(), 0);
  EXPECT_EQ(read(Next), "CDE!33");
}

// Reading stays inside a leaf while it can; records added and deleted
// between the steps through another declaration of the same file, leaf
// splits and emptied leaves must not make it skip, repeat or invent one.
class SequenceWhileChanging : public TableTest {};

TEST_F(SequenceWhileChanging, EveryStepFindsTheNeighbourOfItsPosition) {
  TestTable& reader = plainTable("MANY", {{1}}, {0});
  TestTable& writer = plainTable("MANY", {{1}}, {0});
  Create(reader.table);
  Open(reader.table, 0x42);
  Open(writer.table, 0x42);
  std::mt19937 random(20261218);
  std::set<std::string> names;
  auto nameOf = [](unsigned n) {
    char text[12];
    // Five digits with leading zeros keep text order equal to number order and fit NAME's 10
    // characters: 42 gives N00042.
    std::snprintf(text, sizeof text, "N%05u", n % 100000);
    return std::string(text);
  };
  // One commit for the whole fill: thousands of durable commits only cost time.
  TableDeclaration* const filled[] = {&writer.table};
  ASSERT_EQ(beginTransaction(1, filled), 0);
  for (int i = 0; i < 3000; ++i) {
    const std::string name = nameOf(random());
    if (!names.insert(name).second) continue;
    fillPlain(writer, name, i);
    Add(writer.table);
  }
  ASSERT_EQ(lastError(), 0);
  ASSERT_EQ(commitTransaction(), 0);

  SetKey(reader.keyBlocks[0]);
  std::string at;  // the position: the last name read
  for (int step = 0; step < 4000; ++step) {
    const int change = static_cast<int>(random() % 8);
    if (change == 0 || change == 1) {
      const std::string name = nameOf(random());
      if (names.insert(name).second) {
        fillPlain(writer, name, step);
        Add(writer.table);
        ASSERT_EQ(lastError(), 0);
      }
    } else if (change == 2 && !names.empty()) {
      // Often the record under the position or its neighbour.
      auto victim = at.empty() ? names.begin() : names.lower_bound(at);
      if (victim == names.end()) victim = names.begin();
      fillPlain(writer, *victim, 0);
      GetByKey(writer.table, writer.keyBlocks[0]);
      Delete(writer.table);
      ASSERT_EQ(lastError(), 0);
      names.erase(victim);
    }
    // Without a position only Next is tried, since Previous would then start at the last record.
    const bool forward = at.empty() || random() % 4 != 0;
    std::string expected = "!33";
    if (forward) {
      // Searching by value works even when the record at the position is gone: from a deleted
      // N00042 between N00040 and N00050, Next must give N00050 and Previous N00040.
      const auto next = at.empty() ? names.begin() : names.upper_bound(at);
      if (next != names.end()) expected = *next;
      Next(reader.table);
    } else {
      auto before = names.lower_bound(at);
      // begin() has nothing before it and must not be decremented, so the expected result stays
      // !33.
      if (before != names.begin()) expected = *--before;
      Previous(reader.table);
    }
    const std::string got = lastError() == 0 ? plainName(reader) : numbered("!", lastError());
    ASSERT_EQ(got, expected) << "step " << step << " after " << at;
    if (lastError() != 0) {
      // Off the end: start again from the first record.
      SetKey(reader.keyBlocks[0]);
      at.clear();
    } else {
      at = got;
    }
  }
}

}  // namespace
}  // namespace vellico::store::testing
