/*
 * Runs checkOpen on missing, existing, foreign, locked and unreachable files, then compares the
 * boxes shown, the halt text and what is left on disk. A BoxReader has to exist before the call,
 * as it answers the boxes that would otherwise wait for a user. The fixture's halt hook throws
 * Halted, which haltOf catches and hands back as text. Tables and error code belong to the
 * process, so a test that loops over cases forgets its table after each one.
 */
#include "data/check_open.h"

#include <gtest/gtest.h>

#include <QMessageBox>

#include "data/table_declarations.h"
#include "store/store_entry.h"
#include "tests/data/access/box_reader.h"
#include "tests/data/access/data_access_fixture.h"
#include "tests/store/entry/descriptor_builder.h"
#include "tests/store/table/other_process.h"

namespace vellico::data::testing {
namespace {

using store::testing::DescriptorBuilder;
using store::testing::OtherProcess;
using store::testing::TestTable;

int lastError() {
  return runtime::errorState().code();
}

// A table may have no state at all, so the pointer is tested before the flag is read.
bool isOpen(store::TableDeclaration& table) {
  return store::tableStateOf(table) != nullptr &&
         store::tableStateOf(table)->has(store::StateFlag::kIsOpen);
}

// A table named like the program's folder table but with a wider field.
struct OtherFolderDefinition {
  TestTable t{DescriptorBuilder().text(0, "FOL:FOLDER", 30).done(),
              30,
              {},
              {},
              store::storeEntry,
              store::TableAttribute::kMayCreate};
  OtherFolderDefinition() {
    // The declaration keeps a pointer into t.name and its length, 6 for FOLDER. The string must be
    // set first and left unchanged while the table is in use.
    t.name = "FOLDER";
    t.table.name = {t.name.c_str(), static_cast<std::int32_t>(t.name.size())};
  }
  // Closes the file, so that the program's own table can open it next, and drops the state before
  // the declaration it belongs to is gone.
  ~OtherFolderDefinition() { forgetTable(t.table); }
};

// Runs checkOpen and returns the text it halted with, "" when it returned.
std::string haltOf(store::TableDeclaration& table, std::optional<std::uint8_t> create,
                   std::optional<std::uint8_t> mode = {}) {
  try {
    checkOpen(table, create, mode);
  } catch (const Halted& h) {
    return h.text;
  }
  // A case that expects a halt text therefore also fails when checkOpen returns normally.
  return "";
}

using CheckOpenTest = DataAccessTest;

TEST_F(CheckOpenTest, MissingFilesAreCreatedAndOpenedWithoutAMessage) {
  BoxReader reader;
  checkOpen(folderTable, 1);
  checkOpen(bookmarkTable, 1);
  EXPECT_TRUE(reader.boxes().empty());
  EXPECT_TRUE(fileExists("FOLDER.VDB"));
  EXPECT_TRUE(fileExists("VELLIC.VDB"));
  for (store::TableDeclaration* table : {&folderTable, &bookmarkTable}) {
    EXPECT_TRUE(isOpen(*table));
    EXPECT_EQ(store::Records(*table), 0);
    EXPECT_EQ(lastError(), 0);
  }
  // Open for writing: a record goes in.
  folFolder() = "Music";
  store::Add(folderTable);
  EXPECT_EQ(lastError(), 0);
}

TEST_F(CheckOpenTest, AnExistingFileAndAnOpenTableAreOpenedWithoutAMessage) {
  {
    // This reader must be gone before the next is made: its destructor clears the one waiting hook
    // and would silence the later reader.
    BoxReader reader;
    checkOpen(folderTable, 1);
    folFolder() = "Kept";
    store::Add(folderTable);
    store::Close(folderTable);
  }
  BoxReader reader;
  checkOpen(folderTable, 1);
  checkOpen(folderTable, 1);  // already open (52)
  EXPECT_TRUE(reader.boxes().empty());
  // The record added before the close is still there, so the file was opened and not created
  // again.
  EXPECT_EQ(store::Records(folderTable), 1);
}

TEST_F(CheckOpenTest, AFileOfAnotherDefinitionEndsTheProgramAsAnInvalidFile) {
  {
    OtherFolderDefinition other;
    store::Create(other.t.table);
    ASSERT_EQ(lastError(), 0);
  }
  const auto before = std::filesystem::file_size(folder_ / "FOLDER.VDB");
  BoxReader reader;
  EXPECT_EQ(haltOf(folderTable, 1), "Invalid File!");
  // The first box names the error and the second announces the halt. Both are recorded although
  // the hook then throws, because the reader lives outside haltOf.
  ASSERT_EQ(reader.boxes().size(), 2u);
  EXPECT_EQ(reader.boxes()[0].caption, "Invalid File");
  EXPECT_EQ(reader.boxes()[0].text,
            "Error: (Invalid Record Declaration (47)) accessing FOLDER.  Press OK to end this "
            "application.");
  EXPECT_EQ(reader.boxes()[1].caption, "Halt");
  EXPECT_EQ(reader.boxes()[1].text, "Invalid File!");
  EXPECT_EQ(reader.boxes()[1].icon, QMessageBox::Critical);
  // The file is left as it was, still readable by its own definition.
  EXPECT_EQ(std::filesystem::file_size(folder_ / "FOLDER.VDB"), before);
  OtherFolderDefinition other;
  store::Open(other.t.table, 0x42);
  EXPECT_EQ(lastError(), 0);
}

TEST_F(CheckOpenTest, AnInvalidFileEndsTheProcessWithExitCodeZero) {
  {
    OtherFolderDefinition other;
    store::Create(other.t.table);
    ASSERT_EQ(lastError(), 0);
  }
  // The threadsafe style starts the test program afresh and runs this test again up to here, so
  // the child makes its own foreign file. Clearing the hook there lets the halt really end the
  // process, where the fixture's hook would throw. The empty pattern accepts any output.
  EXPECT_EXIT(
      {
        setHaltHook({});
        BoxReader reader;
        checkOpen(folderTable, 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(CheckOpenTest, AFileHeldExclusivelyByAnotherProcessIsADiskError) {
  OtherProcess other([](OtherProcess::Channel& channel) {
    store::Create(folderTable);
    store::Open(folderTable, 0x12);  // read and write, deny all
    channel.report(lastError());
    channel.wait();
    store::Close(folderTable);
  });
  // Waits until the other process has the file open for itself alone; without this, checkOpen
  // could get there first.
  ASSERT_EQ(other.next(), 0);
  BoxReader reader;
  EXPECT_EQ(haltOf(folderTable, 1), "Disk Error");
  // Given before the first ASSERT, which would leave the test with the other process still
  // waiting.
  other.signal();
  ASSERT_EQ(reader.boxes().size(), 2u);
  EXPECT_EQ(reader.boxes()[0].caption, "File Access Error");
  EXPECT_EQ(reader.boxes()[0].text,
            "File (FOLDER) could not be opened.  Error: Access Denied (5).");
  EXPECT_EQ(reader.boxes()[0].buttons, std::vector<int>{1});
  EXPECT_EQ(reader.boxes()[1].caption, "Halt");
  EXPECT_EQ(reader.boxes()[1].text, "Disk Error");
}

TEST_F(CheckOpenTest, AMissingFileNotToBeCreatedEndsTheProgram) {
  struct Case {
    const char* what;
    std::optional<std::uint8_t> create;
    const char* caption;
    const char* text;
    const char* halt;
  };
  // Both cases meet error 2, but a 0 and no value take different ways: 0 ends as a creation error,
  // no value as a plain failure to open.
  const Case cases[] = {
      {"creation refused", 0, "File Creation Error",
       "Error: (File Not Found (2)) creating FOLDER.  Press OK to end this application.",
       "File Creation Error!"},
      {"creation not asked", std::nullopt, "File Access Error",
       "File (FOLDER) could not be opened.  Error: File Not Found (2).", "Disk Error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BoxReader reader;
    EXPECT_EQ(haltOf(folderTable, c.create), c.halt);
    ASSERT_EQ(reader.boxes().size(), 2u);
    EXPECT_EQ(reader.boxes()[0].caption, c.caption);
    EXPECT_EQ(reader.boxes()[0].text, c.text);
    EXPECT_EQ(reader.boxes()[1].text, c.halt);
    EXPECT_FALSE(fileExists("FOLDER.VDB"));
    // Drops what the failed open may have left, so the next case starts like the first.
    forgetTable(folderTable);
  }
}

TEST_F(CheckOpenTest, AFileThatCannotBeCreatedOrReachedEndsTheProgram) {
  struct Case {
    const char* what;
    const char* name;
    std::uint8_t attributes;
    const char* caption;
    const char* text;
    const char* halt;
  };
  const Case cases[] = {
      {"no create attribute", "NOCREATE", 0, "File Creation Error",
       "Error: (No Create Attribute (54)) creating NOCREATE.  Press OK to end this application.",
       "File Creation Error!"},
      // Not a missing file: nothing is created in a directory that is not there.
      {"missing directory", "missing/FOLDER", store::TableAttribute::kMayCreate,
       "File Access Error",
       "File (missing/FOLDER) could not be opened.  Error: Path Not Found (3).", "Disk Error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestTable t(DescriptorBuilder().text(0, "FOL:FOLDER", 20).done(), 20, {}, {}, store::storeEntry,
                c.attributes);
    t.name = c.name;
    // The name is taken from t.name again, since assigning the string may have moved its
    // characters.
    t.table.name = {t.name.c_str(), static_cast<std::int32_t>(t.name.size())};
    BoxReader reader;
    EXPECT_EQ(haltOf(t.table, 1), c.halt);
    ASSERT_EQ(reader.boxes().size(), 2u);
    EXPECT_EQ(reader.boxes()[0].caption, c.caption);
    EXPECT_EQ(reader.boxes()[0].text, c.text);
    EXPECT_EQ(reader.boxes()[1].text, c.halt);
    // The table lives for one pass of the loop, so its state has to go before it does.
    forgetTable(t.table);
  }
  EXPECT_FALSE(fileExists("NOCREATE.VDB"));
}

TEST_F(CheckOpenTest, AGivenOpenModeIsUsed) {
  {
    // Creates the file with the default mode first, so that the read-only open below finds one.
    BoxReader reader;
    checkOpen(folderTable, 1);
    store::Close(folderTable);
  }
  BoxReader reader;
  checkOpen(folderTable, 1, 0x40);  // read only, deny none
  EXPECT_TRUE(reader.boxes().empty());
  folFolder() = "Refused";
  store::Add(folderTable);
  // The exact code does not matter here, only that the write is refused.
  EXPECT_NE(lastError(), 0);
}

}  // namespace
}  // namespace vellico::data::testing
