// The capture window opened as the clipboard check opens it: the copied
// address on the clipboard, the tables' use counters as the main window leaves them.
#include "app/windows/capture_window.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QEventLoop>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QTreeView>
#include <QWidget>
#include <algorithm>
#include <string>
#include <vector>

#include "app/windows/capture_settings.h"
#include "repository/field_text.h"
#include "tests/app/fetch/local_http_server.h"
#include "tests/app/windows/tree/app_tree_fixture.h"
#include "tests/platform/desktop/fake_sound.h"
#include "ui/message_box.h"
#include "ui/scripted_user.h"
#include "ui/window.h"

namespace vellico::app::testing {
namespace {

using namespace CaptureControl;

const std::string kAddress = "https://example.org/news?id=7";

class CaptureWindowTest : public AppTreeTest {
 protected:
  void SetUp() override {
    AppTreeTest::SetUp();
    openTables();
    for (const char* name : {"Work", "Home"}) addFolder(name);
    setClipboard(kAddress);
  }
  void TearDown() override {
    closeTables();
    AppTreeTest::TearDown();
  }

  // Opens the window for the clipboard's text, as the clipboard check does.
  CaptureEnd run(ui::ScriptedUser& user) {
    const CaptureEnd end = openCaptureWindow(clipboardText());
    EXPECT_TRUE(user.errors().empty()) << user.errors().front();
    EXPECT_TRUE(user.finished()) << user.remaining() << " steps left";
    EXPECT_EQ(globals().folderUsed, 1);
    EXPECT_EQ(globals().bookmarkUsed, 1);
    return end;
  }
};

// Filed through the main window's repository: the list shows every folder
// by its path, and the title is kept whole.
TEST_F(CaptureWindowTest, TheListShowsPathsAndTheWholeTitleIsKept) {
  repository::BookmarkRepository& repo = repository();
  const auto paris = repo.folderAtPath({"Travel", "Europe", "Paris"});
  ASSERT_TRUE(paris.ok());
  setCaptureRepository(&repo, [&] { return folderChoicesOf(*repo.load().value); });
  const std::string title = "A title well past the thirty-five bytes of the record";
  std::vector<std::string> listed;
  ui::ScriptedUser user(5000);
  user.act([&](ui::Window& w) {
        auto* list = static_cast<QComboBox*>(w.widget(kFolderList));
        for (int n = 0; n < list->count(); ++n) listed.push_back(list->itemText(n).toStdString());
      })
      .type(kTitle, title)
      .chooseDropEntry(kFolderList, 4)
      .click(kAdd);
  EXPECT_EQ(run(user), CaptureEnd::Added);
  setCaptureRepository(nullptr, {});
  EXPECT_EQ(listed, (std::vector<std::string>{"Home", "Travel", "Travel › Europe",
                                              "Travel › Europe › Paris", "Work"}));
  const auto snapshot = repo.load();
  ASSERT_TRUE(snapshot.ok());
  ASSERT_EQ(snapshot.value->bookmarks.size(), 1u);
  EXPECT_EQ(snapshot.value->bookmarks[0].title.toStdString(), title);
  EXPECT_EQ(snapshot.value->bookmarks[0].folder, *paris.value);
}

TEST_F(CaptureWindowTest, ANewFolderAndTheBookmarkAreStoredAndTheClipboardKept) {
  ui::ScriptedUser user(5000);
  user.expectTitle("Vellico")
      .act([](ui::Window& w) {
        EXPECT_TRUE(w.isHidden(kPutInFolder));
        EXPECT_EQ(w.focused(), kTitle);
        EXPECT_TRUE(w.handle()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        auto* list = static_cast<QComboBox*>(w.widget(kFolderList));
        ASSERT_EQ(list->count(), 2);
        EXPECT_EQ(list->itemText(0), "Home");
        // A first capture offers no folder.
        EXPECT_EQ(w.choice(kFolderList), 0u);
      })
      .type(kTitle, "Morning news")
      .type(kNotes, "read daily")
      .click(kNewFolder)
      .act([](ui::Window& w) {
        EXPECT_FALSE(w.isHidden(kPutInFolder));
        EXPECT_EQ(w.focused(), kPutInFolder);
      })
      .type(kPutInFolder, "News")
      .click(kAdd);
  run(user);
  EXPECT_EQ(storedFolders(), (std::vector<std::string>{"Home", "News", "Work"}));
  EXPECT_EQ(storedBookmarks(),
            (std::vector<Bookmark>{{"Morning news", "News", kAddress, "read daily"}}));
  // The user's copy stays, to be pasted into the browser too.
  EXPECT_EQ(clipboardText(), kAddress);
  EXPECT_EQ(defaultSounds, 1);  // drop.wav is not in this folder: the default sound
}

TEST_F(CaptureWindowTest, AChosenExistingFolderFilesTheBookmarkThere) {
  ui::ScriptedUser user(5000);
  user.type(kTitle, "Recipe").chooseDropEntry(kFolderList, 1).click(kAdd);
  run(user);
  EXPECT_EQ(storedFolders(), (std::vector<std::string>{"Home", "Work"}));
  EXPECT_EQ(storedBookmarks(), (std::vector<Bookmark>{{"Recipe", "Home", kAddress, ""}}));
  EXPECT_EQ(clipboardText(), kAddress);
}

// Only a stored bookmark plays the program folder's drop sound.
TEST_F(CaptureWindowTest, AStoredBookmarkPlaysTheDropSoundAndSkipPlaysNothing) {
  platform::test::FakeSound sound;
  platform::replaceDesktopSound(&sound);
  {
    ui::ScriptedUser user(5000);
    user.click(kSkip);
    run(user);
  }
  EXPECT_TRUE(sound.played.isEmpty());
  {
    ui::ScriptedUser user(5000);
    user.click(kAdd);
    run(user);
  }
  platform::replaceDesktopSound(nullptr);
  EXPECT_EQ(sound.played, QStringList{"drop.wav"});
  EXPECT_EQ(defaultSounds, 0);
}

// The opened folder list is headed "Folder" above its entries.
TEST_F(CaptureWindowTest, TheOpenedFolderListIsHeadedFolder) {
  std::string heading = "(none)";
  bool headingShown = false;
  std::vector<std::string> entries;
  ui::ScriptedUser user(5000);
  user.act([&](ui::Window& w) {
        auto* list = static_cast<QComboBox*>(w.widget(kFolderList));
        list->showPopup();
        auto* view = qobject_cast<QTreeView*>(list->view());
        if (view != nullptr) {
          heading = view->model()->headerData(0, Qt::Horizontal).toString().toStdString();
          headingShown = view->header()->isVisible() && view->header()->height() > 0;
        }
        for (int row = 0; row < list->count(); ++row)
          entries.push_back(list->itemText(row).toStdString());
        list->hidePopup();
      })
      .click(kSkip);
  run(user);
  EXPECT_EQ(heading, "Folder");
  EXPECT_TRUE(headingShown);
  EXPECT_EQ(entries, (std::vector<std::string>{"Home", "Work"}));
}

// What the user sees selected is what is stored: a first capture offers no
// folder and files the bookmark as Unfiled; later ones offer the folder the
// last capture went to, kept in the profile, while it exists.
TEST_F(CaptureWindowTest, TheListOffersTheFolderOfTheLastCapture) {
  struct Step {
    const char* name;
    std::function<void(ui::ScriptedUser&)> choose;
    std::string shown;    // what the closed list shows when the window opens
    std::string filedIn;  // where the bookmark goes
  };
  const Step steps[] = {
      {"a first start", [](ui::ScriptedUser&) {}, "", ""},
      {"Home chosen", [](ui::ScriptedUser& u) { u.chooseDropEntry(kFolderList, 1); }, "", "Home"},
      {"Home offered", [](ui::ScriptedUser&) {}, "Home", "Home"},
      {"Work chosen", [](ui::ScriptedUser& u) { u.chooseDropEntry(kFolderList, 2); }, "Home",
       "Work"},
      {"Work offered", [](ui::ScriptedUser&) {}, "Work", "Work"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    setClipboard(kAddress);
    std::string shown = "(not read)";
    ui::ScriptedUser user(5000);
    user.act([&](ui::Window& w) {
      shown = static_cast<QComboBox*>(w.widget(kFolderList))->currentText().toStdString();
    });
    step.choose(user);
    user.type(kTitle, step.name).click(kAdd);
    EXPECT_EQ(run(user), CaptureEnd::Added);
    EXPECT_EQ(shown, step.shown);
    ASSERT_FALSE(storedBookmarks().empty());
    EXPECT_EQ(storedBookmarks().back().folder, step.filedIn);
  }
  EXPECT_EQ(platform::desktopProfile().value("vellic", "lastfolder"), QString("Work"));
  // A folder gone since is not offered.
  readFolder("Work");
  store::Delete(data::folderTable);
  setClipboard(kAddress);
  std::string shown = "(not read)";
  ui::ScriptedUser user(5000);
  user.act([&](ui::Window& w) {
        shown = static_cast<QComboBox*>(w.widget(kFolderList))->currentText().toStdString();
      })
      .click(kSkip);
  run(user);
  EXPECT_EQ(shown, "");
}

// A new folder's name starts empty, whatever folder the list shows.
TEST_F(CaptureWindowTest, TheNewFolderEntryOpensEmpty) {
  std::string nameShown = "(not read)";
  ui::ScriptedUser user(5000);
  user.click(kNewFolder)
      .act([&](ui::Window& w) { nameShown = w.text(kPutInFolder); })
      .type(kPutInFolder, "Fresh")
      .click(kAdd);
  run(user);
  EXPECT_EQ(nameShown, "");
  EXPECT_EQ(storedFolders(), (std::vector<std::string>{"Fresh", "Home", "Work"}));
  EXPECT_EQ(storedBookmarks(), (std::vector<Bookmark>{{"", "Fresh", kAddress, ""}}));
}

// Another copy of the program stored the same address meanwhile and emptied
// the clipboard (the desktop's clipboard is shared); this window still
// files the address it was opened for, and leaves the clipboard alone.
TEST_F(CaptureWindowTest, TheAddressTheWindowWasOpenedForIsStoredWhateverTheClipboardHoldsNow) {
  struct Case {
    const char* name;
    const char* clipboardMeanwhile;  // nullptr: emptied
    std::string clipboardAfter;
  };
  const Case cases[] = {
      {"emptied by the other copy", nullptr, ""},
      {"a new text copied", "some other text", "some other text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setClipboard(kAddress);
    ui::ScriptedUser user(5000);
    user.type(kTitle, c.name)
        .act([&](ui::Window&) {
          if (c.clipboardMeanwhile == nullptr) {
            clearClipboard();
          } else {
            setClipboard(c.clipboardMeanwhile);
          }
        })
        .click(kAdd);
    run(user);
    ASSERT_FALSE(storedBookmarks().empty());
    EXPECT_EQ(storedBookmarks().back(), (Bookmark{c.name, "", kAddress, ""}));
    EXPECT_EQ(clipboardText(), c.clipboardAfter);
  }
}

TEST_F(CaptureWindowTest, ABlankAddressOpensNoWindowAndStoresNothing) {
  for (const std::string blank : {"", "   "}) {
    ui::ScriptedUser user(5000);
    EXPECT_EQ(openCaptureWindow(blank), CaptureEnd::Closed);
    EXPECT_TRUE(user.errors().empty());
  }
  EXPECT_TRUE(storedBookmarks().empty());
  EXPECT_EQ(globals().folderUsed, 1);
}

// An address too long for its field once stored is refused with a box; the
// window stays with what was typed, and Skip still leaves it.
TEST_F(CaptureWindowTest, AnAddressLongerThan1500IsRefusedAndTheEntryKept) {
  const std::string longAddress = "http://example.org/" + std::string(1482, 'a');  // 1501
  setClipboard(longAddress);
  const std::string longTitle(40, 't');
  ui::ScriptedUser user(5000);
  user.type(kTitle, longTitle)
      .type(kNotes, "kept notes")
      .click(kAdd)
      .answer(ui::kButtonOk)
      .act([&](ui::Window& w) {
        EXPECT_TRUE(w.isOpen());
        // Whole: the entry takes a title past the record's 35 bytes.
        EXPECT_EQ(w.text(kTitle), longTitle);
        EXPECT_EQ(w.text(kNotes), "kept notes");
      })
      .click(kSkip);
  EXPECT_EQ(run(user), CaptureEnd::Skipped);
  ASSERT_EQ(user.messages().size(), 1u);
  EXPECT_NE(user.messages()[0].text.find("1501 characters"), std::string::npos);
  EXPECT_NE(user.messages()[0].text.find("at most 1,500"), std::string::npos);
  EXPECT_TRUE(storedBookmarks().empty());
  EXPECT_EQ(clipboardText(), longAddress);
  EXPECT_EQ(defaultSounds, 0);
}

TEST_F(CaptureWindowTest, AnAddressOf1500IsStoredWholeAndTheBlanksAroundItAreNot) {
  const std::string address = "http://example.org/" + std::string(1481, 'a');  // 1500
  setClipboard("  " + address + "\n");
  ui::ScriptedUser user(5000);
  user.click(kAdd);
  EXPECT_EQ(run(user), CaptureEnd::Added);
  ASSERT_EQ(storedBookmarks().size(), 1u);
  EXPECT_EQ(storedBookmarks()[0].address, address);
}

// A copied address with characters that Windows-1252 cannot hold is stored
// in the ASCII form that opens the same page; one that 1252 holds as it is.
TEST_F(CaptureWindowTest, AnAddressIsStoredInItsAsciiFormWhen1252CannotHoldIt) {
  struct Case {
    const char* copied;
    const char* stored;
  };
  const Case cases[] = {
      {"https://\u043f\u0440\u0438\u043c\u0435\u0440.\u0440\u0444/\u043f?q=\U0001F600\n",
       "https://xn--e1afmkfd.xn--p1ai/%D0%BF?q=%F0%9F%98%80"},
      {"www.\u4e2d\u6587.example/caf\u00e9", "www.xn--fiq228c.example/caf%C3%A9"},
      {"http://caf\u00e9.example/\u20ac", "http://caf\xe9.example/\x80"},
  };
  for (const Case& c : cases) {
    QGuiApplication::clipboard()->setText(QString::fromUtf8(c.copied));
    ui::ScriptedUser user(5000);
    user.click(kAdd);
    run(user);
    ASSERT_FALSE(storedBookmarks().empty());
    EXPECT_EQ(storedBookmarks().back().address, c.stored) << c.copied;
  }
}

struct LeaveCase {
  const char* name;
  std::function<void(ui::ScriptedUser&)> leave;
  CaptureEnd end;
  std::string clipboardAfter = kAddress;
};

TEST_F(CaptureWindowTest, SkipAndTheCloseBoxStoreNothingAndLeaveTheClipboardAlone) {
  const LeaveCase cases[] = {
      {"Skip", [](ui::ScriptedUser& u) { u.click(kSkip); }, CaptureEnd::Skipped},
      {"close box", [](ui::ScriptedUser& u) { u.closeWindow(); }, CaptureEnd::Closed},
      {"Skip after another program emptied the clipboard",
       [](ui::ScriptedUser& u) { u.act([](ui::Window&) { clearClipboard(); }).click(kSkip); },
       CaptureEnd::Skipped, ""},
  };
  for (const LeaveCase& c : cases) {
    SCOPED_TRACE(c.name);
    setClipboard(kAddress);
    ui::ScriptedUser user(5000);
    user.type(kTitle, "Not kept").click(kNewFolder).type(kPutInFolder, "Unused");
    c.leave(user);
    EXPECT_EQ(run(user), c.end);
    EXPECT_EQ(clipboardText(), c.clipboardAfter);
    EXPECT_EQ(storedFolders(), (std::vector<std::string>{"Home", "Work"}));
    EXPECT_TRUE(storedBookmarks().empty());
    EXPECT_EQ(defaultSounds, 0);
  }
}

// The bookmark table open for reading only: every insert fails.
void reopenBookmarksReadOnly() {
  store::Close(data::bookmarkTable);
  store::Open(data::bookmarkTable, 0x40);
  ASSERT_EQ(lastError(), 0);
}

void reopenBookmarksForWriting() {
  store::Close(data::bookmarkTable);
  store::Open(data::bookmarkTable, data::kTableOpenMode);
  ASSERT_EQ(lastError(), 0);
}

TEST_F(CaptureWindowTest, AFailedBookmarkInsertIsShownAndLosesNothing) {
  reopenBookmarksReadOnly();
  ui::ScriptedUser user(5000);
  user.type(kTitle, "Kept title")
      .chooseDropEntry(kFolderList, 2)
      .click(kAdd)
      .answer(ui::kButtonOk)
      .act([&](ui::Window& w) {
        // Still open, with the clipboard and what was typed.
        EXPECT_TRUE(w.isOpen());
        EXPECT_EQ(w.text(kTitle), "Kept title");
        EXPECT_EQ(clipboardText(), kAddress);
        EXPECT_EQ(defaultSounds, 0);
        reopenBookmarksForWriting();
      })
      .click(kAdd);  // trying again stores it
  run(user);
  ASSERT_EQ(user.messages().size(), 1u);
  EXPECT_EQ(user.messages()[0].caption, "Record Insert Error");
  EXPECT_NE(user.messages()[0].text.find("An error was experienced during the update of record."),
            std::string::npos);
  EXPECT_EQ(storedBookmarks(), (std::vector<Bookmark>{{"Kept title", "Work", kAddress, ""}}));
  EXPECT_EQ(clipboardText(), kAddress);
  EXPECT_EQ(defaultSounds, 1);
}

TEST_F(CaptureWindowTest, AFailedInsertThenTheCloseBoxLeavesTheAddressOnTheClipboard) {
  reopenBookmarksReadOnly();
  ui::ScriptedUser user(5000);
  user.click(kNewFolder)
      .type(kPutInFolder, "Work/News")
      .click(kAdd)
      .answer(ui::kButtonOk)
      .closeWindow();
  run(user);
  reopenBookmarksForWriting();
  EXPECT_TRUE(storedBookmarks().empty());
  // The new folder and the bookmark are one transaction: neither was kept.
  EXPECT_EQ(storedFolders(), (std::vector<std::string>{"Home", "Work"}));
  EXPECT_EQ(clipboardText(), kAddress);
  EXPECT_EQ(defaultSounds, 0);
}

// A typed new folder that exists in another letter case is that folder: no
// second folder, no box, and the window says where the bookmark goes.
TEST_F(CaptureWindowTest, ANewFolderNameInAnotherCaseIsTheExistingFolder) {
  struct Case {
    const char* typed;
    const char* filedIn;
    const char* note;  // "" when the window says nothing
  };
  const Case cases[] = {
      {"HOME", "Home", "Goes into \"Home\""},
      {"  work", "Work", "Goes into \"Work\""},
      {"Home", "Home", ""},
      {"Homely", "Homely", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    setClipboard(kAddress);
    std::string note = "(not read)";
    ui::ScriptedUser user(5000);
    user.click(kNewFolder)
        .type(kPutInFolder, c.typed)
        .act([&](ui::Window& w) { note = w.isHidden(kFolderNote) ? "" : w.text(kFolderNote); })
        .click(kAdd);
    EXPECT_EQ(run(user), CaptureEnd::Added);
    EXPECT_TRUE(user.messages().empty());
    EXPECT_EQ(note, c.note);
    ASSERT_FALSE(storedBookmarks().empty());
    EXPECT_EQ(storedBookmarks().back().folder, c.filedIn);
  }
  EXPECT_EQ(storedFolders(), (std::vector<std::string>{"Home", "Homely", "Work"}));
}

// A folder name that cannot be used ends nothing: a plain box, nothing
// stored (not the names before it either), the user back at the name with
// everything typed. The list is read again, so a folder another copy made
// meanwhile is the one a name in another letter case then goes into.
TEST_F(CaptureWindowTest, AFolderThatCannotBeMadeTakesTheUserBackToTheName) {
  ui::ScriptedUser user(5000);
  user.type(kTitle, "Typed title")
      .click(kNewFolder)
      .type(kPutInFolder, "Later/Unfiled")
      .act([&](ui::Window&) { addFolder("Daily"); })
      .click(kAdd)
      .answer(ui::kButtonOk)
      .act([&](ui::Window& w) {
        EXPECT_TRUE(w.isOpen());
        EXPECT_EQ(w.focused(), kPutInFolder);
        EXPECT_EQ(w.text(kTitle), "Typed title");
        EXPECT_EQ(w.text(kPutInFolder), "Later/Unfiled");
        EXPECT_TRUE(storedBookmarks().empty());
        EXPECT_EQ(storedFolders(), (std::vector<std::string>{"Daily", "Home", "Work"}));
        static_cast<QLineEdit*>(w.widget(kPutInFolder))->clear();
      })
      .type(kPutInFolder, "daily")
      .act([&](ui::Window& w) { EXPECT_EQ(w.text(kFolderNote), "Goes into \"Daily\""); })
      .click(kAdd);
  EXPECT_EQ(run(user), CaptureEnd::Added);
  ASSERT_EQ(user.messages().size(), 1u);
  EXPECT_EQ(user.messages()[0].buttons, (std::vector<int>{ui::kButtonOk}));
  EXPECT_NE(user.messages()[0].text.find("\"Later/Unfiled\" could not be made"), std::string::npos);
  EXPECT_NE(user.messages()[0].text.find("\"Unfiled\" is kept"), std::string::npos);
  EXPECT_EQ(storedFolders(), (std::vector<std::string>{"Daily", "Home", "Work"}));
  EXPECT_EQ(storedBookmarks(), (std::vector<Bookmark>{{"Typed title", "Daily", kAddress, ""}}));
}

// A folder another copy made after the list was read is the folder a typed
// name in any letter case goes into: no second folder, no box.
TEST_F(CaptureWindowTest, AFolderAnotherCopyMadeMeanwhileIsTheOneATypedNameGoesInto) {
  ui::ScriptedUser user(5000);
  user.click(kNewFolder)
      .type(kPutInFolder, "daily/Morning")
      .act([&](ui::Window&) { addFolder("Daily"); })
      .click(kAdd);
  EXPECT_EQ(run(user), CaptureEnd::Added);
  EXPECT_TRUE(user.messages().empty());
  const auto snapshot = repository().load();
  ASSERT_TRUE(snapshot.ok());
  ASSERT_EQ(snapshot.value->bookmarks.size(), 1u);
  EXPECT_EQ(snapshot.value->path(snapshot.value->bookmarks[0].folder),
            (QStringList{"Daily", "Morning"}));
  EXPECT_EQ(snapshot.value->folders.size(), 4u);
}

// A path too long for the note under the name loses its front: the end,
// where the bookmark goes, stays in sight, and the tooltip has it whole.
TEST_F(CaptureWindowTest, ALongTypedPathIsShownByItsEndInTheNote) {
  const QString typed = QStringLiteral("Travel/Europe/France/Paris/Left Bank");
  QString shown;
  QString tip;
  int room = 0;
  int used = 0;
  ui::ScriptedUser user(5000);
  user.click(kNewFolder)
      .type(kPutInFolder, platform::encodeFieldText(typed))
      .act([&](ui::Window& w) {
        auto* note = static_cast<QLabel*>(w.widget(kFolderNote));
        shown = note->text();
        tip = note->toolTip();
        room = note->width();
        used = note->fontMetrics().horizontalAdvance(shown);
        EXPECT_EQ(w.text(kFolderNote),
                  platform::encodeFieldText(QStringLiteral(
                      "Goes into \"Travel › Europe › France › Paris › Left Bank\"")));
      })
      .click(kSkip);
  run(user);
  EXPECT_TRUE(shown.startsWith(QStringLiteral("Goes into \"…"))) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith(QStringLiteral("Bank\""))) << shown.toStdString();
  EXPECT_LE(used, room);
  EXPECT_EQ(tip, QStringLiteral("Travel › Europe › France › Paris › Left Bank"));
}

// A typed path nests the new folders under the existing ones, read with
// either separator the user is offered: "›" as the list shows paths, "/" as
// the command line takes them. Each name that exists under the one before
// it, in any letter case, is that folder; the window says where the
// bookmark goes whenever that is not just what was typed, and offers that
// folder next time.
TEST_F(CaptureWindowTest, ATypedPathNestsTheMissingFoldersUnderTheExistingOnes) {
  repository::BookmarkRepository& repo = repository();
  ASSERT_TRUE(repo.folderAtPath({"Travel", "Europe"}).ok());
  setCaptureRepository(&repo, [&] { return folderChoicesOf(*repo.load().value); });
  struct Case {
    const char* typed;  // UTF-8
    const char* note;   // UTF-8; "" when the window says nothing
    QStringList filedIn;
  };
  const Case cases[] = {
      {"Travel › Europe › Rome", "", {"Travel", "Europe", "Rome"}},
      {"travel/europe/Paris",
       "Goes into \"Travel › Europe › Paris\"",
       {"Travel", "Europe", "Paris"}},
      {"TRAVEL › Asia/Tokyo", "Goes into \"Travel › Asia › Tokyo\"", {"Travel", "Asia", "Tokyo"}},
      {" work / Reports /", "Goes into \"Work › Reports\"", {"Work", "Reports"}},
      {"Работа/Разное", "Goes into \"Работа › Разное\"", {"Работа", "Разное"}},
      {"AC\\/DC", "Goes into \"AC/DC\"", {"AC/DC"}},
      // A listed path is that folder, though its name holds a "/".
      {"ac/dc", "Goes into \"AC/DC\"", {"AC/DC"}},
      {"Travel/Europe", "Goes into \"Travel › Europe\"", {"Travel", "Europe"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    setClipboard(kAddress);
    std::string note = "(not read)";
    ui::ScriptedUser user(5000);
    user.type(kTitle, platform::encodeFieldText(QString::fromUtf8(c.typed)))
        .click(kNewFolder)
        .type(kPutInFolder, platform::encodeFieldText(QString::fromUtf8(c.typed)))
        .act([&](ui::Window& w) { note = w.isHidden(kFolderNote) ? "" : w.text(kFolderNote); })
        .click(kAdd);
    EXPECT_EQ(run(user), CaptureEnd::Added);
    EXPECT_TRUE(user.messages().empty());
    EXPECT_EQ(platform::decodeFieldText(note), QString::fromUtf8(c.note));
    const auto snapshot = repo.load();
    ASSERT_TRUE(snapshot.ok());
    const auto filed = std::find_if(
        snapshot.value->bookmarks.begin(), snapshot.value->bookmarks.end(),
        [&](const repository::Bookmark& b) { return b.title == QString::fromUtf8(c.typed); });
    ASSERT_NE(filed, snapshot.value->bookmarks.end());
    EXPECT_EQ(snapshot.value->path(filed->folder).join('/').toStdString(),
              c.filedIn.join('/').toStdString());
    EXPECT_EQ(platform::decodeFieldText(readLastCaptureFolder()),
              c.filedIn.join(QStringLiteral(" › ")));
  }
  setCaptureRepository(nullptr, {});
  QStringList paths;
  const auto snapshot = repo.load();
  for (const repository::Folder& folder : snapshot.value->folders)
    paths << snapshot.value->path(folder.id).join(QStringLiteral("/"));
  paths.sort();
  EXPECT_EQ(paths.join('|').toStdString(),
            "AC/DC|Home|Travel|Travel/Asia|Travel/Asia/Tokyo|Travel/Europe|Travel/Europe/Paris|"
            "Travel/Europe/Rome|Work|Work/Reports|Работа|Работа/Разное");
}

// A blank new name files the bookmark as Unfiled without a nameless folder.
TEST_F(CaptureWindowTest, ABlankNewFolderNameIsUnfiled) {
  ui::ScriptedUser user(5000);
  user.click(kNewFolder).type(kPutInFolder, "   ").click(kAdd);
  EXPECT_EQ(run(user), CaptureEnd::Added);
  EXPECT_EQ(storedFolders(), (std::vector<std::string>{"Home", "Work"}));
  EXPECT_EQ(storedBookmarks(), (std::vector<Bookmark>{{"", "", kAddress, ""}}));
}

TEST_F(CaptureWindowTest, WithoutFoldersTheListIsEmptyAndTheBookmarkHasNoFolder) {
  readFolder("Home");
  store::Delete(data::folderTable);
  readFolder("Work");
  store::Delete(data::folderTable);
  ui::ScriptedUser user(5000);
  user.act([](ui::Window& w) {
        EXPECT_EQ(static_cast<QComboBox*>(w.widget(kFolderList))->count(), 0);
      })
      .click(kAdd);
  run(user);
  EXPECT_EQ(storedBookmarks(), (std::vector<Bookmark>{{"", "", kAddress, ""}}));
}

TEST_F(CaptureWindowTest, AnAddressAlreadyKeptIsSaidAndCanStillBeAddedOrSkipped) {
  struct Case {
    const char* kept;  // the address of a kept bookmark ("" for none)
    const char* note;  // what the window says ("" for nothing)
  };
  const Case cases[] = {
      {"HTTPS://Example.ORG/news?id=7/", "Already in Home: Kept"},  // scheme, host, a "/"
      {"https://example.org/News?id=7", ""},                        // the path's letter case counts
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kept);
    if (*c.kept != '\0') addBookmark({"Kept", "Home", c.kept, ""});
    const std::size_t before = storedBookmarks().size();
    for (const int button : {kSkip, kAdd}) {
      setClipboard(kAddress);
      std::string shown = "(none)";
      ui::ScriptedUser user(5000);
      user.act([&](ui::Window& w) {
            shown = w.widget(kKeptNote) != nullptr ? w.text(kKeptNote) : "";
          })
          .click(button);
      run(user);
      EXPECT_EQ(shown, c.note);
    }
    // Skip stored nothing, Add stored the address again.
    EXPECT_EQ(storedBookmarks().size(), before + 1);
    store::SetFile(data::bookmarkTable);
    for (store::Next(data::bookmarkTable); lastError() == 0; store::Next(data::bookmarkTable)) {
      store::Delete(data::bookmarkTable);
    }
  }
}

// The window shows the address it is for, as a person reads it.
TEST_F(CaptureWindowTest, TheWindowShowsItsAddressDecoded) {
  setClipboard("  https://xn--e1afmkfd.xn--p1ai/%D0%BF?q=1 ");
  QString shown;
  ui::ScriptedUser user(5000);
  user.act([&](ui::Window& w) { shown = platform::decodeFieldText(w.text(kAddressShown)); })
      .click(kSkip);
  run(user);
  EXPECT_EQ(shown, QString::fromUtf8("https://\xd0\xbf\xd1\x80\xd0\xb8\xd0\xbc\xd0\xb5\xd1\x80."
                                     "\xd1\x80\xd1\x84/\xd0\xbf?q=1"));
}

// Lines too long for the window keep their start and their end: the title
// after a long path in the "Already in" note, the end of a long address.
// The tooltip has each whole.
TEST_F(CaptureWindowTest, LinesTooLongForTheWindowShowTheirStartAndEnd) {
  const std::string address = "https://example.org/" + std::string(150, 'a') + "/the-end";
  const QString note = QString::fromUtf8(
      "Already in Bookmarks Toolbar › Travel › Europe › France › Paris › Left Bank: "
      "Эйфелева башня");
  setKeptAddressLookup([&](std::string_view) { return platform::encodeFieldText(note); });
  setClipboard(address);
  struct Shown {
    QString text, tip;
    int used = 0, room = 0;
  };
  Shown kept, shownAddress;
  ui::ScriptedUser user(5000);
  user.act([&](ui::Window& w) {
        for (auto [id, shown] :
             {std::pair{kKeptNote, &kept}, std::pair{kAddressShown, &shownAddress}}) {
          auto* label = static_cast<QLabel*>(w.widget(id));
          *shown = {label->text(), label->toolTip(),
                    label->fontMetrics().horizontalAdvance(label->text()), label->width()};
        }
      })
      .click(kSkip);
  run(user);
  setKeptAddressLookup({});
  EXPECT_TRUE(kept.text.startsWith(QStringLiteral("Already in Bookmarks")))
      << kept.text.toStdString();
  EXPECT_TRUE(kept.text.endsWith(QString::fromUtf8(": Эйфелева башня"))) << kept.text.toStdString();
  EXPECT_TRUE(kept.text.contains(QChar(0x2026)));
  EXPECT_EQ(kept.tip, note);
  EXPECT_TRUE(shownAddress.text.endsWith(QStringLiteral("/the-end")));
  EXPECT_TRUE(shownAddress.text.startsWith(QStringLiteral("https://example.org/")));
  EXPECT_EQ(shownAddress.tip, QString::fromStdString(address));
  for (const Shown& shown : {kept, shownAddress}) EXPECT_LE(shown.used, shown.room);
}

// The page's own title is suggested, fetched in the background from a local
// server; what the user typed is never replaced, and a page that never
// answers holds nothing up.
class CaptureTitleFetchTest : public CaptureWindowTest {
 protected:
  void SetUp() override {
    CaptureWindowTest::SetUp();
    writeFetchTitles(true);
    server_.route("/page", [](const QByteArray&) {
      return LocalHttpServer::page("<title>Fetched &amp; shown</title>");
    });
    server_.route("/slow", [](const QByteArray&) { return Answer{{}, {}, true}; });
    setTitleFetchedHook([this] {
      fetched_ = true;
      wait_.quit();
    });
    // Far beyond any step here: a fetch that gave up on a busy machine
    // would look like one that finished.
    previousLimit_ = setTitleFetchMilliseconds(600000);
  }
  void TearDown() override {
    setTitleFetchMilliseconds(previousLimit_);
    setTitleFetchedHook({});
    CaptureWindowTest::TearDown();
  }
  // Waits, with the window working, until it has looked at the fetched title.
  std::function<void(ui::Window&)> untilFetched() {
    return [this](ui::Window&) {
      QTimer::singleShot(60000, &wait_, &QEventLoop::quit);
      if (!fetched_) wait_.exec();
      EXPECT_TRUE(fetched_);
    };
  }

  LocalHttpServer server_;
  QEventLoop wait_;
  bool fetched_ = false;
  int previousLimit_ = 0;
};

TEST_F(CaptureTitleFetchTest, ThePagesTitleIsSuggestedAndStored) {
  setClipboard(server_.address("/page").toStdString());
  std::string suggested;
  ui::ScriptedUser user(60000);
  user.act(untilFetched()).act([&](ui::Window& w) { suggested = w.text(kTitle); }).click(kAdd);
  EXPECT_EQ(run(user), CaptureEnd::Added);
  EXPECT_EQ(suggested, "Fetched & shown");
  ASSERT_EQ(storedBookmarks().size(), 1u);
  EXPECT_EQ(storedBookmarks()[0].title, "Fetched & shown");
}

TEST_F(CaptureTitleFetchTest, ATypedTitleIsNeverReplaced) {
  // The page answers only once the user has typed.
  setClipboard(server_.address("/slow").toStdString());
  ui::ScriptedUser user(60000);
  user.type(kTitle, "Mine")
      .act([this](ui::Window&) {
        QEventLoop wait;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
          if (server_.requests() > 0) wait.quit();
        });
        poll.start(10);
        QTimer::singleShot(60000, &wait, &QEventLoop::quit);
        wait.exec();
        server_.answerHeld(LocalHttpServer::page("<title>Fetched late</title>"));
      })
      .act(untilFetched())
      .click(kAdd);
  EXPECT_EQ(run(user), CaptureEnd::Added);
  EXPECT_TRUE(fetched_);
  ASSERT_EQ(storedBookmarks().size(), 1u);
  EXPECT_EQ(storedBookmarks()[0].title, "Mine");
}

TEST_F(CaptureTitleFetchTest, APageThatNeverAnswersHoldsNothingUp) {
  setClipboard(server_.address("/slow").toStdString());
  bool asked = false;
  ui::ScriptedUser user(60000);
  // The page has been asked and will never answer; the user goes on.
  user.act([&](ui::Window&) {
        QEventLoop wait;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
          if (server_.requests() > 0) wait.quit();
        });
        poll.start(10);
        QTimer::singleShot(60000, &wait, &QEventLoop::quit);
        wait.exec();
        asked = server_.requests() == 1;
      })
      .type(kTitle, "Typed at once")
      .click(kAdd);
  EXPECT_EQ(run(user), CaptureEnd::Added);
  EXPECT_TRUE(asked);
  EXPECT_FALSE(fetched_);
  ASSERT_EQ(storedBookmarks().size(), 1u);
  EXPECT_EQ(storedBookmarks()[0].title, "Typed at once");
}

TEST_F(CaptureTitleFetchTest, SwitchedOffNothingIsAsked) {
  writeFetchTitles(false);
  setClipboard(server_.address("/page").toStdString());
  ui::ScriptedUser user(5000);
  user.click(kAdd);
  EXPECT_EQ(run(user), CaptureEnd::Added);
  EXPECT_EQ(server_.requests(), 0);
  EXPECT_EQ(storedBookmarks()[0].title, "");
}

}  // namespace
}  // namespace vellico::app::testing
