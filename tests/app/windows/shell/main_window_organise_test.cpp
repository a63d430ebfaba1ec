// The main window's find entry, its Bookmarks and Setup items, and what it
// keeps in the profile and the desktop's autostart folder, on the real
// window driven by the scripted user.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/windows/about_window.h"
#include "app/windows/bookmark_form.h"
#include "app/windows/folder_form.h"
#include "app/windows/main_procedure.h"
#include "app/windows/main_window_description.h"
#include "app/windows/main_window_settings.h"
#include "app/windows/relation_tree.h"
#include "platform/desktop/profile.h"
#include "tests/app/windows/shell/shell_fixture.h"
#include "ui/message_box.h"
#include "ui/scripted_user.h"

namespace vellico::app::testing {
namespace {

using ui::ScriptedUser;

class MainWindowOrganiseTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    openTables();
    for (const char* name : {"Home", "Work"}) addFolder(name);
    addBookmark({"Alpha", "Home", "https://alpha.example/", "garden notes"});
    addBookmark({"Beta", "Work", "https://beta.example/", ""});
    addBookmark({"Loose", "", "https://loose.example/", "garden"});
    closeTables();
  }

  static void continueAfterSplash(ScriptedUser& user) { user.click(AboutControl::kButton2); }

  static std::string profileValue(const char* key) {
    return platform::desktopProfile().value("vellic", key).value_or("").toStdString();
  }
};

TEST_F(MainWindowOrganiseTest, TypingInTheFindEntryFiltersTheTreeAndEscapeGivesItBack) {
  ScriptedUser user;
  continueAfterSplash(user);
  std::vector<std::string> found, cleared;
  int focusAfterFind = 0, focusAfterEscape = 0;
  user.key(0, Qt::Key_F, Qt::ControlModifier)
      .act([&](ui::Window& w) { focusAfterFind = w.focused(); })
      .type(MainControl::kFindEntry, "GARDEN")
      .pause()
      .act([&](ui::Window& w) { found = treeRows(w); })
      .key(MainControl::kFindEntry, Qt::Key_Escape)
      .pause()
      .act([&](ui::Window& w) {
        cleared = treeRows(w);
        focusAfterEscape = w.focused();
        EXPECT_EQ(w.text(MainControl::kFindEntry), "");
      })
      .closeWindow();
  mainProcedure();
  EXPECT_TRUE(user.finished()) << user.remaining() << " steps left";
  EXPECT_TRUE(user.errors().empty()) << user.errors().front();
  EXPECT_EQ(focusAfterFind, MainControl::kFindEntry);
  EXPECT_EQ(found, (std::vector<std::string>{std::string(kTreeHint), "Home", "Alpha", "Unfiled",
                                             "Loose"}));
  EXPECT_EQ(cleared, (std::vector<std::string>{std::string(kTreeHint), "Home", "Work", "Unfiled"}));
  EXPECT_EQ(focusAfterEscape, MainControl::kRelTree);
}

TEST_F(MainWindowOrganiseTest, NewBookmarkFromTheMenuAndCtrlNFilesIntoTheSelectedFolder) {
  ScriptedUser user;
  continueAfterSplash(user);
  user.clickEntry(MainControl::kRelTree, 3)  // Work
      .key(MainControl::kRelTree, Qt::Key_N, Qt::ControlModifier)
      .expectTitle("Record Will Be Added")
      .type(BookmarkFormControl::kTitle, "Gamma")
      .type(BookmarkFormControl::kAddress, "https://gamma.example/")
      .click(BookmarkFormControl::kOk)
      .chooseMenu(MainControl::kNewFolder)
      .expectTitle("Record Will Be Added")
      .type(FolderFormControl::kFolder, "Books")
      .click(FolderFormControl::kOk)
      .closeWindow();
  mainProcedure();
  EXPECT_TRUE(user.finished()) << user.remaining() << " steps left";
  EXPECT_TRUE(user.errors().empty()) << user.errors().front();
  openTables();
  EXPECT_EQ(storedFolders(), (std::vector<std::string>{"Books", "Home", "Work"}));
  EXPECT_EQ(storedBookmarks().back(), (Bookmark{"Gamma", "Work", "https://gamma.example/", ""}));
  closeTables();
}

TEST_F(MainWindowOrganiseTest, TheTitleOrderAndThePlaceOfTheWindowAreKeptForTheNextStart) {
  // First run: sort by title, move and size the window.
  {
    ScriptedUser user;
    continueAfterSplash(user);
    user.chooseMenu(MainControl::kSortByTitle)
        .act([](ui::Window& w) { w.handle()->setGeometry(120, 90, 500, 600); })
        .pause()
        .closeWindow();
    mainProcedure();
    EXPECT_TRUE(user.errors().empty()) << user.errors().front();
  }
  EXPECT_EQ(profileValue(kSortByTitleKey), "1");
  std::istringstream kept(profileValue(kWindowPlacementKey));
  int x = 0, y = 0, width = 0, height = 0, maximised = 1;
  ASSERT_TRUE(kept >> x >> y >> width >> height >> maximised) << profileValue(kWindowPlacementKey);
  EXPECT_EQ(width, 500);
  EXPECT_EQ(height, 600);
  EXPECT_EQ(maximised, 0);
  // Second run: both come back; the tree grew with the window.
  ScriptedUser user;
  continueAfterSplash(user);
  QSize windowSize, treeSize;
  bool checked = false;
  user.act([&](ui::Window& w) {
        windowSize = w.handle()->size();
        treeSize = w.widget(MainControl::kRelTree)->size();
        checked = w.menuAction(MainControl::kSortByTitle)->isChecked();
      })
      .closeWindow();
  mainProcedure();
  EXPECT_EQ(windowSize, QSize(500, 600));
  EXPECT_TRUE(checked);
  EXPECT_GT(treeSize.height(), 400);
  EXPECT_GT(treeSize.width(), 400);
}

TEST_F(MainWindowOrganiseTest, StartWithTheDesktopWritesAndRemovesTheAutostartEntry) {
  const std::filesystem::path entry = folder_ / "config" / "autostart" / "vellico.desktop";
  ScriptedUser user;
  continueAfterSplash(user);
  std::string written;
  bool existsAfterOff = true;
  user.chooseMenu(MainControl::kStartWithDesktop)
      .act([&](ui::Window&) {
        std::ifstream file(entry);
        std::stringstream text;
        text << file.rdbuf();
        written = text.str();
      })
      .chooseMenu(MainControl::kStartWithDesktop)
      .act([&](ui::Window&) { existsAfterOff = std::filesystem::exists(entry); })
      .closeWindow();
  mainProcedure();
  EXPECT_TRUE(user.errors().empty()) << user.errors().front();
  EXPECT_NE(written.find("[Desktop Entry]\nType=Application\nName=Vellico\n"), std::string::npos)
      << written;
  EXPECT_NE(written.find("\nExec=" + installedLauncher() + "\n"), std::string::npos) << written;
  EXPECT_FALSE(existsAfterOff);
}

TEST_F(MainWindowOrganiseTest, AnAutostartEntryThatCannotBeWrittenIsSaidAndLeftOff) {
  // A file where the folder should be: nothing can be written below it.
  std::filesystem::create_directories(folder_ / "config");
  std::ofstream(folder_ / "config" / "autostart") << "not a folder";
  ScriptedUser user;
  continueAfterSplash(user);
  bool checked = true;
  user.chooseMenu(MainControl::kStartWithDesktop)
      .answer(ui::kButtonOk)
      .act([&](ui::Window& w) {
        checked = w.menuAction(MainControl::kStartWithDesktop)->isChecked();
      })
      .closeWindow();
  mainProcedure();
  ASSERT_EQ(user.messages().size(), 1u);
  EXPECT_EQ(user.messages()[0].caption, "Start with the Desktop");
  EXPECT_NE(user.messages()[0].text.find("could not be written"), std::string::npos);
  EXPECT_FALSE(checked);
}

}  // namespace
}  // namespace vellico::app::testing
