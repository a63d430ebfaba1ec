/*
 * Checks Copy and Rename on whole files and on single tables inside a shared file, which are named
 * FILE\!TABLE. Each test writes its tables with filled(), which closes them again, runs the
 * operation on the closed table and then reads the results back through contents(), which uses a
 * new declaration. The resulting text is short, such as a1b2, or ! and the error when the table
 * does not open.
 */
#include "store/table/table_files.h"

#include <gtest/gtest.h>

#include "tests/store/table/table_fixture.h"

namespace vellico::store::testing {
namespace {

class TableFiles : public TableTest {
 protected:
  // A table with a unique NAME key holding the given names (codes 1, 2, ...).
  TestTable& filled(const std::string& name, std::initializer_list<const char*> names) {
    TestTable& t = keyed(name);
    Create(t.table);
    Open(t.table, 0x42);
    std::int32_t code = 1;
    for (const char* n : names) {
      fillPlain(t, n, code++);
      Add(t.table);
    }
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which this function cannot
    // do.
    EXPECT_EQ(lastError(), 0);
    Close(t.table);
    return t;
  }
  TestTable& keyed(const std::string& name) {
    return plainTable(name, {{1}}, {KeyAttribute::kNoCase});
  }

  // The names of a table in key order, "!" and the error when it cannot be read.
  std::string contents(const std::string& name) {
    TestTable& t = keyed(name);
    Open(t.table, 0x42);
    if (lastError() != 0) return numbered("!", lastError());
    std::string names;
    SetKey(t.keyBlocks[0]);
    for (Next(t.table); lastError() == 0; Next(t.table))
      names += plainName(t) + std::to_string(plainCode(t));
    // Each record adds two characters, a one-letter name and a one-digit code, so a1b2 stands for
    // 2 records. Longer names or codes above 9 would break this count.
    if (Records(t.table) != static_cast<std::int32_t>(names.size() / 2)) names += "?count";
    Close(t.table);
    return names;
  }
};

TEST_F(TableFiles, WholeFilesAreCopiedAndMoved) {
  TestTable& t = filled("ONE", {"a", "b"});
  Copy(t.table, "two");
  ASSERT_EQ(lastError(), 0);
  EXPECT_EQ(contents("ONE"), "a1b2");
  EXPECT_EQ(contents("TWO"), "a1b2");

  std::filesystem::create_directory(folder_ / "backup");
  Copy(t.table, "backup");  // a folder receives the file under its own name
  ASSERT_EQ(lastError(), 0);
  EXPECT_TRUE(std::filesystem::exists(folder_ / "backup" / "ONE.VDB"));

  Rename(t.table, "moved");
  ASSERT_EQ(lastError(), 0);
  EXPECT_FALSE(fileExists("ONE.VDB"));
  EXPECT_EQ(contents("MOVED"), "a1b2");
}

TEST_F(TableFiles, ATableIsCopiedIntoAnotherFileBesideItsTables) {
  filled("OTHER\\!KEEP", {"k"});
  TestTable& source = filled("SRC", {"x", "y", "z"});
  Copy(source.table, "other\\!copy");
  ASSERT_EQ(lastError(), 0);
  EXPECT_EQ(contents("SRC"), "x1y2z3");
  EXPECT_EQ(contents("OTHER\\!KEEP"), "k1");
  EXPECT_EQ(contents("OTHER\\!COPY"), "x1y2z3");

  // The copy's record numbers are new to its file: adding goes on from them.
  TestTable& copy = keyed("OTHER\\!COPY");
  Open(copy.table, 0x42);
  fillPlain(copy, "w", 4);
  Add(copy.table);
  ASSERT_EQ(lastError(), 0);
  const std::int32_t added = Pointer(copy.table);
  SetFile(copy.table);
  for (Next(copy.table); lastError() == 0; Next(copy.table)) {
    if (plainName(copy) != "w") {
      EXPECT_LT(Pointer(copy.table), added);
    }
  }
  // Finding y by Y shows that the copy has a working key that still ignores case.
  fillPlain(copy, "Y", 0);
  GetByKey(copy.table, copy.keyBlocks[0]);
  EXPECT_EQ(lastError(), 0);
  Close(copy.table);

  // Copying again replaces the earlier copy.
  Copy(source.table, "OTHER\\!COPY");
  ASSERT_EQ(lastError(), 0);
  // The w added to the first copy is gone with it.
  EXPECT_EQ(contents("OTHER\\!COPY"), "x1y2z3");
}

TEST_F(TableFiles, RenameGivesATableItsNewNameInItsFileOrAnother) {
  // B is made first so that A shares its file; B must survive both renames.
  filled("PAIR\\!B", {"b"});
  TestTable& a = filled("PAIR\\!A", {"a"});
  Rename(a.table, "pair\\!c");
  ASSERT_EQ(lastError(), 0);
  EXPECT_EQ(contents("PAIR\\!A"), "!2");
  EXPECT_EQ(contents("PAIR\\!C"), "a1");

  TestTable& c = keyed("PAIR\\!C");
  Rename(c.table, "ELSEWHERE\\!C");
  ASSERT_EQ(lastError(), 0);
  EXPECT_EQ(contents("PAIR\\!C"), "!2");
  EXPECT_EQ(contents("PAIR\\!B"), "b1");
  EXPECT_EQ(contents("ELSEWHERE\\!C"), "a1");
}

TEST_F(TableFiles, RenameOntoATakenNameIsRefusedAndChangesNothing) {
  filled("TAKEN\\!B", {"b"});
  TestTable& a = filled("TAKEN\\!A", {"a"});
  Rename(a.table, "TAKEN\\!B");
  // Unlike Copy, which replaces a table of the target name, Rename refuses with error 5.
  EXPECT_EQ(lastError(), 5);
  EXPECT_EQ(contents("TAKEN\\!A"), "a1");
  EXPECT_EQ(contents("TAKEN\\!B"), "b1");
}

TEST_F(TableFiles, CopyOfAMissingTableLeavesTheTargetAlone) {
  filled("HAS\\!T", {"t"});
  TestTable& missing = keyed("NOFILE\\!X");
  // T must still be readable afterwards, so a missing source has to be noticed before the target
  // is replaced.
  Copy(missing.table, "HAS\\!T");
  EXPECT_EQ(lastError(), 2);
  EXPECT_EQ(contents("HAS\\!T"), "t1");
}

}  // namespace
}  // namespace vellico::store::testing
