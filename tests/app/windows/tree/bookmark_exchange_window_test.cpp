// "Import Bookmarks..." and "Export Bookmarks..." as the menu runs them: the
// file chosen, the progress window, the box with the counts or the error.
#include "app/windows/bookmark_exchange_window.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "tests/app/windows/tree/app_tree_fixture.h"
#include "ui/message_box.h"
#include "ui/scripted_user.h"

namespace vellico::app::testing {
namespace {

// Drives bookmark import and export from end to end with the user's part scripted. Each test
// replaces the file dialog with a canned answer, queues the key presses on a ScriptedUser, then
// calls the import or export function and examines the recorded messages, the stored tables or the
// written file. The answer and the keys must be in place before the call, since the call itself
// runs through the dialog and the closing box.
QString fixture(const char* name) {
  return QStringLiteral(EXCHANGE_FIXTURES "/") + QLatin1String(name);
}

class BookmarkExchangeWindowTest : public AppTreeTest {
 protected:
  void SetUp() override {
    AppTreeTest::SetUp();
    openTables();
  }
  void TearDown() override {
    // The chooser set by choose() holds this fixture's pointer, so it is cleared before the
    // fixture goes away; otherwise a later call could write to counters that no longer exist.
    setBookmarkFileChooser({});
    closeTables();
    AppTreeTest::TearDown();
  }

  // The file dialogs answered with `path` (nullopt: cancelled); `saves`
  // counts the dialogs that asked for a file to write.
  void choose(std::optional<QString> path) {
    setBookmarkFileChooser([this, path](bool save) {
      saves_ += save ? 1 : 0;
      // Counts open and save dialogs alike, so an import leaves dialogs_ at 1 and saves_ at 0.
      ++dialogs_;
      return path;
    });
  }

  int dialogs_ = 0;
  int saves_ = 0;
};

TEST_F(BookmarkExchangeWindowTest, ImportShowsTheCountsAndKeepsTheUseCounters) {
  choose(fixture("chromium.html"));
  ui::ScriptedUser user(5000);
  user.pressReturn();
  EXPECT_TRUE(importBookmarksWindow(0));
  // The streamed front() is evaluated only when the check fails, which is when the list has an
  // entry.
  EXPECT_TRUE(user.errors().empty()) << user.errors().front();
  EXPECT_EQ(dialogs_, 1);
  EXPECT_EQ(saves_, 0);
  ASSERT_EQ(user.messages().size(), 1u);
  EXPECT_EQ(user.messages()[0].caption, "Import Bookmarks");
  // The one cut folder name is the 20-character "A folder name far lo" in the stored folders
  // below.
  EXPECT_EQ(user.messages()[0].text,
            "chromium.html imported.\n\n"
            "Added: 5 bookmarks, 3 new folders\n"
            "Skipped as already there: 0\n"
            "Skipped by kind: none\n"
            "Cut to fit the data files' fields, kept whole beside them: 1 title, 1 folder name");
  // The bookmark outside every folder is Unfiled: no folder stands for it.
  EXPECT_EQ(storedFolders(),
            (std::vector<std::string>{"A folder name far lo", "Bookmarks Toolbar", "news"}));
  EXPECT_EQ(storedBookmarks().size(), 5u);
  // Both counters must read 1 afterwards, so any use the import adds has to be given back.
  EXPECT_EQ(globals().folderUsed, 1);
  EXPECT_EQ(globals().bookmarkUsed, 1);
}

TEST_F(BookmarkExchangeWindowTest, ARefusedFileIsReportedAndNothingIsWritten) {
  // A folder that exists beforehand lets the test tell an untouched table from an emptied one.
  addFolder("Mine");
  choose(fixture("truncated.html"));
  ui::ScriptedUser user(5000);
  user.pressReturn();
  EXPECT_FALSE(importBookmarksWindow(0));
  ASSERT_EQ(user.messages().size(), 1u);
  EXPECT_EQ(user.messages()[0].caption, "Import Bookmarks");
  EXPECT_NE(user.messages()[0].text.find("truncated.html is cut short"), std::string::npos)
      << user.messages()[0].text;
  EXPECT_NE(user.messages()[0].text.find("nothing was imported."), std::string::npos);
  EXPECT_EQ(storedFolders(), std::vector<std::string>{"Mine"});
  EXPECT_TRUE(storedBookmarks().empty());
}

TEST_F(BookmarkExchangeWindowTest, ACancelledDialogDoesNothing) {
  choose(std::nullopt);
  ui::ScriptedUser user(2000);
  EXPECT_FALSE(importBookmarksWindow(0));
  EXPECT_FALSE(exportBookmarksWindow(0));
  // One dialog for each of the two calls.
  EXPECT_EQ(dialogs_, 2);
  EXPECT_TRUE(user.messages().empty());
  EXPECT_TRUE(user.errors().empty()) << user.errors().front();
}

TEST_F(BookmarkExchangeWindowTest, ExportWritesTheFileAndSaysWhere) {
  addFolder("Work");
  addBookmark({"Mail", "Work", "https://mail.example/", "notes"});
  const QString path = QDir::currentPath() + "/out.html";
  choose(path);
  ui::ScriptedUser user(5000);
  user.pressReturn();
  EXPECT_TRUE(exportBookmarksWindow(0));
  EXPECT_EQ(saves_, 1);
  ASSERT_EQ(user.messages().size(), 1u);
  EXPECT_EQ(user.messages()[0].caption, "Export Bookmarks");
  EXPECT_EQ(user.messages()[0].text,
            "Exported 1 bookmark in 1 folder to " + path.toStdString() + ".");
  QFile file(path);
  // Asserted, since reading an unopened file would only blur the failure.
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readAll().contains("<DT><A HREF=\"https://mail.example/\">Mail</A>"));
}

}  // namespace
}  // namespace vellico::app::testing
