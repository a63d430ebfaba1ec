/*
 * Works a form with many kinds of control the way a user would and checks two things: the events
 * the window's loop reports and the bytes that land in the record. Each form test queues its steps
 * on a ScriptedUser first; they are carried out while DemoForm::run goes round the loop. Scripts
 * end by pressing Cancel, which makes run ask for the close that ends the loop. The controls edit
 * the record in place, so its contents can be checked in the middle of a script as well as
 * afterwards.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <cstring>
#include <string>

#include "tests/ui/ui_test_support.h"
#include "ui/scripted_user.h"
#include "ui/window.h"

namespace vellico::ui {
namespace {

using testing::describe;
using testing::isFocusEvent;
using testing::Seen;

// Numbering starts at 1, which leaves 0 for keys that are sent to whatever has the focus, as in
// key(0, ...).
enum Id {
  kTab = 1,
  kHeading,
  kTitlePrompt,
  kTitle,
  kNotesPrompt,
  kNotes,
  kCodePrompt,
  kCode,
  kFolders,
  kNewFolder,
  kPicture,
  kFrame,
  kProgress,
  kOk,
  kCancel,
  kMoreText
};

// The record a form edits in place: fixed-width fields and one terminated.
struct Record {
  char title[35];
  char notes[60];
  char code[6];  // CSTRING(6)
  char folder[20];
  char new_folder[20];
};

struct FolderName {
  std::string name;
};

// A demo form with every kind of control.
class DemoForm {
 public:
  DemoForm() {
    // Blank is the empty state of the fixed fields, but the terminated one needs zeros. Six blanks
    // in code would be read as text, and the digit check would reject them.
    std::memset(&record, ' ', sizeof record);
    std::memset(record.code, 0, sizeof record.code);
    for (const char* name : {"Home", "News", "Work"}) folders.add({name});
    WindowDescription description;
    description.title = "Demo Form";
    description.width = 250;
    description.height = 160;
    // The order is part of the behaviour: a prompt's access letter goes to the control after it,
    // focus refused by one control passes to a later one, and acceptAll visits the entries in this
    // order. Pages given to onPage count from 0.
    description.controls = {
        tabSheet(kTab, {"General", "More"}, 4, 4, 242, 130),
        fixedText(kHeading, "Bookmark Properties", 70, 20).onPage(kTab, 0),
        prompt(kTitlePrompt, "&Title:", 8, 31).onPage(kTab, 0),
        entry(kTitle, TextVariable::fixed(record.title), 35, 61, 30, 140, 13).onPage(kTab, 0),
        prompt(kNotesPrompt, "&Notes:", 8, 47).onPage(kTab, 0),
        textBox(kNotes, TextVariable::fixed(record.notes), 61, 47, 140, 30).onPage(kTab, 0),
        prompt(kCodePrompt, "&Code:", 8, 81).onPage(kTab, 0),
        entry(kCode, TextVariable::terminated(record.code), 0, 61, 81, 40, 13)
            .validatedBy([](const std::string& text) {
              // True when no character other than a digit is found, so an empty text passes as
              // well.
              return text.find_first_not_of("0123456789") == std::string::npos;
            })
            .onPage(kTab, 0),
        dropList(kFolders, bindList(folders, [](const FolderName& f) { return ListRow{f.name}; }),
                 TextVariable::fixed(record.folder), 5, 154, 97, 80, 12)
            .onPage(kTab, 0),
        entry(kNewFolder, TextVariable::fixed(record.new_folder), 20, 154, 112, 80, 12)
            .hide()
            .onPage(kTab, 0),
        fixedText(kMoreText, "Only on the second page", 10, 30).onPage(kTab, 1),
        image(kPicture, "does-not-exist.bmp", 200, 5),
        box(kFrame, 0x808080, 2, 2, 246, 134),
        progressBar(kProgress, NumberVariable::of(percent), 0, 100, 4, 138, 100, 8),
        button(kOk, "OK", 150, 140, 45, 14),
        button(kCancel, "Cancel", 200, 140, 45, 14),
    };
    // The controls now refer to this object's record, percent and folders, so a form has to stay
    // where it was built.
    window = std::make_unique<Window>(description);
  }

  // Runs the loop to its end: Cancel closes; returns what it saw.
  std::vector<Seen> run(const std::function<void(Window&)>& on_event = {}) {
    std::vector<Seen> seen;
    window->open();
    while (window->accept()) {
      // Focus events are kept out of the list so that the expected sequences need not spell out
      // each move of the focus; on_event still gets them.
      if (!isFocusEvent(window->event())) {
        seen.push_back({window->event(), window->field(), window->entry()});
      }
      if (on_event) on_event(*window);
      // This only asks for the close. The loop goes on until the window has reported CloseWindow,
      // which is why that event ends the expected lists.
      if (window->accepted() == kCancel) window->postClose();
    }
    window->close();
    return seen;
  }

  // Gives exactly size bytes, padding and zeros included, so that tests can check the filling too.
  std::string field(const char* area, std::size_t size) const { return std::string(area, size); }

  Record record;
  std::uint8_t percent = 0;
  MemoryList<FolderName> folders;
  // The last member and so the first destroyed, while the variables its controls are bound to
  // still exist.
  std::unique_ptr<Window> window;
};

TEST(Controls, EntriesWriteIntoTheirVariablesAsTheUserTypes) {
  DemoForm form;
  ScriptedUser user;
  std::string title_after_typing;
  // The title is copied between two typing steps, before any button is pressed, to show that
  // typing alone changes the record.
  user.type(kTitle, "Example")
      .act([&](Window&) { title_after_typing = form.field(form.record.title, 35); })
      .type(kNotes, "line one\nline two")
      .type(kCode, "123")
      .click(kCancel);
  form.run();
  // Already in the record buffer before any button is pressed.
  EXPECT_EQ(title_after_typing, "Example" + std::string(28, ' '));
  // The typed "\n" is stored as CR LF: 8 + 2 + 8 = 18 bytes, which leaves 42 blanks of the 60.
  EXPECT_EQ(form.field(form.record.notes, 18), "line one\r\nline two");
  EXPECT_EQ(form.field(form.record.notes + 18, 42), std::string(42, ' '));
  EXPECT_EQ(form.field(form.record.code, 6), std::string("123\0\0\0", 6));
  EXPECT_TRUE(user.errors().empty());
}

TEST(Controls, TypedTextIsStoredInTheAnsiCodePage) {
  DemoForm form;
  ScriptedUser user;
  // In code page 1252 E9 is "é" and 80 is the euro sign, one byte each, so the text takes eight
  // bytes.
  user.type(kTitle, "Caf\xE9 \x80 5").click(kCancel);
  form.run();
  EXPECT_EQ(form.field(form.record.title, 8), "Caf\xE9 \x80 5");
  EXPECT_EQ(form.window->text(kTitle), "Caf\xE9 \x80 5");
}

// What 1252 cannot hold is typed, stored and shown as field text: a
// reference per character, decoded in every control; a text box keeps only
// whole characters that fit its variable.
TEST(Controls, EveryCharacterIsStoredAsFieldTextAndShownDecoded) {
  DemoForm form;
  form.folders.add({"&#x041C;&#x0438;&#x0440;"});            // a folder named "Мир" in the list
  const std::string title = "&#x041F;&#x0440; &#x1F600;";    // "Пр 😀"
  QString listShown, notesShown;
  ScriptedUser user;
  user.type(kTitle, title)
      .type(kNotes, "&#x4E2D;\n&#x6587;&#x5B57;&#x5B57;&#x5B57;&#x5B57;&#x5B57;&#x5B57;&#x5B57;")
      .act([&](Window& w) {
        // The added folder is the last entry; the cast relies on a drop list being shown by a
        // QComboBox.
        auto* combo = static_cast<QComboBox*>(w.widget(kFolders));
        listShown = combo->itemText(combo->count() - 1);
        notesShown = static_cast<QPlainTextEdit*>(w.widget(kNotes))->toPlainText();
        // The window shows the decoded characters, while title() gives back the text as it was
        // set.
        w.setTitle(title);
        EXPECT_EQ(w.handle()->windowTitle(), QString::fromUtf8("Пр 😀"));
        EXPECT_EQ(w.title(), title);
      })
      .click(kCancel);
  form.run();
  EXPECT_TRUE(user.errors().empty());
  EXPECT_EQ(form.field(form.record.title, title.size()), title);
  EXPECT_EQ(listShown, QString::fromUtf8("Мир"));
  // Six of the seven references after the line end fit the 60 bytes.
  EXPECT_EQ(form.field(form.record.notes, 60),
            "&#x4E2D;\r\n&#x6587;&#x5B57;&#x5B57;&#x5B57;&#x5B57;&#x5B57;  ");
  // 8 + 2 + 6 * 8 = 58 bytes are used. One more reference would need 66, so it is refused whole,
  // two blanks remain, and the box shows no more characters than were stored.
  EXPECT_EQ(notesShown, QString::fromUtf8("中\n文字字字字字"));
}

TEST(Controls, CharacterLimitsStopTypingAtTheVariablesWidth) {
  struct Case {
    int control;
    std::string typed;
    std::string stored;  // the start of the variable afterwards
  };
  // Each text typed is longer than its variable, so what is stored shows where typing stopped.
  const Case cases[] = {
      {kTitle, std::string(40, 'a'), std::string(35, 'a')},
      {kCode, "1234567", std::string("12345\0", 6)},  // CSTRING(6): five and the zero
      {kNotes, std::string(70, 'n'), std::string(60, 'n')},
      {kNewFolder, std::string(25, 'f'), std::string(20, 'f')},
  };
  for (const Case& c : cases) {
    // A new form per case, so no text is left over from the one before.
    DemoForm form;
    ScriptedUser user;
    // This entry starts hidden and has to be shown before it can be typed into.
    if (c.control == kNewFolder) user.act([](Window& w) { w.unhide(kNewFolder); });
    user.type(c.control, c.typed).click(kCancel);
    form.run();
    const char* area = c.control == kTitle   ? form.record.title
                       : c.control == kCode  ? form.record.code
                       : c.control == kNotes ? form.record.notes
                                             : form.record.new_folder;
    EXPECT_EQ(std::string(area, c.stored.size()), c.stored) << c.control;
    EXPECT_TRUE(user.errors().empty());
  }
}

TEST(Controls, RedisplayShowsTheVariables) {
  DemoForm form;
  // Set before the window opens, so the entry has to pick it up on opening.
  std::memcpy(form.record.title, "Old", 3);
  ScriptedUser user;
  user.act([&](Window& w) {
        EXPECT_EQ(w.text(kTitle), "Old");
        std::memcpy(form.record.title, "New title", 9);
        std::memcpy(form.record.notes, "a\r\nb", 4);
        form.percent = 42;
        // One control only...
        w.display(kTitle);
        EXPECT_EQ(w.text(kTitle), "New title");
        // The notes variable has already changed, but redisplaying the title must not touch its
        // neighbours.
        EXPECT_EQ(w.text(kNotes), "");
        // ...or all of them.
        w.display();
        EXPECT_EQ(w.text(kNotes), "a\r\nb");
        EXPECT_EQ(static_cast<QProgressBar*>(w.widget(kProgress))->value(), 42);
      })
      .click(kCancel);
  form.run();
  // The checks above sit inside a script step; without this line a script that stopped early would
  // pass unnoticed.
  EXPECT_TRUE(user.finished());
}

TEST(Controls, PromptAccessLettersMoveTheFocusToTheNextControl) {
  DemoForm form;
  ScriptedUser user;
  std::vector<int> focus;
  auto note = [&](Window& w) { focus.push_back(w.focused()); };
  // Starts on the OK button, so that the first access letter has to move the focus.
  user.act([](Window& w) { w.select(kOk); })
      .key(0, Qt::Key_N, Qt::AltModifier)
      .act(note)
      .key(0, Qt::Key_T, Qt::AltModifier)
      .act(note)
      .key(0, Qt::Key_C, Qt::AltModifier)
      .act(note)
      .click(kCancel);
  form.run();
  EXPECT_EQ(focus, (std::vector<int>{kNotes, kTitle, kCode}));
}

// Return and Enter press the focused button; in an entry they press none.
// The focused button looks different, so the user sees where Return goes.
TEST(Controls, ReturnAndEnterPressTheFocusedButtonWhoseFocusShows) {
  DemoForm form;
  ScriptedUser user;
  QImage focused, unfocused;
  // The same button is pictured twice, once with the focus and once after it has gone to the
  // title.
  user.act([&](Window& w) {
        w.select(kOk);
        focused = w.widget(kOk)->grab().toImage();
      })
      .key(0, Qt::Key_Return)
      .key(0, Qt::Key_Enter, Qt::KeypadModifier)
      .act([&](Window& w) {
        w.select(kTitle);
        unfocused = w.widget(kOk)->grab().toImage();
      })
      .key(0, Qt::Key_Return)
      .act([](Window& w) { w.select(kCancel); })
      .key(0, Qt::Key_Return);
  std::vector<int> pressed;
  form.run([&](Window& w) {
    if (w.accepted() == kOk || w.accepted() == kCancel) pressed.push_back(w.accepted());
  });
  // Four keys pressed on buttons or entries give three presses: the Return sent while the title
  // had the focus adds nothing.
  EXPECT_EQ(pressed, (std::vector<int>{kOk, kOk, kCancel}));
  EXPECT_TRUE(user.finished());
  // A null image would also differ from the other one and let the comparison pass for the wrong
  // reason.
  ASSERT_FALSE(focused.isNull());
  EXPECT_NE(focused, unfocused);
}

TEST(Controls, SelectingAControlThatTakesNoFocusPassesItOn) {
  DemoForm form;
  ScriptedUser user;
  int focused = 0;
  user.act([&](Window& w) {
        w.select(kHeading);  // a fixed text: the next control that can, the title
        focused = w.focused();
      })
      .click(kCancel);
  form.run();
  // The title's prompt stands between the two and is passed over as well, since it takes no focus
  // either.
  EXPECT_EQ(focused, kTitle);
}

TEST(Controls, AcceptAllValidatesEveryControlThenCompletes) {
  DemoForm form;
  ScriptedUser user;
  std::vector<bool> in_pass;
  user.click(kOk).pause().click(kCancel);
  std::vector<Seen> seen = form.run([&](Window& w) {
    // The call starts a pass whose results arrive one at a time as events of this same loop, so
    // the loop must keep running.
    if (w.accepted() == kOk) w.acceptAll();
    // The two buttons are left out, which leaves the five controls of the pass and then Completed.
    if (w.event() == Event::Accepted && w.field() != kOk && w.field() != kCancel)
      in_pass.push_back(w.inAcceptAll());
    if (w.event() == Event::Completed) in_pass.push_back(w.inAcceptAll());
  });
  // The pass follows the order of the description, not of the screen, and takes in the new-folder
  // entry although it is hidden. Completed comes only after the last control.
  std::vector<Seen> expected = {{Event::OpenWindow},           {Event::Accepted, kOk},
                                {Event::Accepted, kTitle},     {Event::Accepted, kNotes},
                                {Event::Accepted, kCode},      {Event::Accepted, kFolders},
                                {Event::Accepted, kNewFolder}, {Event::Completed},
                                {Event::Accepted, kCancel},    {Event::CloseWindow}};
  EXPECT_EQ(seen, expected) << describe(seen);
  // Redisplay is skipped while the pass runs; the pass is over at Completed.
  EXPECT_EQ(in_pass, (std::vector<bool>{true, true, true, true, true, false}));
}

TEST(Controls, AcceptAllStopsAtARejectedControlAndFocusesIt) {
  DemoForm form;
  // The bad text is put straight into the variable, so only the pass, not typing, can find it.
  std::memcpy(form.record.code, "12x", 3);
  ScriptedUser user;
  int focused = 0;
  user.click(kOk).act([&](Window& w) { focused = w.focused(); }).click(kCancel);
  std::vector<Seen> seen = form.run([&](Window& w) {
    if (w.accepted() == kOk) w.acceptAll();
  });
  // Nothing after the code entry is visited and no Completed follows, so a program that saves on
  // Completed does not save here. Cancel still works.
  std::vector<Seen> expected = {{Event::OpenWindow},       {Event::Accepted, kOk},
                                {Event::Accepted, kTitle}, {Event::Accepted, kNotes},
                                {Event::Rejected, kCode},  {Event::Accepted, kCancel},
                                {Event::CloseWindow}};
  EXPECT_EQ(seen, expected) << describe(seen);
  EXPECT_EQ(focused, kCode);
}

TEST(Controls, LeavingAnEntryAcceptsOrRejectsItsText) {
  struct Case {
    std::string typed;
    Event expected;
  };
  for (const Case& c : {Case{"42", Event::Accepted}, Case{"4a", Event::Rejected}}) {
    DemoForm form;
    ScriptedUser user;
    // Return finishes the entry without pressing a button, so one event for it is expected either
    // way.
    user.type(kCode, c.typed).key(kCode, Qt::Key_Return).click(kCancel);
    std::vector<Seen> seen = form.run();
    std::vector<Seen> expected = {
        {Event::OpenWindow}, {c.expected, kCode}, {Event::Accepted, kCancel}, {Event::CloseWindow}};
    EXPECT_EQ(seen, expected) << describe(seen);
  }
}

TEST(Controls, ARejectedEntryIsRedisplayedWithItsLastGoodValue) {
  DemoForm form;
  ScriptedUser user;
  std::string shown;
  user.type(kCode, "4a").key(kCode, Qt::Key_Return).click(kCancel);
  form.run([&](Window& w) {
    if (w.event() == Event::Rejected) {
      w.display(w.field());  // as the loops do: beep, then redisplay
      shown = w.text(kCode);
    }
  });
  // The "4" was stored while the text was still all digits. Adding the "a" made it invalid, so the
  // variable kept "4" and the redisplay brings that back.
  EXPECT_EQ(form.field(form.record.code, 2), std::string("4\0", 2));
  EXPECT_EQ(shown, "4");
}

TEST(Controls, LeavingAChangedTextBoxAcceptsIt) {
  DemoForm form;
  ScriptedUser user;
  // Left unchanged, then changed: only the change is reported.
  user.act([](Window& w) { w.select(kNotes); })
      .act([](Window& w) { w.select(kTitle); })
      .type(kNotes, "more")
      .act([](Window& w) { w.select(kCode); })
      .click(kCancel);
  std::vector<Seen> seen = form.run();
  std::vector<Seen> expected = {{Event::OpenWindow},
                                {Event::Accepted, kNotes},
                                {Event::Accepted, kCancel},
                                {Event::CloseWindow}};
  EXPECT_EQ(seen, expected) << describe(seen);
}

TEST(Controls, HideShowEnableDisable) {
  DemoForm form;
  ScriptedUser user;
  user.act([](Window& w) {
        // isHidden asks the window for the control's own setting, isVisible asks Qt what is on the
        // screen; both must change together.
        EXPECT_TRUE(w.isHidden(kNewFolder));
        EXPECT_FALSE(w.widget(kNewFolder)->isVisible());
        w.unhide(kNewFolder);
        EXPECT_TRUE(w.widget(kNewFolder)->isVisible());
        w.select(kNewFolder);
        EXPECT_EQ(w.focused(), kNewFolder);
        w.disable(kOk);
        EXPECT_FALSE(w.isEnabled(kOk));
      })
      .click(kOk)  // a disabled button does nothing
      .act([](Window& w) {
        w.enable(kOk);
        w.hide(kTitle);
      })
      .click(kOk)
      .click(kCancel);
  std::vector<Seen> seen = form.run();
  // OK is clicked twice but appears once, because the first click meets it disabled.
  std::vector<Seen> expected = {{Event::OpenWindow},
                                {Event::Accepted, kOk},
                                {Event::Accepted, kCancel},
                                {Event::CloseWindow}};
  EXPECT_EQ(seen, expected) << describe(seen);
  EXPECT_FALSE(form.window->widget(kTitle)->isVisible());
}

TEST(Controls, ADropListReportsTheChosenEntryAndSetsItsVariable) {
  DemoForm form;
  ScriptedUser user;
  std::size_t highlighted = 0;
  // Entries count from 1 here: 3 is "Work" and the later choice of 2 is "News".
  user.act([&](Window& w) {
        // Highlighting by the program is not a choice of the user.
        w.select(kFolders, 3);
        highlighted = w.choice(kFolders);
      })
      .chooseDropEntry(kFolders, 2)
      .click(kCancel);
  std::vector<Seen> seen = form.run();
  // A single Accepted for the list, with the entry chosen by the user; the highlighting before it
  // left no event.
  std::vector<Seen> expected = {{Event::OpenWindow},
                                {Event::Accepted, kFolders, 2},
                                {Event::Accepted, kCancel},
                                {Event::CloseWindow}};
  EXPECT_EQ(seen, expected) << describe(seen);
  EXPECT_EQ(highlighted, 3u);
  EXPECT_EQ(form.window->choice(kFolders), 2u);
  // The chosen row's text goes into the fixed variable and is padded with blanks, replacing any
  // longer name.
  EXPECT_EQ(form.field(form.record.folder, 6), "News  ");
  EXPECT_TRUE(user.errors().empty());
}

TEST(Controls, ADropListFollowsItsList) {
  DemoForm form;
  ScriptedUser user;
  int shown = 0;
  user.click(kOk)
      .act([&](Window& w) { shown = static_cast<QComboBox*>(w.widget(kFolders))->count(); })
      .click(kCancel);
  form.run([&](Window& w) {
    // Adds a fourth folder while the window is open. No display call follows, so the drop list has
    // to notice the change by itself.
    if (w.accepted() == kOk) form.folders.add({"Zeta"});
  });
  EXPECT_EQ(shown, 4);
}

TEST(Controls, TabPagesShowTheirOwnControls) {
  DemoForm form;
  ScriptedUser user;
  // Both start as the opposite of what is expected, so the test fails if the step that sets them
  // is not run.
  bool title_visible = true, more_visible = false;
  user.chooseTab(kTab, 1)
      .act([&](Window& w) {
        title_visible = w.widget(kTitle)->isVisible();
        more_visible = w.widget(kMoreText)->isVisible();
      })
      .click(kCancel);
  std::vector<Seen> seen = form.run();
  // chooseTab counts pages from 0 but the events count from 1, so page 1 is reported as 2.
  // TabChanging comes before NewSelection.
  std::vector<Seen> expected = {{Event::OpenWindow},
                                {Event::TabChanging, kTab, 2},
                                {Event::NewSelection, kTab, 2},
                                {Event::Accepted, kCancel},
                                {Event::CloseWindow}};
  EXPECT_EQ(seen, expected) << describe(seen);
  EXPECT_FALSE(title_visible);
  EXPECT_TRUE(more_visible);
}

TEST(Controls, PicturesShowAtTheirNaturalSize) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QString file = dir.filePath("TITLE.BMP");
  // An uneven size that no default is likely to match. No width or height is given below, so the
  // size must come from the picture.
  QImage picture(37, 21, QImage::Format_RGB32);
  picture.fill(Qt::darkBlue);
  ASSERT_TRUE(picture.save(file, "BMP"));
  WindowDescription description;
  description.title = "Pictures";
  description.icon = file.toStdString();
  description.width = 100;
  description.height = 60;
  description.controls = {image(kPicture, file.toStdString(), 7, 8)};
  Window window(description);
  EXPECT_EQ(window.widget(kPicture)->size(), QSize(37, 21));
  // The position is given in window units and must be converted, whereas the picture's size stays
  // in pixels.
  EXPECT_EQ(window.widget(kPicture)->pos(), window.units().point(7, 8));
  EXPECT_FALSE(window.handle()->windowIcon().isNull());
}

TEST(Controls, TextsTitlesAndAMissingPicture) {
  DemoForm form;
  // The window is never opened here: its widgets exist from construction and take new texts before
  // any loop runs.
  Window& w = *form.window;
  w.setText(kHeading, "Changed");
  EXPECT_EQ(static_cast<QLabel*>(w.widget(kHeading))->text(), "Changed");
  w.setTitle("Record Will Be Changed  (Example)");
  EXPECT_EQ(w.title(), "Record Will Be Changed  (Example)");
  // A picture that cannot be read leaves an empty image, not a failure.
  EXPECT_TRUE(static_cast<QLabel*>(w.widget(kPicture))->pixmap().isNull());
}

}  // namespace
}  // namespace vellico::ui
