/*
 * Tests the functions that write folders and bookmarks in a transaction, where a folder's rename
 * or delete takes its bookmarks along or leaves both tables as they were. A case makes a record
 * current, changes the record buffer and calls one function; the test then compares the result,
 * the boxes and the records read back. Buffers, current records and the error code are shared by
 * the whole process, so a stray read between these steps changes what is written. Other copies of
 * the program are played by child processes, started while both tables are closed here.
 */
#include "data/referential_integrity.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/check_open.h"
#include "data/table_declarations.h"
#include "store/operations.h"
#include "store/table/table_operations.h"
#include "tests/data/access/box_reader.h"
#include "tests/data/access/data_access_fixture.h"
#include "tests/platform/manual_clock.h"
#include "tests/store/table/other_process.h"

namespace vellico::data::testing {
namespace {

using store::testing::OtherProcess;

int lastError() {
  return runtime::errorState().code();
}

// The 1 lets a missing file be created, so this serves both the first opening in SetUp and the
// later ones.
void openBoth() {
  checkOpen(folderTable, 1);
  checkOpen(bookmarkTable, 1);
}

void addFolder(std::string_view name) {
  folFolder() = name;
  store::Add(folderTable);
  // A failed ASSERT leaves only this helper. The calling test goes on, with the failure recorded.
  ASSERT_EQ(lastError(), 0) << name;
}

void setBookmark(std::string_view title, std::string_view folder, std::string_view notes = "") {
  // Blanks the whole record first, so that no field keeps text from the record handled before.
  bookmarkRecord.fill(' ');
  velTitle() = title;
  velFolder() = folder;
  velAddress() = "https://example.org/" + std::string(title);
  velNotes() = notes;
}

void addBookmark(std::string_view title, std::string_view folder) {
  setBookmark(title, folder);
  store::Add(bookmarkTable);
  ASSERT_EQ(lastError(), 0) << title;
}

// Makes the record with that key value the table's current record.
int readFolder(std::string_view name) {
  // The key value is passed through the record buffer, so whatever the caller had there is
  // overwritten.
  folFolder() = name;
  store::GetByKey(folderTable, folKeyFolder);
  return lastError();
}

int readBookmark(std::string_view title, std::string_view folder) {
  // Fills the whole bookmark buffer, notes included. Changes to a field must therefore come after
  // this call, not before it.
  setBookmark(title, folder);
  store::GetByKey(bookmarkTable, velKeyTitle);
  return lastError();
}

// Every record as "field|field", in key order.
std::vector<std::string> folders() {
  std::vector<std::string> names;
  store::SetKey(folKeyFolder);
  // The end of the table arrives as an error code. Another error would end the loop as well and
  // show up as a shorter list. Afterwards the buffer and the current record are no longer the
  // caller's.
  for (store::Next(folderTable); lastError() == 0; store::Next(folderTable)) {
    names.emplace_back(folFolder().trimmed());
  }
  return names;
}

std::vector<std::string> bookmarks() {
  std::vector<std::string> rows;
  store::SetKey(velKeyTitle);
  for (store::Next(bookmarkTable); lastError() == 0; store::Next(bookmarkTable)) {
    // A bookmark with notes gives "Radio|Music|live"; one without keeps the last bar, as in
    // "Daily|News|", and an unfiled one reads "Radio||".
    rows.push_back(std::string(velTitle().trimmed()) + "|" + std::string(velFolder().trimmed()) +
                   "|" + std::string(velNotes().trimmed()));
  }
  return rows;
}

class ReferentialIntegrityTest : public DataAccessTest {
 protected:
  // Both files with two folders and three bookmarks, then closed, so that
  // another process can be started.
  void SetUp() override {
    // Goes first, because it sets the halt hook and clears the error code before any table is
    // opened.
    DataAccessTest::SetUp();
    openBoth();
    addFolder("Music");
    addFolder("News");
    addBookmark("Radio", "Music");
    addBookmark("Scores", "Music");
    addBookmark("Daily", "News");
    closeBoth();
  }

  // Forgetting a table that has no state does nothing, so this may run twice, as it does when
  // TearDown follows it.
  static void closeBoth() {
    forgetTable(folderTable);
    forgetTable(bookmarkTable);
  }
};

TEST_F(ReferentialIntegrityTest, WritesAreCommittedAndCarryAFoldersBookmarksAlong) {
  struct Case {
    const char* what;
    // A plain function pointer: the lambdas capture nothing and work on the tables and buffers of
    // the process.
    std::int32_t (*run)();
    std::vector<std::string> folders;
    std::vector<std::string> bookmarks;
  };
  const Case cases[] = {
      {"rename a folder: its bookmarks in any letter case follow",
       [] {
         EXPECT_EQ(readFolder("Music"), 0);
         folFolder() = "Songs";
         return riUpdateFolder();
       },
       {"Empty", "News", "Songs"},
       {"Daily|News|", "Loud|Songs|", "Radio|Songs|", "Scores|Songs|"}},
      {"rename a folder in another letter case only",
       [] {
         // The new name equals the old one but for letter case. It must not count as a duplicate
         // of itself, and the bookmarks take the new spelling, so "music" and "Music" both become
         // "MUSIC".
         EXPECT_EQ(readFolder("Music"), 0);
         folFolder() = "MUSIC";
         return riUpdateFolder();
       },
       {"Empty", "MUSIC", "News"},
       {"Daily|News|", "Loud|MUSIC|", "Radio|MUSIC|", "Scores|MUSIC|"}},
      {"rename a folder without bookmarks",
       [] {
         // Loud keeps its folder as "music", since a rename touches only the bookmarks of the
         // folder renamed.
         EXPECT_EQ(readFolder("Empty"), 0);
         folFolder() = "Void";
         return riUpdateFolder();
       },
       {"Music", "News", "Void"},
       {"Daily|News|", "Loud|music|", "Radio|Music|", "Scores|Music|"}},
      {"delete a folder, keeping its bookmarks unfiled",
       [] {
         // Unfiled means that the folder field is emptied: "Radio|Music|" becomes "Radio||".
         EXPECT_EQ(readFolder("Music"), 0);
         return riDeleteFolder(FolderBookmarks::kKeepUnfiled);
       },
       {"Empty", "News"},
       {"Daily|News|", "Loud||", "Radio||", "Scores||"}},
      {"delete a folder with its bookmarks",
       [] {
         EXPECT_EQ(readFolder("Music"), 0);
         return riDeleteFolder(FolderBookmarks::kDelete);
       },
       {"Empty", "News"},
       {"Daily|News|"}},
      {"change a bookmark",
       [] {
         EXPECT_EQ(readBookmark("Radio", "Music"), 0);
         velNotes() = "live";
         return riUpdateVellic();
       },
       {"Empty", "Music", "News"},
       {"Daily|News|", "Loud|music|", "Radio|Music|live", "Scores|Music|"}},
      {"delete a bookmark",
       [] {
         EXPECT_EQ(readBookmark("Scores", "Music"), 0);
         return riDeleteVellic();
       },
       {"Empty", "Music", "News"},
       {"Daily|News|", "Loud|music|", "Radio|Music|"}},
  };
  // Adds what the cases need beyond SetUp: a folder without bookmarks, and a bookmark whose folder
  // differs from Music in letter case only.
  openBoth();
  addFolder("Empty");
  addBookmark("Loud", "music");
  // The tables are closed before the files are copied below, and again before the copies are put
  // back.
  closeBoth();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from the same two files.
    const auto saved = folder_ / "saved";
    std::filesystem::create_directory(saved);
    for (const char* file : {"FOLDER.VDB", "VELLIC.VDB"}) {
      std::filesystem::copy_file(folder_ / file, saved / file,
                                 std::filesystem::copy_options::overwrite_existing);
    }
    openBoth();
    BoxReader reader;
    EXPECT_EQ(c.run(), kRiDone);
    // No box is expected. One that appears is reported with its text, which tells more than a
    // wrong count.
    for (const SeenBox& box : reader.boxes()) ADD_FAILURE() << box.caption << ": " << box.text;
    EXPECT_FALSE(store::transactionActive());
    // Read back from the files as another opener would.
    closeBoth();
    openBoth();
    EXPECT_EQ(folders(), c.folders);
    EXPECT_EQ(bookmarks(), c.bookmarks);
    closeBoth();
    tools::vstore::testing::expectSoundDataFiles(folder_);
    for (const char* file : {"FOLDER.VDB", "VELLIC.VDB"}) {
      std::filesystem::copy_file(saved / file, folder_ / file,
                                 std::filesystem::copy_options::overwrite_existing);
    }
    std::filesystem::remove_all(saved);
  }
}

TEST_F(ReferentialIntegrityTest, AFoldersBookmarksAreCountedInAnyLetterCase) {
  openBoth();
  addBookmark("Loud", "MUSIC");
  // Only fills the buffer and adds nothing, so News still counts 1, for Daily.
  setBookmark("Kept", "News", "in the buffer");
  const struct {
    const char* folder;
    // Music gives 3: Radio and Scores from SetUp, and Loud, filed under MUSIC.
    std::int32_t count;
  } cases[] = {{"Music", 3}, {"music", 3}, {"News", 1}, {"Nowhere", 0}, {"", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    // The count takes the folder's name from the folder buffer; no folder record is read first, so
    // a name without a record, such as Nowhere, gives 0.
    folFolder() = c.folder;
    EXPECT_EQ(folderBookmarkCount(), c.count);
  }
  // The caller's bookmark buffer is left alone.
  EXPECT_EQ(velTitle().trimmed(), "Kept");
  EXPECT_EQ(velNotes().trimmed(), "in the buffer");
}

TEST_F(ReferentialIntegrityTest, RenamingAFolderToAnotherFoldersNameInAnotherCaseFails) {
  openBoth();
  ASSERT_EQ(readFolder("Music"), 0);
  // Differs from the existing News in letter case only, yet the folder key treats the two as the
  // same name.
  folFolder() = "NEWS";
  BoxReader reader;
  EXPECT_EQ(riUpdateFolder(), kRiFailed);
  ASSERT_EQ(reader.boxes().size(), 1u);
  EXPECT_EQ(reader.boxes()[0].caption, "Update Operation Error");
  EXPECT_EQ(reader.boxes()[0].text,
            "An error (Creates Duplicate Key (40)) was experienced when attempting to update a "
            "record from the file.  Probable Cause: Folder.");
  EXPECT_FALSE(store::transactionActive());
  EXPECT_EQ(folders(), (std::vector<std::string>{"Music", "News"}));
}

TEST_F(ReferentialIntegrityTest, AFailedCommitIsReportedAndKeepsNothing) {
  struct Case {
    const char* what;
    std::int32_t (*run)();
    const char* caption;
    const char* text;
  };
  const Case cases[] = {
      {"update",
       [] {
         EXPECT_EQ(readFolder("Music"), 0);
         folFolder() = "Songs";
         return riUpdateFolder();
       },
       "Update Operation Error",
       "An error (Access Denied (5)) was experienced when attempting to update a record from the "
       "file.  Probable Cause: Folder."},
      {"delete",
       [] {
         EXPECT_EQ(readFolder("Music"), 0);
         return riDeleteFolder();
       },
       "Delete Operation Error",
       "An error (Access Denied (5)) was experienced when attempting to delete a record from the "
       "file Folder."},
  };
  // A reference into the store's own handler table, so assigning to it changes commits for the
  // whole process.
  auto& handler = store::tableOperations().handlers[static_cast<int>(store::Op::Commit)];
  const store::OperationHandler commit = handler;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    openBoth();
    BoxReader reader;
    // Stands in for a commit that fails with error 5, the "Access Denied (5)" of the expected
    // texts.
    handler = [](store::TableState&, store::DriverCall&, std::int32_t&) -> std::int32_t {
      return 5;
    };
    const std::int32_t result = c.run();
    // Put back before anything is checked: an ASSERT that leaves the test early would otherwise
    // leave later tests with commits that fail.
    handler = commit;
    EXPECT_EQ(result, kRiFailed);
    ASSERT_EQ(reader.boxes().size(), 1u);
    EXPECT_EQ(reader.boxes()[0].caption, c.caption);
    EXPECT_EQ(reader.boxes()[0].text, c.text);
    EXPECT_FALSE(store::transactionActive());
    // Closing and opening again makes the check read what the files hold, not what the store still
    // has in memory.
    closeBoth();
    openBoth();
    EXPECT_EQ(folders(), (std::vector<std::string>{"Music", "News"}));
    closeBoth();
  }
}

TEST_F(ReferentialIntegrityTest, ARunningTransactionIsNotRolledBackByAFailedFrame) {
  openBoth();
  ASSERT_EQ(readFolder("Music"), 0);
  store::TableDeclaration* const tables[] = {&bookmarkTable};
  // The running transaction covers the bookmark table only, but it is enough to refuse
  // riUpdateFolder a frame of its own.
  ASSERT_EQ(store::beginTransaction(2, tables), 0);
  setBookmark("Later", "News");
  store::Add(bookmarkTable);
  ASSERT_EQ(lastError(), 0);
  // Makes Music current again inside the running transaction, so that the rename fails for the
  // frame and not for want of a record.
  ASSERT_EQ(readFolder("Music"), 0);
  folFolder() = "Songs";
  BoxReader reader;
  EXPECT_EQ(riUpdateFolder(), kRiFailed);
  ASSERT_EQ(reader.boxes().size(), 1u);
  EXPECT_EQ(reader.boxes()[0].text,
            "Error: (LOGOUT Already Active (56)) attempting to frame the update transaction "
            "on Folder.  Update transaction cancelled.");
  // The other transaction goes on and commits what it did.
  EXPECT_TRUE(store::transactionActive());
  // The commit succeeds only if the refused rename left this transaction running.
  EXPECT_EQ(store::commitTransaction(), 0);
  closeBoth();
  openBoth();
  EXPECT_EQ(folders(), (std::vector<std::string>{"Music", "News"}));
  // The three bookmarks of SetUp and Later, which was added inside the transaction.
  EXPECT_EQ(bookmarks().size(), 4u);
}

TEST_F(ReferentialIntegrityTest, ALockHeldByAnotherCopyEndsTheWriteAfterTwoSeconds) {
  struct Case {
    const char* what;
    // The table the other process locks: the one that the case's function writes to.
    store::TableDeclaration* table;
    std::int32_t (*run)();
    const char* text;
  };
  const Case cases[] = {
      {"update", &folderTable,
       [] {
         EXPECT_EQ(readFolder("Music"), 0);
         folFolder() = "Songs";
         return riUpdateFolder();
       },
       "attempting to frame the update transaction on Folder.  Update transaction cancelled."},
      {"delete", &bookmarkTable,
       [] {
         EXPECT_EQ(readBookmark("Radio", "Music"), 0);
         return riDeleteVellic();
       },
       "attempting to frame the delete transaction on vellic.  Delete transaction cancelled."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    store::TableDeclaration* table = c.table;
    OtherProcess other([table](OtherProcess::Channel& channel) {
      store::Open(*table, 0x42);
      store::Lock(*table);
      channel.report(lastError());
      channel.wait();
      store::Unlock(*table);
      store::Close(*table);
    });
    // A 0 means the lock is held, so the write below is sure to meet it.
    ASSERT_EQ(other.next(), 0);
    openBoth();
    BoxReader reader;
    {
      // The clock is in place for this one call, so the 2000 milliseconds are time spent in the
      // write itself.
      vellico::testing::ManualClock clock;
      EXPECT_EQ(c.run(), kRiFailed);
      EXPECT_GE(clock.milliseconds(), 2000);
    }
    other.signal();
    ASSERT_EQ(reader.boxes().size(), 1u);
    EXPECT_EQ(reader.boxes()[0].caption, "Transaction Framing Error");
    // The error's name and number are left open. rfind from position 0 finds a match only at the
    // very start, so this tests how the text begins, and the next check how it goes on.
    EXPECT_EQ(reader.boxes()[0].text.rfind("Error: (", 0), 0u) << reader.boxes()[0].text;
    EXPECT_NE(reader.boxes()[0].text.find(c.text), std::string::npos) << reader.boxes()[0].text;
    EXPECT_FALSE(store::transactionActive());
    EXPECT_EQ(folders(), (std::vector<std::string>{"Music", "News"}));
    EXPECT_EQ(bookmarks().size(), 3u);
    closeBoth();
  }
}

// Another copy holds the bookmark table's lock (the folder's is already
// taken) or one bookmark of the folder (the folder and the bookmark before
// it are already written): nothing of the rename or delete is kept.
TEST_F(ReferentialIntegrityTest, AFolderWriteThatFailsHalfwayLeavesBothTablesAsTheyWere) {
  // A table lock stops the write while its transaction is being framed; a held record lets it
  // begin and stops it on the way.
  enum class Holds { kTableLock, kRecord };
  struct Case {
    const char* what;
    Holds holds;
    std::int32_t (*run)();
    const char* caption;
    const char* text;  // a part of the box's text
  };
  const Case cases[] = {
      {"rename, bookmark table locked", Holds::kTableLock,
       [] {
         EXPECT_EQ(readFolder("Music"), 0);
         folFolder() = "Songs";
         return riUpdateFolder();
       },
       "Transaction Framing Error",
       "attempting to frame the update transaction on Folder.  Update transaction cancelled."},
      {"delete with bookmarks, bookmark table locked", Holds::kTableLock,
       [] {
         EXPECT_EQ(readFolder("Music"), 0);
         return riDeleteFolder(FolderBookmarks::kDelete);
       },
       "Transaction Framing Error",
       "attempting to frame the delete transaction on Folder.  Delete transaction cancelled."},
      {"rename, a bookmark held", Holds::kRecord,
       [] {
         EXPECT_EQ(readFolder("Music"), 0);
         folFolder() = "Songs";
         return riUpdateFolder();
       },
       "Update Operation Error", "(Access Denied (5))"},
      {"delete keeping bookmarks, a bookmark held", Holds::kRecord,
       [] {
         // The box speaks of an update although a folder is deleted, because keeping the bookmarks
         // means rewriting each with an empty folder, and that is the step that fails.
         EXPECT_EQ(readFolder("Music"), 0);
         return riDeleteFolder(FolderBookmarks::kKeepUnfiled);
       },
       "Update Operation Error", "Probable Cause: vellic."},
      {"delete with bookmarks, a bookmark held", Holds::kRecord,
       [] {
         EXPECT_EQ(readFolder("Music"), 0);
         return riDeleteFolder(FolderBookmarks::kDelete);
       },
       "Delete Operation Error", "a record from the file vellic."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Holds holds = c.holds;
    OtherProcess other([holds](OtherProcess::Channel& channel) {
      store::Open(bookmarkTable, 0x42);
      if (holds == Holds::kTableLock) {
        store::Lock(bookmarkTable);
      } else {
        // Hold comes before the read, as it is the record read next that becomes held.
        store::Hold(bookmarkTable);
        // Scores follows Radio in title order, so there is a finished bookmark write to take back
        // when this one is refused.
        readBookmark("Scores", "Music");
      }
      channel.report(lastError());
      channel.wait();
      if (holds == Holds::kTableLock) {
        store::Unlock(bookmarkTable);
      } else {
        store::Release(bookmarkTable);
      }
      store::Close(bookmarkTable);
    });
    ASSERT_EQ(other.next(), 0);
    openBoth();
    BoxReader reader;
    EXPECT_EQ(c.run(), kRiFailed);
    // Comes before the first ASSERT, so that a failed check cannot leave the other process
    // waiting.
    other.signal();
    ASSERT_EQ(reader.boxes().size(), 1u);
    EXPECT_EQ(reader.boxes()[0].caption, c.caption);
    EXPECT_NE(reader.boxes()[0].text.find(c.text), std::string::npos) << reader.boxes()[0].text;
    EXPECT_FALSE(store::transactionActive());
    closeBoth();
    openBoth();
    EXPECT_EQ(folders(), (std::vector<std::string>{"Music", "News"}));
    EXPECT_EQ(bookmarks(),
              (std::vector<std::string>{"Daily|News|", "Radio|Music|", "Scores|Music|"}));
    closeBoth();
  }
}

TEST_F(ReferentialIntegrityTest, ChangesOfAnotherCopyAfterTheReadAreNotDetectedButAGoneRecordIs) {
  struct Case {
    const char* what;
    bool otherDeletes;
    std::int32_t (*run)();
    std::int32_t result;
    const char* text;  // "" when no box is expected
    std::vector<std::string> bookmarks;
  };
  const Case cases[] = {
      {"changed, then updated",
       false,
       [] {
         // No read here: the write uses the record read before the other process changed it. The
         // result is "mine", and "theirs" is lost without a box.
         velNotes() = "mine";
         return riUpdateVellic();
       },
       kRiDone,
       "",
       {"Daily|News|", "Radio|Music|mine", "Scores|Music|"}},
      {"deleted, then updated",
       true,
       [] {
         velNotes() = "mine";
         return riUpdateVellic();
       },
       kRiFailed,
       "An error (Record Not Available (33)) was experienced when attempting to update a record "
       "from the file.  Probable Cause: vellic.",
       {"Daily|News|", "Scores|Music|"}},
      {"deleted, then deleted",
       true,
       [] { return riDeleteVellic(); },
       kRiFailed,
       "An error (Record Not Available (33)) was experienced when attempting to delete a record "
       "from the file vellic.",
       {"Daily|News|", "Scores|Music|"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool deletes = c.otherDeletes;
    OtherProcess other([deletes](OtherProcess::Channel& channel) {
      // Started first but idle until signalled, so that this process can read the record before it
      // is changed.
      channel.wait();
      store::Open(bookmarkTable, 0x42);
      readBookmark("Radio", "Music");
      if (deletes) {
        store::Delete(bookmarkTable);
      } else {
        velNotes() = "theirs";
        store::Put(bookmarkTable);
      }
      channel.report(lastError());
      store::Close(bookmarkTable);
    });
    openBoth();
    // The order is the point of the test: read here, let the other process change or delete the
    // record, wait for its report, and only then write.
    ASSERT_EQ(readBookmark("Radio", "Music"), 0);
    other.signal();
    ASSERT_EQ(other.next(), 0);
    BoxReader reader;
    EXPECT_EQ(c.run(), c.result);
    if (std::string(c.text).empty()) {
      EXPECT_TRUE(reader.boxes().empty());
    } else {
      ASSERT_EQ(reader.boxes().size(), 1u);
      EXPECT_EQ(reader.boxes()[0].text, c.text);
    }
    EXPECT_EQ(bookmarks(), c.bookmarks);
    closeBoth();
    // The next case starts with the record back.
    openBoth();
    // Reads Radio anew, since bookmarks() has moved the current record. After the first case it
    // exists and only its notes "mine" are cleared; after a delete it is missing and is added
    // again.
    if (readBookmark("Radio", "Music") == 0) {
      velNotes() = "";
      store::Put(bookmarkTable);
    } else {
      addBookmark("Radio", "Music");
    }
    closeBoth();
  }
}

}  // namespace
}  // namespace vellico::data::testing
