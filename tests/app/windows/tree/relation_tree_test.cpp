// The folder and bookmark tree in a window laid out and looped like the
// main window: loaded at start, rebuilt when the window gains focus, its
// events handed to the tree routines. Every flow is checked in the list the
// control shows and in the tables on disk.
#include "app/windows/relation_tree.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTreeView>
#include <memory>
#include <string>
#include <vector>

#include "app/windows/bookmark_form.h"
#include "app/windows/clipboard_monitor.h"
#include "app/windows/folder_form.h"
#include "repository/field_text.h"
#include "tests/app/windows/tree/app_tree_fixture.h"
#include "ui/message_box.h"
#include "ui/scripted_user.h"
#include "ui/shown_text.h"
#include "ui/tree_list_model.h"
#include "ui/window.h"

namespace vellico::app::testing {
namespace {

constexpr int kTree = 1;
constexpr int kStatus = 2;

// Each line as "level loaded text".
std::vector<std::string> shown(const RelationTree& tree) {
  std::vector<std::string> lines;
  const auto& entries = tree.entries();
  for (std::size_t p = 1; p <= entries.count(); ++p) {
    const RelTreeEntry& e = entries.at(p);
    lines.push_back(std::to_string(e.level) + " " + std::to_string(e.loaded) + " " + e.display);
  }
  return lines;
}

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
    description.controls = {tree.control(kTree), ui::fixedText(kStatus, "", 3, 190, 150, 9)};
    tree.setStatusLine(kStatus);
    tree.attach(repository());
    ui::Window window(description);
    tree.loadFolders(window);
    window.open();
    tree.configure(window);
    while (window.accept()) {
      if (window.event() == ui::Event::GainFocus) tree.refreshOnFocus(window);
      tree.handleEvent(window);
    }
    window.close();
    EXPECT_TRUE(user.errors().empty()) << user.errors().front();
    EXPECT_TRUE(user.finished()) << user.remaining() << " steps left";
  }

  std::vector<std::string> opened;
  RelationTree tree{[this](std::string_view address) { opened.emplace_back(address); }};
};

TEST_F(RelationTreeTest, AnEmptyFolderTableShowsOnlyTheHintLine) {
  ui::ScriptedUser user(5000);
  user.closeWindow();
  run(user);
  EXPECT_EQ(shown(tree), std::vector<std::string>{kHintLine});
  EXPECT_EQ(tree.entries().at(1).display.substr(0, 40), kTreeHint);
}

TEST_F(RelationTreeTest, FoldersAreLeavesOrCollapsedWithTheirColoursAndIcons) {
  seed();
  ui::ScriptedUser user(5000);
  user.act([&](ui::Window& w) {
        auto* view = static_cast<QTreeView*>(w.widget(kTree));
        EXPECT_EQ(view->model()->rowCount(), 5);
        EXPECT_EQ(w.choice(kTree), 1u);  // the first entry is selected
      })
      .closeWindow();
  run(user);
  // A bookmark filed under another letter case still makes its folder
  // expandable.
  EXPECT_EQ(shown(tree), (std::vector<std::string>{kHintLine, "1 0 Empty", "-1 0 Home", "-1 0 Misc",
                                                   "-1 0 Work"}));
  const RelTreeEntry& folder = tree.entries().at(2);
  EXPECT_EQ(folder.icon, 1);
  EXPECT_EQ(folder.normalFg, -1);
  EXPECT_EQ(tree.entries().at(1).icon, 0);
  EXPECT_EQ(tree.entries().at(1).id, 0u);
}

TEST_F(RelationTreeTest, ExpandAndCollapseByBoxAndByCtrlArrows) {
  seed();
  const std::vector<std::string> homeOpen = {kHintLine,  "1 0 Empty", "1 1 Home", "2 0 Alpha",
                                             "2 0 Beta", "-1 0 Misc", "-1 0 Work"};
  const std::vector<std::string> closed = {kHintLine, "1 0 Empty", "-1 0 Home", "-1 0 Misc",
                                           "-1 0 Work"};
  ui::ScriptedUser user(5000);
  user.clickExpandBox(kTree, 3)
      .act([&](ui::Window&) {
        EXPECT_EQ(shown(tree), homeOpen);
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
      // Misc's bookmark is filed as "MISC": it belongs to Misc all the same,
      // as the folder key sees it, so it is never out of reach.
      .clickEntry(kTree, 4)
      .key(kTree, Qt::Key_Right, Qt::ControlModifier)
      .act([&](ui::Window&) {
        EXPECT_EQ(shown(tree)[3], "1 1 Misc");
        EXPECT_EQ(shown(tree)[4], "2 0 Odd");
      })
      .key(kTree, Qt::Key_Left, Qt::ControlModifier)
      .act([&](ui::Window&) { EXPECT_EQ(shown(tree), closed); })
      .closeWindow();
  run(user);
}

TEST_F(RelationTreeTest, GainingFocusRebuildsFromTheTablesKeepingExpansionsAndSelection) {
  seed();
  ui::ScriptedUser user(5000);
  user.clickExpandBox(kTree, 3)
      .clickExpandBox(kTree, 7)  // Work, below Home's two bookmarks and Misc
      .clickEntry(kTree, 5)      // Beta
      .act([&](ui::Window& w) {
        // Another copy of the program adds a folder before Home and a
        // bookmark to Home, and deletes Gamma.
        addFolder("Books");
        addBookmark({"Delta", "Home", "https://delta.example/", ""});
        readBookmark("Gamma", "Work");
        store::Delete(data::bookmarkTable);
        ASSERT_EQ(lastError(), 0);
        w.post(ui::Event::GainFocus);
      })
      .act([&](ui::Window& w) {
        EXPECT_EQ(shown(tree), (std::vector<std::string>{kHintLine, "1 0 Books", "1 0 Empty",
                                                         "1 1 Home", "2 0 Alpha", "2 0 Beta",
                                                         "2 0 Delta", "-1 0 Misc", "1 1 Work"}));
        EXPECT_EQ(w.choice(kTree), 6u);  // Beta again
      })
      .closeWindow();
  run(user);
}

// A focus gain with nothing committed since the last read reads no table:
// the lines stay as they were, untouched.
TEST_F(RelationTreeTest, GainingFocusWithNothingChangedKeepsTheLinesWithoutReading) {
  seed();
  std::uint64_t revision = 0;
  ui::ScriptedUser user(5000);
  user.clickExpandBox(kTree, 3)
      .act([&](ui::Window& w) {
        revision = tree.entries().revision();
        w.post(ui::Event::GainFocus);
      })
      .act([&](ui::Window& w) {
        EXPECT_EQ(tree.entries().revision(), revision);
        // A commit by another copy is seen at the next focus.
        addBookmark({"Delta", "Home", "https://delta.example/", ""});
        w.post(ui::Event::GainFocus);
      })
      .act([&](ui::Window&) {
        EXPECT_NE(tree.entries().revision(), revision);
        EXPECT_EQ(shown(tree)[5], "2 0 Delta");
      })
      .closeWindow();
  run(user);
}

// What this copy and another one change through the repository is applied
// in memory: after the start nothing is read whole, and the expanded
// folders, the selection and the find text stay.
TEST_F(RelationTreeTest, ChangesAreAppliedInMemoryKeepingExpansionsSelectionAndFind) {
  repository::BookmarkRepository& repo = repository();
  const repository::FolderId home = *repo.folderAtPath({"Home"}).value;
  const repository::FolderId work = *repo.folderAtPath({"Work"}).value;
  const auto add = [&](const char* title, repository::FolderId folder) {
    repository::Bookmark b;
    b.title = QString::fromLatin1(title);
    b.address = QStringLiteral("https://%1.example/").arg(QString::fromLatin1(title).toLower());
    b.folder = folder;
    const auto added = repo.addBookmark(b);
    EXPECT_TRUE(added.ok()) << title;
    return added.ok() ? *added.value : 0;
  };
  add("Alpha", home);
  add("Beta", home);
  const repository::BookmarkId gamma = add("Gamma", work);
  ui::ScriptedUser user(5000);
  user.clickExpandBox(kTree, 2)  // Home
      .clickEntry(kTree, 4)      // Beta
      .act([&](ui::Window& w) {
        add("Delta", home);  // as another copy would
        w.post(ui::Event::GainFocus);
      })
      .act([&](ui::Window& w) {
        EXPECT_EQ(shown(tree), (std::vector<std::string>{kHintLine, "1 1 Home", "2 0 Alpha",
                                                         "2 0 Beta", "2 0 Delta", "-1 0 Work"}));
        EXPECT_EQ(w.choice(kTree), 4u);
      })
      .key(kTree, Qt::Key_F2)
      .expectTitle("Record Will Be Changed  (Beta)")
      .type(BookmarkFormControl::kTitle, " two")
      .click(BookmarkFormControl::kOk)
      .act([&](ui::Window& w) {
        EXPECT_EQ(shown(tree)[3], "2 0 Beta two");
        EXPECT_EQ(w.choice(kTree), 4u);
        tree.setFindText(w, "delta");
        repository::Bookmark renamed;
        const repository::Snapshot now = *repo.load().value;
        for (const repository::Bookmark& b : now.bookmarks) {
          if (b.id == gamma) renamed = b;
        }
        renamed.title = QStringLiteral("Gamma delta");
        EXPECT_TRUE(repo.updateBookmark(renamed).ok());
        w.post(ui::Event::GainFocus);
      })
      .act([&](ui::Window&) {
        EXPECT_EQ(shown(tree), (std::vector<std::string>{kHintLine, "1 1 Home", "2 0 Delta",
                                                         "1 1 Work", "2 0 Gamma delta"}));
        EXPECT_TRUE(tree.finding());
      })
      .closeWindow();
  run(user);
  EXPECT_EQ(tree.wholeReads(), 1u);  // the start's
}

// The capture window's "Already in" note follows what the tree applied:
// a bookmark added elsewhere is known at once, and when the one that held
// an address goes, another kept at the same address is named.
TEST_F(RelationTreeTest, TheAlreadyInNoteFollowsTheChangesApplied) {
  repository::BookmarkRepository& repo = repository();
  const auto add = [&](const char* title, const char* folder, const char* address) {
    repository::Bookmark b;
    b.title = QString::fromLatin1(title);
    b.address = QString::fromLatin1(address);
    const auto added = repo.addBookmark(b, {QString::fromLatin1(folder)});
    EXPECT_TRUE(added.ok()) << title;
    return added.ok() ? *added.value : 0;
  };
  const repository::BookmarkId shared = add("Shared", "Home", "https://shared.example/");
  add("Shared too", "Work", "HTTPS://Shared.example");
  ui::ScriptedUser user(5000);
  user.act([&](ui::Window& w) {
        EXPECT_EQ(tree.keptNote("https://shared.example/"), "Already in Home: Shared");
        EXPECT_EQ(tree.keptNote("https://new.example/"), "");
        add("New", "Work", "https://new.example/");
        EXPECT_TRUE(repo.deleteBookmark(shared).ok());
        w.post(ui::Event::GainFocus);
      })
      .act([&](ui::Window&) {
        EXPECT_EQ(tree.keptNote("https://new.example"), "Already in Work: New");
        EXPECT_EQ(tree.keptNote("https://shared.example/"), "Already in Work: Shared too");
      })
      .closeWindow();
  run(user);
  EXPECT_EQ(tree.wholeReads(), 1u);
}

TEST_F(RelationTreeTest, PropertiesOnEachLevelOpensItsFormAndStoresTheChange) {
  seed();
  ui::ScriptedUser user(5000);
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
        EXPECT_EQ(w.choice(kTree), tree.entries().count());
      })
      .closeWindow();
  run(user);
  EXPECT_EQ(user.popups().size(), 4u);
  EXPECT_EQ(user.popups().front(),
            (std::vector<std::string>{"&Properties\tF2", "-", "&Delete\tDel", "-",
                                      "New &Bookmark...\tCtrl+N", "New &Folder...", "-",
                                      "Copy &Address\tCtrl+C", "Move to &Top Level"}));
  EXPECT_EQ(storedFolders(), (std::vector<std::string>{"Home", "Misc", "Work", "Zoo"}));
  EXPECT_EQ(storedBookmarks()[2].title, "Beta two");
}

TEST_F(RelationTreeTest, DeleteOnEachLevelAsksAndRemovesOnlyThatRecord) {
  seed();
  ui::ScriptedUser user(5000);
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
        EXPECT_EQ(shown(tree), (std::vector<std::string>{kHintLine, "1 0 Empty", "-1 0 Misc",
                                                         "-1 0 Work", "-1 0 Unfiled"}));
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
  bool minimised = false;
  ui::ScriptedUser user(5000);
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
  EXPECT_EQ(opened, std::vector<std::string>{"www.beta.example"});
  EXPECT_EQ(storedFolders(), (std::vector<std::string>{"Empty", "Home", "Misc", "Work"}));
}

TEST_F(RelationTreeTest, AnEntryDeletedByAnotherCopyIsNotEditedButTheTreeRebuilt) {
  seed();
  ui::ScriptedUser user(5000);
  user.clickExpandBox(kTree, 3)
      .act([&](ui::Window&) {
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
  repository();
  store::Close(data::bookmarkTable);  // reading the bookmarks fails
  ui::ScriptedUser user(5000);
  user.answer(ui::kButtonOk);  // no close step: the tree closes the window
  run(user);
  ASSERT_EQ(user.messages().size(), 1u);
  EXPECT_EQ(user.messages()[0].caption, "Record Retrieval Error");
  EXPECT_NE(user.messages()[0].text.find("record from the vellic file."), std::string::npos)
      << user.messages()[0].text;
  EXPECT_EQ(shown(tree), std::vector<std::string>{kHintLine});
  store::Open(data::bookmarkTable, data::kTableOpenMode);
  ASSERT_EQ(lastError(), 0);
}

TEST_F(RelationTreeTest, UnfiledHoldsBookmarksWithoutAFolderAndTheyWorkLikeAnyOther) {
  seed();
  addBookmark({"Loose", "", "https://loose.example/", ""});
  addBookmark({"Stray", "Gone", "https://stray.example/", ""});  // a deleted folder's
  const std::vector<std::string> start = {kHintLine,   "1 0 Empty", "-1 0 Home",
                                          "-1 0 Misc", "-1 0 Work", "-1 0 Unfiled"};
  ui::ScriptedUser user(5000);
  user.act([&](ui::Window&) { EXPECT_EQ(shown(tree), start); })
      .clickExpandBox(kTree, 6)
      .act([&](ui::Window&) {
        EXPECT_EQ(shown(tree),
                  (std::vector<std::string>{kHintLine, "1 0 Empty", "-1 0 Home", "-1 0 Misc",
                                            "-1 0 Work", "1 1 Unfiled", "2 0 Loose", "2 0 Stray"}));
      })
      // Unfiled is no folder record: Properties and Delete do nothing.
      .rightClickEntry(kTree, 6)
      .choosePopup(1)
      .rightClickEntry(kTree, 6)
      .choosePopup(2)
      // Its bookmarks open, change and delete.
      .doubleClickEntry(kTree, 7)
      .act([&](ui::Window& w) {
        EXPECT_EQ(opened, std::vector<std::string>{"https://loose.example/"});
        w.restore();
      })
      .rightClickEntry(kTree, 8)
      .choosePopup(1)
      .expectTitle("Record Will Be Changed  (Stray)")
      .type(BookmarkFormControl::kNotes, "found")
      .click(BookmarkFormControl::kOk)
      .clickEntry(kTree, 7)
      .key(kTree, Qt::Key_Delete)
      .answer(ui::kButtonOk)
      .act([&](ui::Window&) {
        EXPECT_EQ(shown(tree),
                  (std::vector<std::string>{kHintLine, "1 0 Empty", "-1 0 Home", "-1 0 Misc",
                                            "-1 0 Work", "1 1 Unfiled", "2 0 Stray"}));
      })
      .closeWindow();
  run(user);
  EXPECT_EQ(user.messages().size(), 1u);  // only the delete's confirmation
  const std::vector<Bookmark> stored = storedBookmarks();
  ASSERT_EQ(stored.size(), 5u);
  // Shown and kept as Unfiled: stored without the folder that is gone.
  EXPECT_EQ(stored.back(), (Bookmark{"Stray", "", "https://stray.example/", "found"}));
}

TEST_F(RelationTreeTest, AFindShowsOnlyTheMatchesExpandedUnderTheirFoldersAndSurvivesARebuild) {
  seed();
  addBookmark({"Loose", "", "https://loose.example/", "about chess"});
  struct Step {
    const char* text;
    std::vector<std::string> lines;
  };
  const Step steps[] = {
      {"BETA", {kHintLine, "1 1 Home", "2 0 Beta"}},
      {"home example", {kHintLine, "1 1 Home", "2 0 Alpha", "2 0 Beta"}},  // folder and address
      {"first alpha", {kHintLine, "1 1 Home", "2 0 Alpha"}},               // notes and title
      {"misc", {kHintLine, "1 1 Misc", "2 0 Odd"}},
      {"chess", {kHintLine, "1 1 Unfiled", "2 0 Loose"}},
      {"alpha jazz", {kHintLine}},
      {"", {kHintLine, "1 0 Empty", "-1 0 Home", "-1 0 Misc", "-1 0 Work", "-1 0 Unfiled"}},
  };
  ui::ScriptedUser user(5000);
  for (const Step& step : steps) {
    user.act([&, step](ui::Window& w) {
      SCOPED_TRACE(step.text);
      tree.setFindText(w, step.text);
      EXPECT_EQ(shown(tree), step.lines);
      // What a find expands is not remembered as the user's.
      EXPECT_EQ(tree.loadedEntries().count(), 0u);
    });
  }
  user.act([&](ui::Window& w) {
        tree.setFindText(w, "example");
        // Another copy adds a match; the rebuild on focus keeps the find.
        addBookmark({"Delta", "Work", "https://delta.example/", ""});
        w.post(ui::Event::GainFocus);
      })
      .act([&](ui::Window&) {
        EXPECT_EQ(shown(tree),
                  (std::vector<std::string>{kHintLine, "1 1 Home", "2 0 Alpha", "2 0 Beta",
                                            "1 1 Misc", "2 0 Odd", "1 1 Work", "2 0 Gamma",
                                            "2 0 Delta", "1 1 Unfiled", "2 0 Loose"}));
      })
      .closeWindow();
  run(user);
}

TEST_F(RelationTreeTest, ReturnOpensF2EditsAndDeleteDeletesTheSelectedEntry) {
  seed();
  ui::ScriptedUser user(5000);
  user.clickEntry(kTree, 3)
      .key(kTree, Qt::Key_Return)  // on a folder: it opens
      .act([&](ui::Window&) { EXPECT_EQ(shown(tree)[2], "1 1 Home"); })
      .clickEntry(kTree, 4)
      .key(kTree, Qt::Key_Return)  // on a bookmark: its address opens
      .act([&](ui::Window& w) {
        EXPECT_EQ(opened, std::vector<std::string>{"https://alpha.example/"});
        EXPECT_TRUE(w.isMinimized());
        w.restore();
      })
      .clickEntry(kTree, 5)
      .key(kTree, Qt::Key_F2)
      .expectTitle("Record Will Be Changed  (Beta)")
      .click(BookmarkFormControl::kCancel)
      .clickEntry(kTree, 5)
      .key(kTree, Qt::Key_Delete)
      .answer(ui::kButtonOk)
      .act([&](ui::Window&) {
        EXPECT_EQ(shown(tree), (std::vector<std::string>{kHintLine, "1 0 Empty", "1 1 Home",
                                                         "2 0 Alpha", "-1 0 Misc", "-1 0 Work"}));
      })
      .closeWindow();
  run(user);
  EXPECT_EQ(storedBookmarks().size(), 3u);
}

TEST_F(RelationTreeTest, NewBookmarksAndFoldersComeFromThePopupMenu) {
  seed();
  ui::ScriptedUser user(8000);
  user.rightClickEntry(kTree, 3)  // Home
      .choosePopup(3)
      .expectTitle("Record Will Be Added")
      .act([&](ui::Window& w) {
        EXPECT_EQ(w.text(BookmarkFormControl::kFolder), "Home");
        EXPECT_EQ(w.text(BookmarkFormControl::kTitle), "");
      })
      .click(BookmarkFormControl::kOk)  // no address yet: nothing is stored
      .type(BookmarkFormControl::kTitle, "Kappa")
      .type(BookmarkFormControl::kAddress, "https://kappa.example/")
      .click(BookmarkFormControl::kOk)
      .act([&](ui::Window& w) {
        EXPECT_EQ(shown(tree)[2], "1 1 Home");
        EXPECT_EQ(shown(tree)[5], "2 0 Kappa");
        EXPECT_EQ(w.choice(kTree), 6u);
      })
      // A folder named as one that exists in another letter case: said
      // plainly, back in the form, and nothing stored.
      .rightClickEntry(kTree, 1)
      .choosePopup(4)
      .expectTitle("Record Will Be Added")
      .type(FolderFormControl::kFolder, "WORK")
      .click(FolderFormControl::kOk)
      .answer(ui::kButtonOk)
      .click(FolderFormControl::kCancel)
      .rightClickEntry(kTree, 1)
      .choosePopup(4)
      .type(FolderFormControl::kFolder, "Travel")
      .click(FolderFormControl::kOk)
      .act([&](ui::Window& w) { EXPECT_EQ(w.choice(kTree), 8u); })
      .closeWindow();
  run(user);
  ASSERT_EQ(user.messages().size(), 1u);
  EXPECT_EQ(user.messages()[0].caption, "Folder Name Taken");
  EXPECT_EQ(storedFolders(), (std::vector<std::string>{"Empty", "Home", "Misc", "Travel", "Work"}));
  EXPECT_EQ(storedBookmarks().back(), (Bookmark{"Kappa", "Home", "https://kappa.example/", ""}));
}

// The drop as the view delivers it: the dragged entry's data dropped on a
// line of the tree's own model.
void dropOn(ui::Window& w, std::size_t dragged, std::size_t target) {
  auto* view = qobject_cast<QTreeView*>(w.widget(kTree));
  ASSERT_NE(view, nullptr);
  auto* model = static_cast<ui::TreeListModel*>(view->model());
  std::unique_ptr<QMimeData> data(model->mimeData({model->indexOf(dragged)}));
  ASSERT_TRUE(model->canDropMimeData(data.get(), Qt::MoveAction, -1, -1, model->indexOf(target)));
  EXPECT_FALSE(model->dropMimeData(data.get(), Qt::MoveAction, -1, -1, model->indexOf(target)));
}

TEST_F(RelationTreeTest, ABookmarkMovesByItsFormsFolderListAndByADrop) {
  seed();
  ui::ScriptedUser user(8000);
  user.clickExpandBox(kTree, 3)
      .rightClickEntry(kTree, 4)  // Alpha
      .choosePopup(1)
      .chooseDropEntry(BookmarkFormControl::kFolder, 4)  // Empty, Home, Misc, Work
      .click(BookmarkFormControl::kOk)
      .act([&](ui::Window&) {
        EXPECT_EQ(shown(tree), (std::vector<std::string>{kHintLine, "1 0 Empty", "1 1 Home",
                                                         "2 0 Beta", "-1 0 Misc", "-1 0 Work"}));
      })
      .act([&](ui::Window& w) { dropOn(w, 4, 2); })  // Beta onto Empty
      .act([&](ui::Window&) {
        EXPECT_EQ(shown(tree), (std::vector<std::string>{kHintLine, "1 1 Empty", "2 0 Beta",
                                                         "1 1 Home", "-1 0 Misc", "-1 0 Work"}));
      })
      // The form's list moves it to Unfiled, its last entry.
      .rightClickEntry(kTree, 3)
      .choosePopup(1)
      .chooseDropEntry(BookmarkFormControl::kFolder, 5)
      .click(BookmarkFormControl::kOk)
      .act([&](ui::Window&) { EXPECT_EQ(shown(tree).back(), "-1 0 Unfiled"); })
      .clickExpandBox(kTree, 6)  // Unfiled: Beta
      .clickExpandBox(kTree, 5)  // Work: Alpha, Gamma
      // A drop on a bookmark files it with that bookmark's folder.
      .act([&](ui::Window& w) {
        ASSERT_EQ(shown(tree)[8], "2 0 Beta");
        dropOn(w, 9, 7);
      })
      .act([&](ui::Window&) { EXPECT_EQ(shown(tree)[7], "2 0 Beta"); })
      .closeWindow();
  run(user);
  EXPECT_TRUE(user.messages().empty());
  EXPECT_EQ(storedBookmarks(),
            (std::vector<Bookmark>{{"Alpha", "Work", "https://alpha.example/", "first"},
                                   {"Gamma", "Work", "https://gamma.example/", ""},
                                   {"Beta", "Work", "www.beta.example", ""},
                                   {"Odd", "MISC", "https://odd.example/", ""}}));
}

TEST_F(RelationTreeTest, BookmarksSortByTitleOrKeepTheStoresOrder) {
  seed();
  addBookmark({"zulu", "Work", "https://zulu.example/", ""});
  addBookmark({"Echo", "Work", "https://echo.example/", ""});
  ui::ScriptedUser user(5000);
  user.clickExpandBox(kTree, 5)
      .act([&](ui::Window& w) {
        EXPECT_EQ(shown(tree),
                  (std::vector<std::string>{kHintLine, "1 0 Empty", "-1 0 Home", "-1 0 Misc",
                                            "1 1 Work", "2 0 Gamma", "2 0 zulu", "2 0 Echo"}));
        tree.setSortByTitle(w, true);
        EXPECT_EQ(shown(tree),
                  (std::vector<std::string>{kHintLine, "1 0 Empty", "-1 0 Home", "-1 0 Misc",
                                            "1 1 Work", "2 0 Echo", "2 0 Gamma", "2 0 zulu"}));
        tree.setSortByTitle(w, false);
        EXPECT_EQ(shown(tree)[5], "2 0 Gamma");
      })
      .closeWindow();
  run(user);
}

// A real drag with the mouse, on an X server: xdotool presses the button on
// Beta, moves it onto Work and lets go. Run by app_tree_drag_under_x
// (tests/ui/run_under_x.sh); elsewhere it is skipped.
// Folders nested at any depth, with whole names and titles; a folder dropped
// on a folder goes inside it, on the hint line or by "Move to Top Level" out
// to the top, and never into itself or below itself.
TEST_F(RelationTreeTest, FoldersNestAndMoveByDropAndBackToTheTopLevel) {
  seed();
  repository::BookmarkRepository& repo = repository();
  const auto paris = repo.folderAtPath({"Travel", "Europe", "Paris"});
  ASSERT_TRUE(paris.ok());
  repository::Bookmark louvre;
  louvre.title = QStringLiteral("The Louvre, its whole title well past thirty-five bytes");
  louvre.address = QStringLiteral("https://louvre.example/");
  louvre.folder = *paris.value;
  ASSERT_TRUE(repo.addBookmark(louvre).ok());
  const std::string louvreLine = "4 0 " + louvre.title.toStdString();
  const auto pathOf = [&](const char* name) {
    const auto snapshot = repo.load();
    for (const repository::Folder& f : snapshot.value->folders) {
      if (f.name == QLatin1String(name)) return snapshot.value->path(f.id).join('/').toStdString();
    }
    return std::string("none");
  };
  ui::ScriptedUser user(8000);
  user.act([&](ui::Window&) {
        EXPECT_EQ(shown(tree), (std::vector<std::string>{kHintLine, "1 0 Empty", "-1 0 Home",
                                                         "-1 0 Misc", "-1 0 Travel", "-1 0 Work"}));
      })
      .clickExpandBox(kTree, 5)
      .clickExpandBox(kTree, 6)
      .clickExpandBox(kTree, 7)
      .act([&](ui::Window&) {
        EXPECT_EQ(shown(tree), (std::vector<std::string>{kHintLine, "1 0 Empty", "-1 0 Home",
                                                         "-1 0 Misc", "1 1 Travel", "2 1 Europe",
                                                         "3 1 Paris", louvreLine, "-1 0 Work"}));
      })
      // Misc into Paris, three deep: shown open where it went.
      .act([&](ui::Window& w) { dropOn(w, 4, 7); })
      .act([&](ui::Window& w) {
        EXPECT_EQ(shown(tree), (std::vector<std::string>{kHintLine, "1 0 Empty", "-1 0 Home",
                                                         "1 1 Travel", "2 1 Europe", "3 1 Paris",
                                                         "-4 0 Misc", louvreLine, "-1 0 Work"}));
        EXPECT_EQ(w.choice(kTree), 7u);
        EXPECT_EQ(pathOf("Misc"), "Travel/Europe/Paris/Misc");
      })
      // Travel into Misc, below itself: nothing moves.
      .act([&](ui::Window& w) { dropOn(w, 4, 7); })
      .act([&](ui::Window&) { EXPECT_EQ(pathOf("Travel"), "Travel"); })
      // Back out: by the popup, then Paris by a drop on the hint line.
      .rightClickEntry(kTree, 7)
      .choosePopup(6)
      .act([&](ui::Window&) {
        EXPECT_EQ(pathOf("Misc"), "Misc");
        EXPECT_EQ(shown(tree)[3], "-1 0 Misc");
      })
      .act([&](ui::Window& w) {
        ASSERT_EQ(shown(tree)[6], "3 1 Paris");
        dropOn(w, 7, 1);
      })
      .act([&](ui::Window&) {
        EXPECT_EQ(pathOf("Paris"), "Paris");
        EXPECT_EQ(shown(tree),
                  (std::vector<std::string>{kHintLine, "1 0 Empty", "-1 0 Home", "-1 0 Misc",
                                            "1 1 Paris", "2 0 " + louvre.title.toStdString(),
                                            "1 1 Travel", "2 1 Europe", "-1 0 Work"}));
      })
      .closeWindow();
  run(user);
  EXPECT_TRUE(user.messages().empty());
  // The bookmarks stay where they were.
  EXPECT_EQ(storedBookmarks().size(), 5u);
}

// The capture window's "Already in" note comes from the tree's memory, with
// the same-address rule and the folder's whole path.
TEST_F(RelationTreeTest, KnowsFromMemoryWhetherAnAddressIsKept) {
  seed();
  repository::BookmarkRepository& repo = repository();
  const auto paris = repo.folderAtPath({"Travel", "Europe", "Paris"});
  ASSERT_TRUE(paris.ok());
  repository::Bookmark louvre;
  louvre.title = QStringLiteral("The Louvre");
  louvre.address = QStringLiteral("https://louvre.example/");
  louvre.folder = *paris.value;
  ASSERT_TRUE(repo.addBookmark(louvre).ok());
  ui::ScriptedUser user(5000);
  user.act([&](ui::Window&) {
        // Read no table from here on: what is kept is known from memory.
        store::Close(data::bookmarkTable);
        EXPECT_EQ(tree.keptNote("HTTPS://ALPHA.example"), "Already in Home: Alpha");
        EXPECT_EQ(ui::shownText(tree.keptNote("https://louvre.example")).toStdString(),
                  "Already in Travel › Europe › Paris: The Louvre");
        EXPECT_EQ(tree.keptNote("https://nowhere.example/"), "");
        store::Open(data::bookmarkTable, data::kTableOpenMode);
        ASSERT_EQ(lastError(), 0);
      })
      .closeWindow();
  run(user);
}

// An address stored in its ASCII form, as a person reads it.
constexpr const char* kMoscowStored =
    "https://ru.wikipedia.org/wiki/%D0%9C%D0%BE%D1%81%D0%BA%D0%B2%D0%B0";
const QString kMoscowShown = QStringLiteral("https://ru.wikipedia.org/wiki/Москва");

TEST_F(RelationTreeTest, AddressesShowDecodedInTheTipAndTheStatusLineAndAreFoundEitherWay) {
  seed();
  addBookmark({"Capital", "Home", kMoscowStored, "line one\r\n<b>not bold</b>"});
  ui::ScriptedUser user(5000);
  user.clickExpandBox(kTree, 3)
      .act([&](ui::Window& w) {
        ASSERT_EQ(shown(tree)[5], "2 0 Capital");
        auto* view = qobject_cast<QTreeView*>(w.widget(kTree));
        ASSERT_NE(view, nullptr);
        auto* model = dynamic_cast<ui::TreeListModel*>(view->model());
        ASSERT_NE(model, nullptr);
        const auto tipAt = [&](std::size_t line) {
          return model->data(model->indexOf(line), Qt::ToolTipRole).toString();
        };
        // Tip of a bookmark: its address decoded, then its notes, shown as
        // written (markup escaped).
        EXPECT_EQ(tipAt(6), QStringLiteral("<p style='white-space:pre-wrap'>") + kMoscowShown +
                                QStringLiteral("\n\nline one\n&lt;b&gt;not bold&lt;/b&gt;</p>"));
        EXPECT_EQ(QTextDocumentFragment::fromHtml(tipAt(4)).toPlainText(),
                  QStringLiteral("https://alpha.example/\n\nfirst"));
        EXPECT_TRUE(tipAt(3).isEmpty());  // a folder
        EXPECT_TRUE(tipAt(1).isEmpty());  // the hint line
        EXPECT_EQ(w.text(kStatus), "");
      })
      .clickEntry(kTree, 6)
      .act([&](ui::Window& w) {
        EXPECT_EQ(ui::shownText(w.text(kStatus)), kMoscowShown);
        EXPECT_EQ(qobject_cast<QLabel*>(w.widget(kStatus))->text(), kMoscowShown);
      })
      .clickEntry(kTree, 3)
      .act([&](ui::Window& w) { EXPECT_EQ(w.text(kStatus), ""); })
      .act([&](ui::Window& w) {
        for (const char* word : {"Москва", "москва", "%D0%9C%D0%BE", "wikipedia"}) {
          SCOPED_TRACE(word);
          tree.setFindText(w, platform::encodeFieldText(QString::fromUtf8(word)));
          EXPECT_EQ(shown(tree), (std::vector<std::string>{kHintLine, "1 1 Home", "2 0 Capital"}));
        }
      })
      .closeWindow();
  run(user);
}

TEST_F(RelationTreeTest, CopyAddressPutsTheShownAddressOnTheClipboardWhereCaptureIgnoresIt) {
  seed();
  addBookmark({"Capital", "Home", kMoscowStored, ""});
  int captures = 0;
  const Capture previous = setCapture([&] { ++captures; });
  globals().monitorClip = 1;
  ui::ScriptedUser user(5000);
  user.clickExpandBox(kTree, 3)
      .rightClickEntry(kTree, 6)
      .choosePopup(5)
      .act([&](ui::Window&) {
        EXPECT_EQ(QGuiApplication::clipboard()->text(), kMoscowShown);
        clipboardCheck();
        EXPECT_EQ(captures, 0);
      })
      // Ctrl+C on another bookmark; a folder line copies nothing.
      .clickEntry(kTree, 4)
      .key(kTree, Qt::Key_C, Qt::ControlModifier)
      .act([&](ui::Window&) {
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("https://alpha.example/"));
        clipboardCheck();
        EXPECT_EQ(captures, 0);
      })
      .clickEntry(kTree, 3)
      .key(kTree, Qt::Key_C, Qt::ControlModifier)
      .act([&](ui::Window&) {
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("https://alpha.example/"));
        // A copy by the user is the user's: offered as ever.
        setClipboard("https://alpha.example/");
        QGuiApplication::clipboard()->setText(QStringLiteral("https://other.example/"));
      })
      .act([&](ui::Window&) {
        clipboardCheck();
        EXPECT_EQ(captures, 1);
      })
      .closeWindow();
  run(user);
  setCapture(previous);
}

// Drags line `from` onto line `to` with the real mouse (xdotool), as a user
// does, and waits the drag out.
void dragWithTheMouse(ui::Window& w, std::size_t from, std::size_t to) {
  QWidget* viewport = w.viewport(kTree);
  const QPoint start = viewport->mapToGlobal(w.entryRect(kTree, from).center());
  const QPoint end = viewport->mapToGlobal(w.entryRect(kTree, to).center());
  const QString script = QStringLiteral(
                             "xdotool mousemove --sync %1 %2 sleep 0.3 mousedown 1 sleep 0.3 "
                             "mousemove --sync %3 %4 sleep 0.3 mousemove --sync %5 %6 sleep 0.3 "
                             "mousemove --sync %7 %8 sleep 0.5 mouseup 1")
                             .arg(start.x())
                             .arg(start.y())
                             .arg(start.x() + 15)
                             .arg(start.y() + 15)
                             .arg((start.x() + end.x()) / 2)
                             .arg((start.y() + end.y()) / 2)
                             .arg(end.x())
                             .arg(end.y());
  QProcess xdotool;
  xdotool.start("sh", {"-c", script});
  // The drag runs its own loop while the mouse moves; wait it out.
  QDeadlineTimer deadline(15000);
  while (xdotool.state() != QProcess::NotRunning && !deadline.hasExpired()) {
    QTest::qWait(50);
  }
  EXPECT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
  QTest::qWait(200);
}

TEST_F(RelationTreeTest, UnderXABookmarkDraggedOntoAFolderMovesThere) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X server (xcb)";
  if (QStandardPaths::findExecutable("xdotool").isEmpty()) GTEST_SKIP() << "xdotool is missing";
  seed();
  ui::ScriptedUser user(20000);
  user.clickExpandBox(kTree, 3)  // Home: Alpha, Beta
      .pause()
      .act([&](ui::Window& w) {
        ASSERT_EQ(shown(tree)[4], "2 0 Beta");
        dragWithTheMouse(w, 5, 7);  // onto Work
      })
      .pause()
      .pause()
      .act([&](ui::Window&) {
        EXPECT_EQ(shown(tree),
                  (std::vector<std::string>{kHintLine, "1 0 Empty", "1 1 Home", "2 0 Alpha",
                                            "-1 0 Misc", "1 1 Work", "2 0 Gamma", "2 0 Beta"}));
      })
      .closeWindow();
  run(user);
  EXPECT_EQ(storedBookmarks()[2], (Bookmark{"Beta", "Work", "www.beta.example", ""}));
}

TEST_F(RelationTreeTest, UnderXAFolderDraggedOntoAFolderNestsThere) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X server (xcb)";
  if (QStandardPaths::findExecutable("xdotool").isEmpty()) GTEST_SKIP() << "xdotool is missing";
  seed();
  ui::ScriptedUser user(20000);
  user.pause()
      .act([&](ui::Window& w) {
        ASSERT_EQ(shown(tree)[3], "-1 0 Misc");
        dragWithTheMouse(w, 4, 5);  // Misc onto Work
      })
      .pause()
      .pause()
      .act([&](ui::Window&) {
        EXPECT_EQ(shown(tree), (std::vector<std::string>{kHintLine, "1 0 Empty", "-1 0 Home",
                                                         "1 1 Work", "-2 0 Misc", "2 0 Gamma"}));
      })
      .closeWindow();
  run(user);
  const auto snapshot = repository().load();
  ASSERT_TRUE(snapshot.ok());
  for (const repository::Folder& f : snapshot.value->folders) {
    if (f.name == QLatin1String("Misc")) {
      EXPECT_EQ(snapshot.value->path(f.id).join('/').toStdString(), "Work/Misc");
    }
  }
}

}  // namespace
}  // namespace vellico::app::testing
