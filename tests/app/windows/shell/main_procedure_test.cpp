// The main window's procedure on the real windows: start-up, menus, monitoring, closing by every
// path, and what each leaves in the tables on disk.
#include "app/windows/main_procedure.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QScrollBar>
#include <QTreeView>
#include <filesystem>
#include <functional>
#include <tuple>

#include "app/windows/about_window.h"
#include "app/windows/bookmark_exchange_window.h"
#include "app/windows/capture_window.h"
#include "app/windows/global_state.h"
#include "app/windows/help_viewer.h"
#include "app/windows/main_window_description.h"
#include "app/windows/relation_tree.h"
#include "platform/desktop/profile.h"
#include "store/declarations/table_state.h"
#include "tests/app/windows/shell/shell_fixture.h"
#include "ui/message_box.h"

namespace vellico::app::testing {
namespace {

using ui::ScriptedUser;

bool isMainWindow(const ui::Window& w) {
  return w.menuAction(MainControl::kMonitorClip) != nullptr;
}

bool tableOpen(store::TableDeclaration& table) {
  const auto* state = store::tableStateOf(table);
  return state != nullptr && state->has(store::StateFlag::kIsOpen);
}

class MainProcedureTest : public ShellTest {
 protected:
  // Continue in the about window that every start shows first.
  void continueAfterSplash(ScriptedUser& user) {
    user.act([this](ui::Window& w) {
      splashTitle = w.title();
      splashHadContinue = w.widget(AboutControl::kButton2) != nullptr;
      filesBeforeTables = fileExists("FOLDER.VDB") || fileExists("VELLIC.VDB");
    });
    user.click(AboutControl::kButton2);
  }

  bool fileExists(const char* name) const { return std::filesystem::exists(folder_ / name); }

  void expectClosedCleanly(const ScriptedUser& user) {
    EXPECT_TRUE(user.finished()) << user.remaining() << " steps left";
    EXPECT_TRUE(user.errors().empty()) << user.errors().front();
    EXPECT_EQ(globals().folderUsed, 0);
    EXPECT_EQ(globals().bookmarkUsed, 0);
    EXPECT_FALSE(tableOpen(data::folderTable));
    EXPECT_FALSE(tableOpen(data::bookmarkTable));
    EXPECT_FALSE(trayIcon().clicksReceived()) << "the icon's clicks still reach the closed window";
  }

  std::string splashTitle = "(not shown)";
  bool splashHadContinue = false;
  bool filesBeforeTables = true;
};

TEST_F(MainProcedureTest, AFirstStartShowsTheAboutWindowThenCreatesBothFilesAndOnlyTheHint) {
  ScriptedUser user;
  continueAfterSplash(user);
  std::vector<std::string> rows;
  std::string title;
  bool filesWhenShown = false;
  std::string client = "(not read)";
  user.act([&](ui::Window& w) {
    title = w.title();
    rows = treeRows(w);
    client = globals().emailClient.trimmed();
    filesWhenShown = fileExists("FOLDER.VDB") && fileExists("VELLIC.VDB");
  });
  user.closeWindow();
  mainProcedure();

  EXPECT_EQ(splashTitle, "");
  EXPECT_TRUE(splashHadContinue);
  EXPECT_FALSE(filesBeforeTables) << "the tables are opened after the about window";
  EXPECT_EQ(title, "Vellico");
  EXPECT_TRUE(filesWhenShown);
  EXPECT_EQ(rows, std::vector<std::string>{std::string(kTreeHint)});
  EXPECT_EQ(client, "") << "no setting yet";
  expectClosedCleanly(user);
  EXPECT_EQ(globals().globalResponse, Response::kCancelled);
  openTables();
  EXPECT_TRUE(storedFolders().empty());
  EXPECT_TRUE(storedBookmarks().empty());
  closeTables();
}

// The empty tree's hint is read whole at the window's size, with no scroll
// bar to reach its end; a bookmark title wider than the tree still scrolls
// sideways rather than being cut.
TEST_F(MainProcedureTest, TheHintShowsWholeWithoutAScrollBarAndAWideTitleScrolls) {
  ScriptedUser user;
  continueAfterSplash(user);
  int needed = 0, shownWidth = 0;
  bool scrollBarWhenEmpty = true, scrollBarWhenWide = false;
  std::string text;
  user.act([&](ui::Window& w) {
    auto* view = static_cast<QTreeView*>(w.widget(MainControl::kRelTree));
    const QModelIndex hint = view->model()->index(0, 0);
    text = hint.data().toString().toStdString();
    // Where the text starts, and the room it needs from there.
    needed = view->visualRect(hint).left() + view->sizeHintForIndex(hint).width();
    shownWidth = view->viewport()->width();
    scrollBarWhenEmpty = view->horizontalScrollBar()->isVisible();
    // Another copy files a folder with a long title in it.
    openTables();
    addFolder("Wide");
    addBookmark({std::string(35, 'W'), "Wide", "https://wide.example/", ""});
    closeTables();
    w.post(ui::Event::GainFocus);
  });
  user.clickExpandBox(MainControl::kRelTree, 2);
  user.act([&](ui::Window& w) {
    auto* view = static_cast<QTreeView*>(w.widget(MainControl::kRelTree));
    scrollBarWhenWide = view->horizontalScrollBar()->isVisible();
  });
  user.closeWindow();
  mainProcedure();
  EXPECT_EQ(text, std::string(kTreeHint));
  EXPECT_LE(needed, shownWidth);
  EXPECT_FALSE(scrollBarWhenEmpty);
  EXPECT_TRUE(scrollBarWhenWide);
  expectClosedCleanly(user);
}

// The address copied before the start stays the user's: not offered, and
// still on the clipboard; the next copy is offered.
TEST_F(MainProcedureTest, AStartKeepsTheClipboardReadsTheSettingAndTurnsMonitoringOn) {
  setClipboard("http://copied.before.start/");
  ASSERT_TRUE(platform::desktopProfile().setValue("vellic", "emailclient", "mailer --compose"));
  globals().monitorClip = 0;
  globals().autoMonitor = kAutoMonitorOff;
  ScriptedUser user;
  continueAfterSplash(user);
  std::string clipboard = "(not read)";
  std::uint8_t monitor = 9;
  std::string label, client;
  bool checked = false;
  user.act([&](ui::Window& w) {
    clipboard = clipboardText();
    monitor = globals().monitorClip;
    label = globals().autoMonitor.text();
    client = globals().emailClient.trimmed();
    checked = w.menuAction(MainControl::kMonitorClip)->isChecked();
    w.post(ui::Event::Timer);
  });
  bool offeredAtStart = true, offeredLater = false;
  user.act([&](ui::Window& w) {
    offeredAtStart = w.widget(CaptureControl::kSkip) != nullptr;
    setClipboard("http://copied.after.start/");
    w.post(ui::Event::Timer);
  });
  user.act([&](ui::Window& w) {
    offeredLater = w.widget(CaptureControl::kSkip) != nullptr;
    if (offeredLater) w.postClose();
  });
  user.closeWindow();
  mainProcedure();

  EXPECT_EQ(clipboard, "http://copied.before.start/");
  EXPECT_FALSE(offeredAtStart);
  EXPECT_TRUE(offeredLater);
  EXPECT_EQ(monitor, 1);
  EXPECT_EQ(label, "Auto Monitor On ");
  EXPECT_TRUE(checked);
  EXPECT_EQ(client, "mailer --compose");
  expectClosedCleanly(user);
}

TEST_F(MainProcedureTest, TheMenuBarHoldsSetupBookmarksAndHelpWithAccessLetters) {
  ScriptedUser user;
  continueAfterSplash(user);
  std::vector<std::vector<std::string>> menus;
  std::vector<std::string> shortcuts;
  user.act([&](ui::Window& w) {
    menus = menuBar(w);
    for (int id : {MainControl::kNewBookmark, MainControl::kNewFolder, MainControl::kFind}) {
      shortcuts.push_back(w.menuAction(id)->shortcut().toString().toStdString());
    }
  });
  user.closeWindow();
  mainProcedure();

  EXPECT_EQ(shortcuts, (std::vector<std::string>{"Ctrl+N", "", "Ctrl+F"}));
  const std::vector<std::vector<std::string>> expected = {
      {"&Setup", "&Monitor Clipboard", "Setup &E-Mail Client", "S&ort Bookmarks by Title",
       "Start with the &Desktop", "Fetch &Page Titles", "E&xit"},
      {"&Bookmarks", "&New Bookmark...", "New F&older...", "&Find", "", "&Import Bookmarks...",
       "&Export Bookmarks..."},
      {"&Help", "&Help with Vellico", "&Quorvex Software", "&About"},
  };
  EXPECT_EQ(menus, expected);
  expectClosedCleanly(user);
}

// Either menu flips monitoring, and both show the flag afterwards.
// "Fetch Page Titles" is on at a first start and kept in the profile.
TEST_F(MainProcedureTest, FetchPageTitlesIsSwitchedInSetupAndKept) {
  auto kept = [] {
    return platform::desktopProfile().value("vellic", "fetchtitles").value_or("").toStdString();
  };
  platform::desktopProfile().removeKey("vellic", "fetchtitles");
  std::vector<bool> checked;
  std::vector<std::string> stored;
  ScriptedUser user;
  continueAfterSplash(user);
  auto look = [&](ui::Window& w) {
    checked.push_back(w.menuAction(MainControl::kFetchTitles)->isChecked());
    stored.push_back(kept());
  };
  user.act(look).chooseMenu(MainControl::kFetchTitles).act(look);
  user.chooseMenu(MainControl::kFetchTitles).act(look).closeWindow();
  mainProcedure();
  EXPECT_EQ(checked, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(stored, (std::vector<std::string>{"", "0", "1"}));
  expectClosedCleanly(user);
}

TEST_F(MainProcedureTest, MonitoringTogglesFromTheMainMenuAndTheTrayMenu) {
  struct Seen {
    std::uint8_t flag;
    std::string label;
    bool checked;
  };
  std::vector<Seen> seen;
  auto look = [&](ui::Window& w) {
    seen.push_back({globals().monitorClip, std::string(globals().autoMonitor.trimmed()),
                    w.menuAction(MainControl::kMonitorClip)->isChecked()});
  };
  auto rightClick = [this](ui::Window&) { trayIcon().click(Qt::RightButton); };
  ScriptedUser user;
  continueAfterSplash(user);
  user.chooseMenu(MainControl::kMonitorClip).act(look);
  user.act(rightClick).choosePopup(3).act(look);
  user.act(rightClick).choosePopup(3).act(look);
  user.chooseMenu(MainControl::kMonitorClip).act(look);
  user.closeWindow();
  mainProcedure();

  ASSERT_EQ(seen.size(), 4u);
  const std::vector<std::tuple<int, std::string, bool>> expected = {
      {0, "Auto Monitor Off", false},
      {1, "Auto Monitor On", true},
      {0, "Auto Monitor Off", false},
      {1, "Auto Monitor On", true},
  };
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].flag, std::get<0>(expected[i])) << i;
    EXPECT_EQ(seen[i].label, std::get<1>(expected[i])) << i;
    EXPECT_EQ(seen[i].checked, std::get<2>(expected[i])) << i;
  }
  ASSERT_EQ(user.popups().size(), 2u);
  EXPECT_EQ(user.popups()[0],
            (std::vector<std::string>{"Exit", "-", "Quorvex Software", "-", "Auto Monitor Off", "-",
                                      "Send E-Mail", "-", "Launch E-Mail Client"}));
  // Shown without the blank that pads the 16-character field.
  EXPECT_EQ(user.popups()[1][4], "Auto Monitor On");
  expectClosedCleanly(user);
}

// Every way out closes the tables and lets go of the tray icon's clicks.
TEST_F(MainProcedureTest, EveryWayOutEndsTheProgramWithTheTablesClosed) {
  struct Case {
    const char* name;
    std::function<void(ScriptedUser&)> leave;
  };
  const std::vector<Case> cases = {
      {"close box", [](ScriptedUser& u) { u.closeWindow(); }},
      {"menu Exit", [](ScriptedUser& u) { u.chooseMenu(MainControl::kExit); }},

  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedUser user;
    continueAfterSplash(user);
    bool clicksConnected = false;
    user.act([&](ui::Window&) { clicksConnected = trayIcon().clicksReceived(); });
    c.leave(user);
    mainProcedure();
    EXPECT_TRUE(clicksConnected);
    EXPECT_EQ(tray().active, 0) << "closing never goes to the tray";
    expectClosedCleanly(user);
  }
}

TEST_F(MainProcedureTest, AboutShowsTheSameWindowAndReturnsWithNothingChanged) {
  ScriptedUser user;
  continueAfterSplash(user);
  std::string aboutTitle = "(not shown)";
  user.chooseMenu(MainControl::kAbout);
  user.act([&](ui::Window& w) { aboutTitle = w.title(); }).click(AboutControl::kButton2);
  std::string title;
  user.act([&](ui::Window& w) { title = w.title(); });
  // Escape leaves it as Continue does.
  std::string escapedFrom = "(not shown)", afterEscape;
  user.chooseMenu(MainControl::kAbout)
      .act([&](ui::Window& w) { escapedFrom = w.title(); })
      .key(AboutControl::kButton2, Qt::Key_Escape)
      .act([&](ui::Window& w) { afterEscape = w.title(); });
  user.closeWindow();
  mainProcedure();
  EXPECT_EQ(aboutTitle, "");
  EXPECT_EQ(title, "Vellico");
  EXPECT_EQ(escapedFrom, "");
  EXPECT_EQ(afterEscape, "Vellico");
  expectClosedCleanly(user);
}

// "Import Bookmarks..." brings a browser's file in and the tree shows it at
// once; "Export Bookmarks..." writes it out again.
TEST_F(MainProcedureTest, ImportAndExportFromTheBookmarksMenu) {
  const QString exported = QString::fromStdString((folder_ / "exported.html").string());
  setBookmarkFileChooser([&](bool save) -> std::optional<QString> {
    return save ? exported : QStringLiteral(EXCHANGE_FIXTURES "/missing_end_tags.html");
  });
  ScriptedUser user;
  continueAfterSplash(user);
  user.chooseMenu(MainControl::kImportBookmarks).pressReturn();
  std::vector<std::string> rows;
  user.act([&](ui::Window& w) { rows = treeRows(w); });
  user.chooseMenu(MainControl::kExportBookmarks).pressReturn();
  user.closeWindow();
  mainProcedure();
  setBookmarkFileChooser({});
  ASSERT_EQ(user.messages().size(), 2u);
  EXPECT_EQ(user.messages()[0].caption, "Import Bookmarks");
  EXPECT_NE(user.messages()[0].text.find("Added: 3 bookmarks, 2 new folders"), std::string::npos)
      << user.messages()[0].text;
  // Work's list has no end tag: a browser reads Home inside it, and so it nests.
  EXPECT_EQ(rows, (std::vector<std::string>{std::string(kTreeHint), "Work"}));
  EXPECT_EQ(user.messages()[1].caption, "Export Bookmarks");
  EXPECT_EQ(user.messages()[1].text,
            "Exported 3 bookmarks in 2 folders to " + exported.toStdString() + ".");
  EXPECT_TRUE(std::filesystem::exists(folder_ / "exported.html"));
  expectClosedCleanly(user);
}

// Without help.txt the viewer says so and opens empty; closing it returns
// to the main window.
TEST_F(MainProcedureTest, HelpWithVellicoOpensTheHelpViewer) {
  ScriptedUser user;
  continueAfterSplash(user);
  user.chooseMenu(MainControl::kHelpWithVellico);
  user.answer(ui::kButtonOk);
  bool viewerShown = false;
  user.act([&](ui::Window& w) {
    viewerShown = w.widget(HelpControl::kAsciiBox) != nullptr && !isMainWindow(w);
  });
  user.click(HelpControl::kClose);
  bool backInMain = false;
  user.act([&](ui::Window& w) { backInMain = isMainWindow(w); });
  user.closeWindow();
  mainProcedure();
  EXPECT_TRUE(viewerShown);
  EXPECT_TRUE(backInMain);
  ASSERT_EQ(user.messages().size(), 1u);
  EXPECT_NE(user.messages()[0].text.find("help.txt"), std::string::npos) << user.messages()[0].text;
  expectClosedCleanly(user);
}

}  // namespace
}  // namespace vellico::app::testing
