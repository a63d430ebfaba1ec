// The bookmark and folder forms called as the tree calls them: the record
// read from the table into its buffer, the request set, the response read.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <string>
#include <vector>

#include "app/windows/bookmark_form.h"
#include "app/windows/folder_form.h"
#include "repository/bookmark_repository.h"
#include "repository/field_text.h"
#include "tests/app/windows/tree/app_tree_fixture.h"
#include "ui/message_box.h"
#include "ui/scripted_user.h"
#include "ui/window.h"

namespace vellico::app::testing {
namespace {

const Bookmark kExample{"Example", "Home", "https://example.org/", "kept notes"};

class RecordFormsTest : public AppTreeTest {
 protected:
  void SetUp() override {
    AppTreeTest::SetUp();
    openTables();
    for (const char* name : {"Work", "HOME"}) addFolder(name);
    addBookmark(kExample);
    addBookmark({"Other", "Work", "https://other.example/", ""});
  }
  void TearDown() override {
    closeTables();
    AppTreeTest::TearDown();
  }

  // The bookmark form over the first record (Example), through the
  // repository, as the tree calls it: its values and the folder list from a
  // snapshot; a delete is asked without the window.
  int callBookmarkForm(std::int32_t request) { return callBookmarkFormOn(firstRecord(), request); }

  int callBookmarkFormOn(repository::BookmarkId id, std::int32_t request) {
    const auto snapshot = repository().load();
    EXPECT_TRUE(snapshot.ok());
    if (!snapshot.ok()) return Response::kNone;
    if (request == Request::kDelete) {
      return deleteBookmarkAsked(repository(), id) ? Response::kCompleted : Response::kCancelled;
    }
    for (const repository::Bookmark& b : snapshot.value->bookmarks) {
      if (b.id != id) continue;
      return runBookmarkForm(repository(), b, folderChoicesOf(*snapshot.value))
                 ? Response::kCompleted
                 : Response::kCancelled;
    }
    ADD_FAILURE() << "no bookmark " << id;
    return Response::kNone;
  }

  static repository::BookmarkId firstRecord() {
    store::SetFile(data::bookmarkTable);
    store::Next(data::bookmarkTable);
    return static_cast<repository::BookmarkId>(store::Pointer(data::bookmarkTable));
  }

  repository::BookmarkId idOf(const QString& title) {
    const repository::Outcome<repository::Snapshot> snapshot = repository().load();
    if (!snapshot.ok()) return repository::kNoBookmark;
    for (const repository::Bookmark& b : snapshot.value->bookmarks) {
      if (b.title == title) return b.id;
    }
    return repository::kNoBookmark;
  }

  // The folder form as the tree calls it, over the folder of that name (or
  // a new one for an insert); a delete is asked without the window.
  int callFolderForm(std::int32_t request, std::string_view name) {
    const auto snapshot = repository().load();
    EXPECT_TRUE(snapshot.ok());
    if (!snapshot.ok()) return Response::kNone;
    const std::vector<FolderChoice> choices = folderChoicesOf(*snapshot.value);
    if (request == Request::kInsert) {
      return runFolderForm(repository(), repository::Folder{}, choices) ? Response::kCompleted
                                                                        : Response::kCancelled;
    }
    for (const repository::Folder& f : snapshot.value->folders) {
      if (f.name != QString::fromLatin1(name)) continue;
      if (request == Request::kDelete) {
        int bookmarks = 0;
        for (const repository::Bookmark& b : snapshot.value->bookmarks) {
          if (b.folder == f.id) ++bookmarks;
        }
        return deleteFolderAsked(repository(), f.id, f.name, bookmarks, false)
                   ? Response::kCompleted
                   : Response::kCancelled;
      }
      return runFolderForm(repository(), f, choices) ? Response::kCompleted : Response::kCancelled;
    }
    ADD_FAILURE() << "no folder " << name;
    return Response::kNone;
  }

  static void expectClean(const ui::ScriptedUser& user) {
    EXPECT_TRUE(user.errors().empty()) << user.errors().front();
    EXPECT_TRUE(user.finished()) << user.remaining() << " steps left";
  }
};

using Script = std::function<void(ui::ScriptedUser&)>;

struct ChangeCase {
  const char* name;
  Script script;
  int response;
  Bookmark stored;
};

TEST_F(RecordFormsTest, BookmarkChangeStoresOnlyOnOk) {
  using namespace BookmarkFormControl;
  const std::string title = "Record Will Be Changed  (Example)";
  const ChangeCase cases[] = {
      // A store writes the folder's own name: the same folder, its letter case.
      {"OK without edits writes the same record",
       [&](ui::ScriptedUser& u) { u.expectTitle(title).click(kOk); },
       Response::kCompleted,
       {"Example", "HOME", "https://example.org/", "kept notes"}},
      {"OK with edits",
       [&](ui::ScriptedUser& u) {
         u.expectTitle(title)
             .type(kTitle, " page")
             .key(kNotes, Qt::Key_End, Qt::ControlModifier)
             .type(kNotes, " more")
             .click(kOk);
       },
       Response::kCompleted,
       {"Example page", "HOME", "https://example.org/", "kept notes more"}},
      {"Cancel", [&](ui::ScriptedUser& u) { u.type(kTitle, " page").click(kCancel); },
       Response::kCancelled, kExample},
      {"the close box", [&](ui::ScriptedUser& u) { u.type(kTitle, " page").closeWindow(); },
       Response::kCancelled, kExample},
  };
  for (const ChangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the seeded record.
    store::SetFile(data::bookmarkTable);
    store::Next(data::bookmarkTable);
    data::velTitle() = kExample.title;
    data::velNotes() = kExample.notes;
    data::velFolder() = kExample.folder;
    store::Put(data::bookmarkTable);
    ASSERT_EQ(lastError(), 0);
    ui::ScriptedUser user(5000);
    c.script(user);
    EXPECT_EQ(callBookmarkForm(Request::kChange), c.response);
    expectClean(user);
    EXPECT_EQ(storedBookmarks().front(), c.stored);
    EXPECT_EQ(storedBookmarks().size(), 2u);
  }
}

// Only an address is stored as one: the form says why and goes back to the
// address with everything typed; an address kept before (import keeps kinds
// the form would not take) stays as it is.
TEST_F(RecordFormsTest, TheBookmarkFormRefusesATextThatIsNotAnAddress) {
  using namespace BookmarkFormControl;
  std::string addressShown;
  ui::ScriptedUser user(5000);
  user.key(kAddress, Qt::Key_A, Qt::ControlModifier)
      .type(kAddress, "see this page")
      .key(kNotes, Qt::Key_End, Qt::ControlModifier)
      .type(kNotes, " more")
      .click(kOk)
      .answer(ui::kButtonOk)
      .act([&](ui::Window& w) {
        EXPECT_TRUE(w.isOpen());
        EXPECT_EQ(w.focused(), kAddress);
        addressShown = w.text(kAddress);
        EXPECT_EQ(w.text(kNotes), "kept notes more");
      })
      .key(kAddress, Qt::Key_A, Qt::ControlModifier)
      .type(kAddress, " HTTPS://Fixed.example/")
      .click(kOk);
  EXPECT_EQ(callBookmarkForm(Request::kChange), Response::kCompleted);
  expectClean(user);
  EXPECT_EQ(addressShown, "see this page");
  ASSERT_EQ(user.messages().size(), 1u);
  EXPECT_NE(user.messages()[0].text.find("not a web address"), std::string::npos);
  EXPECT_EQ(storedBookmarks().front(),
            (Bookmark{"Example", "HOME", "HTTPS://Fixed.example/", "kept notes more"}));

  // An unchanged address of another kind is kept on OK.
  store::SetFile(data::bookmarkTable);
  store::Next(data::bookmarkTable);
  data::velAddress() = "about:config";
  store::Put(data::bookmarkTable);
  ASSERT_EQ(lastError(), 0);
  ui::ScriptedUser again(5000);
  again.click(kOk);
  EXPECT_EQ(callBookmarkForm(Request::kChange), Response::kCompleted);
  expectClean(again);
  EXPECT_TRUE(again.messages().empty());
  EXPECT_EQ(storedBookmarks().front().address, "about:config");
}

// What 1252 cannot hold is stored as references and shown decoded: in the
// window's title and its controls; what the user types is kept whole (the
// record holds what fits its field, the whole title is kept beside it), and
// a typed address takes its ASCII form.
TEST_F(RecordFormsTest, TheBookmarkFormShowsAndKeepsEveryCharacter) {
  using namespace BookmarkFormControl;
  const auto stored = [](const char* utf8) {
    return platform::encodeFieldText(QString::fromUtf8(utf8));
  };
  addBookmark({stored("Мир 😀"), "Home", "https://example.org/", stored("Заметки 中文\r\nline")});
  QString titleShown, notesShown, titleTyped;
  ui::ScriptedUser user(5000);
  user.expectTitle("Record Will Be Changed  (" + stored("Мир 😀") + ")")
      .act([&](ui::Window& w) {
        titleShown = static_cast<QLineEdit*>(w.widget(kTitle))->text();
        notesShown = static_cast<QPlainTextEdit*>(w.widget(kNotes))->toPlainText();
      })
      // 34 of the record's 35 bytes are taken; the entry takes more.
      .key(kTitle, Qt::Key_End)
      .type(kTitle, "ab" + stored("ж"))
      .act([&](ui::Window& w) { titleTyped = static_cast<QLineEdit*>(w.widget(kTitle))->text(); })
      .key(kAddress, Qt::Key_A, Qt::ControlModifier)
      .type(kAddress, stored("https://пример.рф/путь"))
      .click(kOk);
  EXPECT_EQ(callBookmarkFormOn(idOf(QString::fromUtf8("Мир 😀")), Request::kChange),
            Response::kCompleted);
  expectClean(user);
  EXPECT_EQ(titleShown, QString::fromUtf8("Мир 😀"));
  EXPECT_EQ(notesShown, QString::fromUtf8("Заметки 中文\nline"));
  EXPECT_EQ(titleTyped, QString::fromUtf8("Мир 😀abж"));
  EXPECT_NE(idOf(QString::fromUtf8("Мир 😀abж")), repository::kNoBookmark);
  EXPECT_EQ(
      storedBookmarks().back(),
      (Bookmark{stored("Мир 😀a"), "HOME", "https://xn--e1afmkfd.xn--p1ai/%D0%BF%D1%83%D1%82%D1%8C",
                stored("Заметки 中文\r\nline")}));
}

// An address is shown as a person reads it; left alone it keeps its stored
// bytes, and one whose display form would store back otherwise is shown as
// stored.
TEST_F(RecordFormsTest, TheBookmarkFormShowsAddressesDecodedAndKeepsTheirBytes) {
  using namespace BookmarkFormControl;
  struct AddressCase {
    const char* stored;
    const char* shown;
  };
  const AddressCase cases[] = {
      {"https://ru.wikipedia.org/wiki/%D0%9C%D0%BE%D1%81%D0%BA%D0%B2%D0%B0",
       "https://ru.wikipedia.org/wiki/Москва"},
      {"https://xn--e1afmkfd.xn--p1ai/", "https://пример.рф/"},
      {"https://a.example/a%20b", "https://a.example/a%20b"},
  };
  for (const AddressCase& c : cases) {
    SCOPED_TRACE(c.stored);
    store::SetFile(data::bookmarkTable);
    store::Next(data::bookmarkTable);
    data::velAddress() = c.stored;
    store::Put(data::bookmarkTable);
    ASSERT_EQ(lastError(), 0);
    QString shown;
    ui::ScriptedUser user(5000);
    user.act([&](ui::Window& w) {
          shown = static_cast<QPlainTextEdit*>(w.widget(kAddress))->toPlainText();
        })
        .type(kTitle, " page")
        .click(kOk);
    EXPECT_EQ(callBookmarkForm(Request::kChange), Response::kCompleted);
    expectClean(user);
    EXPECT_EQ(shown.toStdString(), c.shown);
    EXPECT_EQ(storedBookmarks().front().address, c.stored);
    EXPECT_EQ(storedBookmarks().front().title, "Example page");
    store::SetFile(data::bookmarkTable);
    store::Next(data::bookmarkTable);
    data::velTitle() = kExample.title;
    store::Put(data::bookmarkTable);
  }
}

// Where a control of a form sits over its tab sheet's frame: each lies
// wholly on the sheet's page or wholly off the sheet, and a sheet of one
// untitled page shows no tab.
std::vector<std::string> onTheSheetsFrame(ui::Window& w, int sheet) {
  std::vector<std::string> found;
  auto* tabs = qobject_cast<QTabWidget*>(w.widget(sheet));
  if (tabs == nullptr) return {"no tab sheet"};
  if (tabs->tabBar()->isVisible()) found.push_back("an empty tab above the page");
  QWidget* page = tabs->currentWidget();
  const QRect onPage(page->mapTo(tabs->parentWidget(), QPoint(0, 0)), page->size());
  const QRect sheetRect = tabs->geometry();
  for (QWidget* control :
       tabs->parentWidget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (control == tabs || !control->property("vellicoControl").isValid()) continue;
    // A text's own letters: its natural size from its corner.
    QRect at = control->geometry();
    if (auto* label = qobject_cast<QLabel*>(control)) at.setSize(label->sizeHint());
    if (!onPage.contains(at) && sheetRect.intersects(at)) {
      std::string name = control->metaObject()->className();
      if (auto* label = qobject_cast<QLabel*>(control)) {
        // Appended in steps: GCC 12 misreads " " + temporary (-Wrestrict) at -O3.
        name += ' ';
        name += label->text().toStdString();
      }
      found.push_back(name);
    }
  }
  return found;
}

// At the fonts users have (9 and 10 points), in the places the forms
// describe in dialog units.
TEST_F(RecordFormsTest, NoControlOfTheFormsSitsOnTheirSheetsFrame) {
  const QFont original = QApplication::font();
  for (int points : {9, 10}) {
    SCOPED_TRACE(std::to_string(points) + " points");
    QFont font = original;
    font.setPointSize(points);
    QApplication::setFont(font);
    std::vector<std::string> folderForm, bookmarkForm;
    ui::ScriptedUser user(5000);
    user.act([&](ui::Window& w) {
          folderForm = onTheSheetsFrame(w, FolderFormControl::kCurrentTab);
        })
        .click(FolderFormControl::kCancel);
    callFolderForm(Request::kChange, "Work");
    user.act([&](ui::Window& w) {
          bookmarkForm = onTheSheetsFrame(w, BookmarkFormControl::kCurrentTab);
        })
        .click(BookmarkFormControl::kCancel);
    callBookmarkForm(Request::kChange);
    expectClean(user);
    EXPECT_EQ(folderForm, std::vector<std::string>{});
    EXPECT_EQ(bookmarkForm, std::vector<std::string>{});
  }
  QApplication::setFont(original);
}

struct DeleteCase {
  const char* name;
  int answer;
  int response;
  std::size_t left;
};

TEST_F(RecordFormsTest, DeleteAsksWithoutOpeningTheWindow) {
  const DeleteCase cases[] = {
      {"Cancel keeps it", ui::kButtonCancel, Response::kCancelled, 2},
      {"OK deletes it", ui::kButtonOk, Response::kCompleted, 1},
  };
  for (const DeleteCase& c : cases) {
    SCOPED_TRACE(c.name);
    // No window step is queued: a window that opened would stall the script.
    ui::ScriptedUser user(3000);
    user.answer(c.answer);
    EXPECT_EQ(callBookmarkForm(Request::kDelete), c.response);
    expectClean(user);
    ASSERT_EQ(user.messages().size(), 1u);
    EXPECT_EQ(user.messages()[0].caption, "Confirm Delete");
    EXPECT_EQ(user.messages()[0].default_button, ui::kButtonCancel);
    EXPECT_EQ(storedBookmarks().size(), c.left);
  }
  EXPECT_EQ(storedBookmarks().front().title, "Other");
}

TEST_F(RecordFormsTest, FolderDeleteAsksWhatBecomesOfItsBookmarks) {
  struct Case {
    const char* name;
    int answer;
    int response;
    std::vector<std::string> folders;
    std::vector<Bookmark> bookmarks;
  };
  const Bookmark other{"Other", "Work", "https://other.example/", ""};
  const Case cases[] = {
      {"Cancel keeps all",
       ui::kButtonCancel,
       Response::kCancelled,
       {"HOME", "Work"},
       {kExample, other}},
      {"No keeps them as Unfiled",
       ui::kButtonNo,
       Response::kCompleted,
       {"HOME"},
       {kExample, {"Other", "", "https://other.example/", ""}}},
      {"Yes deletes them too", ui::kButtonYes, Response::kCompleted, {"HOME"}, {kExample}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui::ScriptedUser user(3000);
    user.answer(c.answer);
    EXPECT_EQ(callFolderForm(Request::kDelete, "Work"), c.response);
    expectClean(user);
    ASSERT_EQ(user.messages().size(), 1u);
    EXPECT_EQ(user.messages()[0].caption, "Confirm Delete");
    EXPECT_EQ(user.messages()[0].text,
              "The folder Work holds 1 bookmark.  Do you want to delete it too?  Yes deletes it "
              "with the folder, No keeps it as Unfiled.");
    EXPECT_EQ(user.messages()[0].buttons,
              (std::vector<int>{ui::kButtonYes, ui::kButtonNo, ui::kButtonCancel}));
    EXPECT_EQ(user.messages()[0].default_button, ui::kButtonCancel);
    EXPECT_EQ(storedFolders(), c.folders);
    EXPECT_EQ(storedBookmarks(), c.bookmarks);
    // The next case starts from the seeded records.
    if (c.response == Response::kCompleted) {
      addFolder("Work");
      if (c.answer == ui::kButtonYes) {
        addBookmark(other);
      } else {
        readBookmark("Other", "");
        data::velFolder() = "Work";
        store::Put(data::bookmarkTable);
        ASSERT_EQ(lastError(), 0);
      }
    }
  }
}

TEST_F(RecordFormsTest, AnEmptyFolderIsDeletedAfterConfirmDelete) {
  addFolder("Empty");
  ui::ScriptedUser user(3000);
  user.answer(ui::kButtonOk);
  EXPECT_EQ(callFolderForm(Request::kDelete, "Empty"), Response::kCompleted);
  expectClean(user);
  ASSERT_EQ(user.messages().size(), 1u);
  EXPECT_EQ(user.messages()[0].text,
            "You've selected to delete the highlighted record.  Press OK to confirm deletion of "
            "this record.");
  EXPECT_EQ(storedFolders(), (std::vector<std::string>{"HOME", "Work"}));
  EXPECT_EQ(storedBookmarks().size(), 2u);
}

TEST_F(RecordFormsTest, FolderRenameCarriesItsBookmarks) {
  using namespace FolderFormControl;
  ui::ScriptedUser user(5000);
  user.expectTitle("Record Will Be Changed  (Work)")
      .key(kFolder, Qt::Key_A, Qt::ControlModifier)
      .type(kFolder, "Jobs")
      .click(kOk);
  EXPECT_EQ(callFolderForm(Request::kChange, "Work"), Response::kCompleted);
  expectClean(user);
  EXPECT_EQ(storedFolders(), (std::vector<std::string>{"HOME", "Jobs"}));
  EXPECT_EQ(storedBookmarks()[1].folder, "Jobs");
  EXPECT_EQ(storedBookmarks()[0].folder, "Home");
}

// Return in a form's field presses OK: in the folder form's name, and in the
// bookmark form's title and address.
TEST_F(RecordFormsTest, ReturnInAFieldPressesOk) {
  {
    using namespace FolderFormControl;
    ui::ScriptedUser user(5000);
    user.key(kFolder, Qt::Key_A, Qt::ControlModifier)
        .type(kFolder, "Jobs")
        .key(kFolder, Qt::Key_Return);
    EXPECT_EQ(callFolderForm(Request::kChange, "Work"), Response::kCompleted);
    expectClean(user);
    EXPECT_EQ(storedFolders(), (std::vector<std::string>{"HOME", "Jobs"}));
  }
  using namespace BookmarkFormControl;
  for (const int field : {kTitle, kAddress}) {
    SCOPED_TRACE(field);
    ui::ScriptedUser user(5000);
    user.key(kNotes, Qt::Key_End, Qt::ControlModifier)
        .type(kNotes, "!")
        .key(kNotes, Qt::Key_Return)  // a line end in the notes, not OK
        .key(field, Qt::Key_Return);
    EXPECT_EQ(callBookmarkForm(Request::kChange), Response::kCompleted);
    expectClean(user);
  }
  EXPECT_EQ(storedBookmarks().front().notes, "kept notes!\r\n!\r\n");
}

// The folder form's list "Inside:" places a folder: the top level first,
// then every folder by its path, never the folder itself or one below it.
TEST_F(RecordFormsTest, TheFolderFormPlacesAFolderInsideAnother) {
  using namespace FolderFormControl;
  repository::BookmarkRepository& repo = repository();
  ASSERT_TRUE(repo.folderAtPath({"Work", "Projects", "Old"}).ok());
  const auto pathOf = [&](const char* name) {
    const auto snapshot = repo.load();
    for (const repository::Folder& f : snapshot.value->folders) {
      if (f.name == QLatin1String(name)) return snapshot.value->path(f.id).join('/').toStdString();
    }
    return std::string("none");
  };
  std::vector<std::string> listed;
  ui::ScriptedUser user(5000);
  user.type(kFolder, "Plans")
      .act([&](ui::Window& w) {
        auto* list = qobject_cast<QComboBox*>(w.widget(kParent));
        ASSERT_NE(list, nullptr);
        for (int n = 0; n < list->count(); ++n) listed.push_back(list->itemText(n).toStdString());
      })
      .chooseDropEntry(kParent, 4)  // Work › Projects
      .click(kOk);
  EXPECT_EQ(callFolderForm(Request::kInsert, ""), Response::kCompleted);
  expectClean(user);
  EXPECT_EQ(listed, (std::vector<std::string>{"(Top Level)", "HOME", "Work", "Work › Projects",
                                              "Work › Projects › Old"}));
  EXPECT_EQ(pathOf("Plans"), "Work/Projects/Plans");

  // Projects, renamed and taken out to the top: the list leaves out itself
  // and Old below it.
  listed.clear();
  ui::ScriptedUser again(5000);
  again.key(kFolder, Qt::Key_A, Qt::ControlModifier)
      .type(kFolder, "Ventures")
      .act([&](ui::Window& w) {
        auto* list = qobject_cast<QComboBox*>(w.widget(kParent));
        ASSERT_NE(list, nullptr);
        for (int n = 0; n < list->count(); ++n) listed.push_back(list->itemText(n).toStdString());
        EXPECT_EQ(list->currentText().toStdString(), "Work");
      })
      .chooseDropEntry(kParent, 1)
      .click(kOk);
  EXPECT_EQ(callFolderForm(Request::kChange, "Projects"), Response::kCompleted);
  expectClean(again);
  EXPECT_EQ(listed, (std::vector<std::string>{"(Top Level)", "HOME", "Work"}));
  EXPECT_EQ(pathOf("Ventures"), "Ventures");
  EXPECT_EQ(pathOf("Old"), "Ventures/Old");
  EXPECT_EQ(pathOf("Plans"), "Ventures/Plans");
}

// A name that another folder has in any letter case is refused before
// anything is written: one plain message, and the form stays open with the
// name as typed, so another name can be given or the form cancelled.
TEST_F(RecordFormsTest, ATakenFolderNameGoesBackToTheFormWithTheTextKept) {
  using namespace FolderFormControl;
  struct TakenCase {
    const char* name;
    std::int32_t request;
    const char* typed;
    Script then;
    int response;
    std::vector<std::string> folders;
  };
  const TakenCase cases[] = {
      {"a rename in another case, then Cancel",
       Request::kChange,
       "hOmE",
       [](ui::ScriptedUser& u) { u.click(kCancel); },
       Response::kCancelled,
       {"HOME", "Work"}},
      {"a new folder, then Cancel",
       Request::kInsert,
       "WORK",
       [](ui::ScriptedUser& u) { u.click(kCancel); },
       Response::kCancelled,
       {"HOME", "Work"}},
      // Last: it renames the folder.
      {"a rename, then another name",
       Request::kChange,
       "Home",
       [](ui::ScriptedUser& u) {
         u.key(kFolder, Qt::Key_A, Qt::ControlModifier).type(kFolder, "Jobs").click(kOk);
       },
       Response::kCompleted,
       {"HOME", "Jobs"}},
  };
  for (const TakenCase& c : cases) {
    SCOPED_TRACE(c.name);
    ui::ScriptedUser user(5000);
    user.key(kFolder, Qt::Key_A, Qt::ControlModifier)
        .type(kFolder, c.typed)
        .click(kOk)
        .answer(ui::kButtonOk)
        .act([&](ui::Window& w) {
          EXPECT_EQ(w.text(kFolder), c.typed);
          EXPECT_EQ(w.focused(), kFolder);
        });
    c.then(user);
    const int response = callFolderForm(c.request, "Work");
    EXPECT_EQ(response, c.response);
    expectClean(user);
    ASSERT_GE(user.messages().size(), 1u);
    EXPECT_EQ(user.messages()[0].caption, "Folder Name Taken");
    EXPECT_NE(user.messages()[0].text.find(std::string("\"") + c.typed + "\" is already there"),
              std::string::npos)
        << user.messages()[0].text;
    EXPECT_EQ(user.messages().size(), 1u);
    EXPECT_EQ(storedFolders(), c.folders);
    if (c.response == Response::kCompleted) {
      EXPECT_EQ(storedBookmarks()[1].folder, "Jobs");
    }
  }
}

// Another copy renames the bookmark's folder while its form is open: OK
// says so and offers the list again, now showing the folder the record was
// carried to, and the edits are stored there.
// Another copy renames the bookmark's folder while its form is open: the
// folder is the same folder, known by its id, and the bookmark is stored in
// it under its new name. Deleted instead: OK says so and offers the list
// again as the folders are now, and the edits are stored where chosen.
TEST_F(RecordFormsTest, AFolderGoneWhileTheFormWasOpenIsChosenAgain) {
  using namespace BookmarkFormControl;
  const auto elsewhere = [](bool deleted) {
    return [deleted](ui::Window&) {
      const auto folder = data::folderRecord;
      const auto bookmark = data::bookmarkRecord;
      readFolder("HOME");
      if (deleted) {
        store::Delete(data::folderTable);
      } else {
        data::folFolder() = "House";
        store::Put(data::folderTable);
      }
      ASSERT_EQ(lastError(), 0);
      readBookmark("Example", "Home");
      data::velFolder() = deleted ? "" : "House";
      store::Put(data::bookmarkTable);
      ASSERT_EQ(lastError(), 0);
      data::folderRecord = folder;
      data::bookmarkRecord = bookmark;
    };
  };
  {
    ui::ScriptedUser user(5000);
    user.type(kTitle, " page").act(elsewhere(false)).click(kOk);
    EXPECT_EQ(callBookmarkForm(Request::kChange), Response::kCompleted);
    expectClean(user);
    EXPECT_TRUE(user.messages().empty());
    EXPECT_EQ(storedBookmarks().front(),
              (Bookmark{"Example page", "House", "https://example.org/", "kept notes"}));
  }
  readFolder("House");
  data::folFolder() = "HOME";
  store::Put(data::folderTable);
  readBookmark("Example page", "House");
  data::velTitle() = "Example";
  data::velFolder() = "Home";
  store::Put(data::bookmarkTable);
  ASSERT_EQ(lastError(), 0);
  std::string chosenAgain;
  ui::ScriptedUser user(5000);
  user.type(kTitle, " page")
      .act(elsewhere(true))
      .click(kOk)
      .answer(ui::kButtonOk)
      .act([&](ui::Window& w) {
        chosenAgain = w.text(kFolder);
        EXPECT_EQ(w.focused(), kFolder);
      })
      .chooseDropEntry(kFolder, 1)  // Work
      .click(kOk);
  EXPECT_EQ(callBookmarkForm(Request::kChange), Response::kCompleted);
  expectClean(user);
  ASSERT_EQ(user.messages().size(), 1u);
  EXPECT_EQ(user.messages()[0].caption, "Folder Gone");
  EXPECT_NE(user.messages()[0].text.find("\"HOME\" is no longer there"), std::string::npos)
      << user.messages()[0].text;
  EXPECT_EQ(chosenAgain, "Unfiled");
  EXPECT_EQ(storedBookmarks().front(),
            (Bookmark{"Example page", "Work", "https://example.org/", "kept notes"}));
}

// A table open for reading only: every write and delete fails.
void reopenReadOnly(store::TableDeclaration& table) {
  store::Close(table);
  store::Open(table, 0x40);
  ASSERT_EQ(lastError(), 0);
}

void reopenForWriting(store::TableDeclaration& table) {
  store::Close(table);
  store::Open(table, data::kTableOpenMode);
  ASSERT_EQ(lastError(), 0);
}

TEST_F(RecordFormsTest, AFailedDeleteOffersToTryAgainAndKeepsTheRecord) {
  repository();
  reopenReadOnly(data::folderTable);
  ui::ScriptedUser user(5000);
  user.answer(ui::kButtonNo)   // delete, keeping its bookmark
      .answer(ui::kButtonYes)  // it failed: try again
      .answer(ui::kButtonNo);  // it failed again: give up
  EXPECT_EQ(callFolderForm(Request::kDelete, "Work"), Response::kCancelled);
  expectClean(user);
  std::vector<std::string> captions;
  for (const auto& box : user.messages()) captions.push_back(box.caption);
  EXPECT_EQ(captions, (std::vector<std::string>{"Confirm Delete", "Vellico", "Vellico"}));
  EXPECT_NE(user.messages()[1].text.find("Try again?"), std::string::npos);
  reopenForWriting(data::folderTable);
  EXPECT_EQ(storedFolders(), (std::vector<std::string>{"HOME", "Work"}));
  EXPECT_EQ(storedBookmarks()[1].folder, "Work");
}

TEST_F(RecordFormsTest, AFailedChangeIsSaidAndTheFormStaysWithWhatWasTyped) {
  using namespace BookmarkFormControl;
  repository();
  reopenReadOnly(data::bookmarkTable);
  ui::ScriptedUser user(5000);
  user.type(kTitle, " page")
      .click(kOk)
      .answer(ui::kButtonOk)
      .act([](ui::Window& w) { EXPECT_EQ(w.text(kTitle), "Example page"); })
      .click(kCancel);
  EXPECT_EQ(callBookmarkForm(Request::kChange), Response::kCancelled);
  expectClean(user);
  ASSERT_EQ(user.messages().size(), 1u);
  EXPECT_EQ(user.messages()[0].caption, "Vellico");
  reopenForWriting(data::bookmarkTable);
  EXPECT_EQ(storedBookmarks().front(), kExample);
}

// The forms work through the repository alone: they open no table of their
// own and leave the program's table uses as they were.
TEST_F(RecordFormsTest, TheFormsOpenNoTableOfTheirOwn) {
  repository();
  ui::ScriptedUser user(5000);
  user.click(FolderFormControl::kCancel).click(BookmarkFormControl::kCancel);
  EXPECT_EQ(callFolderForm(Request::kChange, "Work"), Response::kCancelled);
  EXPECT_EQ(callBookmarkForm(Request::kChange), Response::kCancelled);
  expectClean(user);
  EXPECT_EQ(globals().bookmarkUsed, 1);
  EXPECT_EQ(globals().folderUsed, 1);
}

}  // namespace
}  // namespace vellico::app::testing
