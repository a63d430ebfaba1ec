// The folder and bookmark tree in a window laid out and looped like the
// main window: loaded at start, rebuilt when the window gains focus, its
// events handed to the tree routines. Every flow is checked in the list the
// control shows and in the tables on disk.
#include "app/relation_tree.h"

#include <gtest/gtest.h>

#include <QTreeView>
#include <string>
#include <vector>

#include "app/bookmark_form.h"
#include "app/folder_form.h"
#include "tests/app_tree/app_tree_fixture.h"
#include "ui/message_box.h"
#include "ui/scripted_user.h"
#include "ui/window.h"

namespace vellico::app::testing {
namespace {

// Runs the tree in a real window under a scripted user and compares the lines it shows with the
// records in the tables. A test seeds the tables, queues its steps and calls run, which loads the
// tree, opens the window and passes its events to the tree until the window closes. Checks on a
// passing state are made inside the script, between two steps, while those on the final state
// follow run, because the tree outlives the window. Entries are numbered from 1 with the hint line
// first, so entry n is index n - 1 in the list of shown lines.
constexpr int kTree = 1;

// Each line as "level loaded text".
std::vector<std::string> shown(const RelationTree& tree) {
  std::vector<std::string> lines;
  const auto& entries = tree.entries();
  for (std::size_t p = 1; p <= entries.count(); ++p) {
    const RelTreeEntry& e = entries.at(p);
    lines.push_back(std::to_string(e.level) + " " + std::to_string(e.loaded) + " " +
                    std::string(e.display.trimmed()));
  }
  return lines;
}

// The hint has level 0, which sets it apart from folders at 1 and bookmarks at 2.
const std::string kHintLine = "0 0 " + std::string(kTreeHint);

class RelationTreeTest : public AppTreeTest {
 protected:
  void SetUp() override {
    AppTreeTest::SetUp();
    openTables();
  }
  void TearDown() override {
    closeTables();
    AppTreeTest::TearDown();
  }

  // Empty (no bookmarks), Home (two), Misc (one filed as "MISC"), Work (one).
  void seed() {
    // Folders are added out of order on purpose, as the tree has to list them by key: Empty, Home,
    // Misc, Work. Bookmarks are read back in the order added, so Beta is index 2 in
    // storedBookmarks.
    for (const char* name : {"Work", "Home", "Misc", "Empty"}) addFolder(name);
    addBookmark({"Alpha", "Home", "https://alpha.example/", "first"});
    addBookmark({"Gamma", "Work", "https://gamma.example/", ""});
    addBookmark({"Beta", "Home", "www.beta.example", ""});
    addBookmark({"Odd", "MISC", "https://odd.example/", ""});
  }

  // Runs the host window until the script closes it.
  void run(ui::ScriptedUser& user) {
    ui::WindowDescription description;
    description.title = "Vellico";
    description.width = 157;
    description.height = 201;
    description.controls = {tree.control(kTree)};
    ui::Window window(description);
    // The folders are loaded before the window opens, and configure follows once it is open. A
    // failure while loading is therefore met before the first event.
    tree.loadFolders(window);
    window.open();
    tree.configure(window);
    while (window.accept()) {
      // The refresh comes before handleEvent, so the tree routines work on entries that already
      // match the tables.
      if (window.event() == ui::Event::GainFocus) tree.refreshOnFocus(window);
      tree.handleEvent(window);
    }
    window.close();
    EXPECT_TRUE(user.errors().empty()) << user.errors().front();
    EXPECT_TRUE(user.finished()) << user.remaining() << " steps left";
  }

  // Collects the addresses the tree asks to open, so no browser is started. It is declared before
  // tree because the tree's callback writes to it and must not outlive it.
  std::vector<std::string> opened;
  RelationTree tree{[this](std::string_view address) { opened.emplace_back(address); }};
};

TEST_F(RelationTreeTest, AnEmptyFolderTableShowsOnlyTheHintLine) {
  ui::ScriptedUser user(5000);
  user.closeWindow();
  run(user);
  EXPECT_EQ(shown(tree), std::vector<std::string>{kHintLine});
  // Compares the untrimmed field, so leading blanks that shown would hide make this fail.
  EXPECT_EQ(tree.entries().at(1).display.text().substr(0, 40), kTreeHint);
}

TEST_F(RelationTreeTest, FoldersAreLeavesOrCollapsedWithTheirColoursAndIcons) {
  seed();
  ui::ScriptedUser user(5000);
  user.act([&](ui::Window& w) {
        auto* view = static_cast<QTreeView*>(w.widget(kTree));
        // Counts the top-level rows only: the hint and four folders. Bookmarks would be children
        // and are not loaded before their folder is expanded.
        EXPECT_EQ(view->model()->rowCount(), 5);
        EXPECT_EQ(w.choice(kTree), 1u);  // the first entry is selected
      })
      .closeWindow();
  run(user);
  // A bookmark filed under another letter case still makes its folder
  // expandable.
  EXPECT_EQ(shown(tree), (std::vector<std::string>{kHintLine, "1 0 Empty", "-1 0 Home", "-1 0 Misc",
                                                   "-1 0 Work"}));
  // Entry 2 is Empty, the first folder in key order.
  const RelTreeEntry& folder = tree.entries().at(2);
  EXPECT_EQ(folder.icon, 1);
  EXPECT_EQ(folder.normalFg, -1);
  EXPECT_EQ(tree.entries().at(1).icon, 0);
  // The hint stands for no record, so it has no position to read one back from.
  EXPECT_TRUE(tree.entries().at(1).position.trimmed().empty());
}

TEST_F(RelationTreeTest, ExpandAndCollapseByBoxAndByCtrlArrows) {
  seed();
  // Expanding puts Home's bookmarks right below it and moves the later folders down, so Misc goes
  // from entry 4 to 6.
  const std::vector<std::string> homeOpen = {kHintLine,  "1 0 Empty", "1 1 Home", "2 0 Alpha",
                                             "2 0 Beta", "-1 0 Misc", "-1 0 Work"};
  const std::vector<std::string> closed = {kHintLine, "1 0 Empty", "-1 0 Home", "-1 0 Misc",
                                           "-1 0 Work"};
  ui::ScriptedUser user(5000);
  // Entry 3 is Home, after the hint and Empty. The arrow keys act on the selected entry, which is
  // why a click on the entry comes before each series of them.
  user.clickExpandBox(kTree, 3)
      .act([&](ui::Window&) {
        EXPECT_EQ(shown(tree), homeOpen);
        // The expanded folders are tracked in a list of their own: it holds one entry while Home
        // is open and must be empty again after the collapse, or a rebuild would reopen it.
        EXPECT_EQ(tree.loadedEntries().count(), 1u);
        const RelTreeEntry& bookmark = tree.entries().at(4);
        EXPECT_EQ(bookmark.normalFg, 255);
        EXPECT_EQ(bookmark.icon, 2);
      })
      .clickExpandBox(kTree, 3)
      .act([&](ui::Window&) {
        EXPECT_EQ(shown(tree), closed);
        EXPECT_EQ(tree.loadedEntries().count(), 0u);
      })
      .clickEntry(kTree, 3)
      .key(kTree, Qt::Key_Right, Qt::ControlModifier)
      .act([&](ui::Window&) { EXPECT_EQ(shown(tree), homeOpen); })
      .key(kTree, Qt::Key_Right, Qt::ControlModifier)  // already expanded: nothing
      .act([&](ui::Window&) { EXPECT_EQ(shown(tree), homeOpen); })
      .key(kTree, Qt::Key_Left, Qt::ControlModifier)
      .act([&](ui::Window&) { EXPECT_EQ(shown(tree), closed); })
      // Misc's bookmark is filed as "MISC": expanding compares exactly and
      // lists nothing, and collapsing makes it expandable again.
      .clickEntry(kTree, 4)
      .key(kTree, Qt::Key_Right, Qt::ControlModifier)
      .act([&](ui::Window&) { EXPECT_EQ(shown(tree)[3], "1 1 Misc"); })
      .key(kTree, Qt::Key_Left, Qt::ControlModifier)
      .act([&](ui::Window&) { EXPECT_EQ(shown(tree), closed); })
      .closeWindow();
  run(user);
}

TEST_F(RelationTreeTest, GainingFocusRebuildsFromTheTablesKeepingExpansionsAndSelection) {
  seed();
  ui::ScriptedUser user(5000);
  // With Home open the entries run hint, Empty, Home, Alpha, Beta, Misc, Work, so Work is 7 and
  // Beta is 5.
  user.clickExpandBox(kTree, 3)
      .clickExpandBox(kTree, 7)  // Work, below Home's two bookmarks and Misc
      .clickEntry(kTree, 5)      // Beta
      .act([&](ui::Window& w) {
        // Another copy of the program adds a folder before Home and a
        // bookmark to Home, and deletes Gamma.
        addFolder("Books");
        addBookmark({"Delta", "Home", "https://delta.example/", ""});
        readBookmark("Gamma", "Work");
        // Deletes the record just read into the buffer, without telling the tree, which goes on
        // showing Gamma until it is rebuilt.
        store::Delete(data::bookmarkTable);
        ASSERT_EQ(lastError(), 0);
        // The event is posted because nothing here takes the focus away and gives it back. The
        // result is checked in a separate step, so that the window's loop can handle the event in
        // between.
        w.post(ui::Event::GainFocus);
      })
      .act([&](ui::Window& w) {
        // Work stays "1 1" although its only bookmark is gone: the expansion is remembered by
        // folder and does not depend on there being children.
        EXPECT_EQ(shown(tree), (std::vector<std::string>{kHintLine, "1 0 Books", "1 0 Empty",
                                                         "1 1 Home", "2 0 Alpha", "2 0 Beta",
                                                         "2 0 Delta", "-1 0 Misc", "1 1 Work"}));
        // The selection follows the record and not the number. Books, inserted above, moves Beta
        // from entry 5 to 6.
        EXPECT_EQ(w.choice(kTree), 6u);  // Beta again
      })
      .closeWindow();
  run(user);
}

TEST_F(RelationTreeTest, PropertiesOnEachLevelOpensItsFormAndStoresTheChange) {
  seed();
  ui::ScriptedUser user(5000);
  // The separator does not count as a choice, so 1 is Properties and 2 is Delete.
  user.clickExpandBox(kTree, 3)
      // The hint line: the menu shows, and neither item does anything.
      .rightClickEntry(kTree, 1)
      .choosePopup(1)
      .rightClickEntry(kTree, 1)
      .choosePopup(2)
      // A bookmark.
      .rightClickEntry(kTree, 5)
      .choosePopup(1)
      .expectTitle("Record Will Be Changed  (Beta)")
      .type(BookmarkFormControl::kTitle, " two")
      .click(BookmarkFormControl::kOk)
      .act([&](ui::Window& w) {
        EXPECT_EQ(shown(tree)[4], "2 0 Beta two");
        EXPECT_EQ(w.choice(kTree), 5u);
      })
      // A folder: renamed, it moves in key order and is selected there.
      .rightClickEntry(kTree, 2)
      .choosePopup(1)
      .expectTitle("Record Will Be Changed  (Empty)")
      .key(FolderFormControl::kFolder, Qt::Key_A, Qt::ControlModifier)
      .type(FolderFormControl::kFolder, "Zoo")
      .click(FolderFormControl::kOk)
      .act([&](ui::Window& w) {
        EXPECT_EQ(shown(tree).back(), "1 0 Zoo");
        // Empty was entry 2 and becomes the last one as Zoo. With Home still open that is entry 7,
        // so keeping the old number would select the wrong line.
        EXPECT_EQ(w.choice(kTree), tree.entries().count());
      })
      .closeWindow();
  run(user);
  // Two menus on the hint, one on Beta and one on Empty.
  EXPECT_EQ(user.popups().size(), 4u);
  EXPECT_EQ(user.popups().front(), (std::vector<std::string>{"&Properties", "-", "&Delete"}));
  EXPECT_EQ(storedFolders(), (std::vector<std::string>{"Home", "Misc", "Work", "Zoo"}));
  EXPECT_EQ(storedBookmarks()[2].title, "Beta two");
}

TEST_F(RelationTreeTest, DeleteOnEachLevelAsksAndRemovesOnlyThatRecord) {
  seed();
  ui::ScriptedUser user(5000);
  // Positions shift as records go: once Alpha is deleted Beta takes entry 4, and Home stays at 3
  // because it lies above both.
  user.clickExpandBox(kTree, 3)
      .rightClickEntry(kTree, 4)  // Alpha
      .choosePopup(2)
      .answer(ui::kButtonCancel)
      .act([&](ui::Window&) { EXPECT_EQ(shown(tree)[3], "2 0 Alpha"); })
      .rightClickEntry(kTree, 4)
      .choosePopup(2)
      .answer(ui::kButtonOk)
      .act([&](ui::Window&) { EXPECT_EQ(shown(tree)[3], "2 0 Beta"); })
      .rightClickEntry(kTree, 3)  // Home, with Beta still in it
      .choosePopup(2)
      .answer(ui::kButtonNo)
      .act([&](ui::Window&) {
        // Home disappears together with the line for Beta. Beta is kept in the table but has no
        // folder to be listed under, so only the tables can show that it survived.
        EXPECT_EQ(shown(tree),
                  (std::vector<std::string>{kHintLine, "1 0 Empty", "-1 0 Misc", "-1 0 Work"}));
      })
      .closeWindow();
  run(user);
  ASSERT_EQ(user.messages().size(), 3u);
  EXPECT_EQ(user.messages()[0].caption, "Confirm Delete");
  EXPECT_EQ(storedFolders(), (std::vector<std::string>{"Empty", "Misc", "Work"}));
  // The folder's bookmark stays, unfiled.
  EXPECT_EQ(storedBookmarks(),
            (std::vector<Bookmark>{{"Gamma", "Work", "https://gamma.example/", ""},
                                   {"Beta", "", "www.beta.example", ""},
                                   {"Odd", "MISC", "https://odd.example/", ""}}));
}

TEST_F(RelationTreeTest, DoubleClickOpensABookmarkAndEditsAFolderAndIgnoresTheHint) {
  seed();
  // Set from inside the script, since the window no longer exists once run has returned.
  bool minimised = false;
  ui::ScriptedUser user(5000);
  // Entry 3 is tried while Home is still collapsed, and the double click edits the folder. Entry 5
  // is Beta only after the expand box has been clicked.
  user.doubleClickEntry(kTree, 1)
      .act([&](ui::Window& w) { EXPECT_FALSE(w.isMinimized()); })
      .doubleClickEntry(kTree, 3)
      .expectTitle("Record Will Be Changed  (Home)")
      .click(FolderFormControl::kCancel)
      .clickExpandBox(kTree, 3)
      .doubleClickEntry(kTree, 5)
      .act([&](ui::Window& w) { minimised = w.isMinimized(); })
      .closeWindow();
  run(user);
  EXPECT_TRUE(minimised);
  // Exactly one address, passed on as stored without a scheme added. The hint and the folder must
  // not add any.
  EXPECT_EQ(opened, std::vector<std::string>{"www.beta.example"});
  EXPECT_EQ(storedFolders(), (std::vector<std::string>{"Empty", "Home", "Misc", "Work"}));
}

TEST_F(RelationTreeTest, AnEntryDeletedByAnotherCopyIsNotEditedButTheTreeRebuilt) {
  seed();
  ui::ScriptedUser user(5000);
  user.clickExpandBox(kTree, 3)
      .act([&](ui::Window&) {
        // No focus event follows this delete, so the tree still shows Alpha and the menu opens on
        // a record that is gone. The failed read then brings one message box and a rebuild, and
        // Beta moves up to entry 4.
        readBookmark("Alpha", "Home");
        store::Delete(data::bookmarkTable);
        ASSERT_EQ(lastError(), 0);
      })
      .rightClickEntry(kTree, 4)
      .choosePopup(1)
      .answer(ui::kButtonOk)
      .act([&](ui::Window&) { EXPECT_EQ(shown(tree)[3], "2 0 Beta"); })
      .closeWindow();
  run(user);
  ASSERT_EQ(user.messages().size(), 1u);
  EXPECT_EQ(user.messages()[0].caption, "Record Retrieval Error");
  EXPECT_EQ(storedBookmarks().size(), 3u);
}

TEST_F(RelationTreeTest, AFailingReadWarnsAndClosesTheWindow) {
  seed();
  // Empty is first in key order, so loading fails at the first folder and no folder line is added.
  store::Close(data::bookmarkTable);  // the probe for Empty's bookmarks fails
  ui::ScriptedUser user(5000);
  user.answer(ui::kButtonOk);  // no close step: the tree closes the window
  run(user);
  ASSERT_EQ(user.messages().size(), 1u);
  EXPECT_EQ(user.messages()[0].caption, "Record Retrieval Error");
  EXPECT_NE(user.messages()[0].text.find("record from the vellic file."), std::string::npos)
      << user.messages()[0].text;
  EXPECT_EQ(shown(tree), std::vector<std::string>{kHintLine});
  // Puts back the state that the fixture's closeTables expects to find.
  store::Open(data::bookmarkTable, data::kTableOpenMode);
  ASSERT_EQ(lastError(), 0);
}

}  // namespace
}  // namespace vellico::app::testing
