// Whole interactions of the kind the program's windows have: a tree whose
// right click opens a popup menu that opens a form, and a form whose store
// step asks a question in a message box. The scripted user drives all of it.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/ui/ui_test_support.h"
#include "ui/key_codes.h"
#include "ui/message_box.h"
#include "ui/popup_menu.h"
#include "ui/scripted_user.h"
#include "ui/window.h"

namespace vellico::ui {
namespace {

enum Id { kTree = 1, kTitle, kOk, kCancel };

struct Record {
  char title[35];
};

// A form in the manner of the bookmark form: OK validates every control,
// the store fails once and asks whether to try again.
int editForm(Record& record, int& store_attempts, bool& store_fails) {
  WindowDescription description;
  description.title = "Update";
  description.width = 209;
  description.height = 137;
  description.controls = {prompt(0, "&Title:", 8, 31),
                          entry(kTitle, TextVariable::fixed(record.title), 35, 61, 30, 140, 13),
                          button(kOk, "OK", 6, 119, 45, 14),
                          button(kCancel, "Cancel", 161, 119, 45, 14)};
  Window window(description);
  int response = 2;
  window.open();
  window.setTitle("Record Will Be Changed  (" + TextVariable::fixed(record.title).read() + ")");
  while (window.accept()) {
    switch (window.event()) {
      case Event::Completed: {
        ++store_attempts;
        if (!store_fails) {
          response = 1;
          window.postClose();
          break;
        }
        store_fails = false;
        int answer = message(
            "An error was experienced changing this record.  Do you want to try to save again?",
            "Record Update Error", MessageIcon::Exclamation, 70, kButtonCancel);
        if (answer == kButtonNo) window.postClose();
        if (answer == kButtonCancel) {
          window.display();
          window.select(kTitle);
        }
        break;
      }
      default:
        break;
    }
    switch (window.accepted()) {
      case kOk:
        window.acceptAll();
        break;
      case kCancel:
        window.postClose();
        break;
      default:
        break;
    }
  }
  window.close();
  return response;
}

TEST(Workflow, RightClickPopupOpensAFormWhoseStoreAsksAndRetries) {
  Record record;
  std::memset(record.title, ' ', sizeof record.title);
  std::memcpy(record.title, "Example", 7);
  MemoryList<std::string> lines;
  for (const char* text : {"hint", "Folder", "Example"}) lines.add(text);

  WindowDescription description;
  description.title = "Vellico";
  description.width = 157;
  description.height = 201;
  description.controls = {tree(
      kTree, bindList(lines, [](const std::string& l) { return ListRow{l}; }), 3, 28, 150, 170)};
  Window main_window(description);

  ScriptedUser user;
  user.expectTitle("Vellico")
      .rightClickEntry(kTree, 3)
      .choosePopup(1)  // "&Properties"
      .expectTitle("Record Will Be Changed  (Example)")
      .type(kTitle, " page")
      .click(kOk)
      .answer(kButtonCancel)  // go on editing
      .click(kOk)             // this time the store works
      .expectTitle("Vellico")
      .closeWindow();

  int store_attempts = 0;
  bool store_fails = true;
  std::vector<int> responses;
  main_window.open();
  while (main_window.accept()) {
    if (main_window.field() == kTree && main_window.event() == Event::NewSelection &&
        lastKeyCode() == kMouseRight) {
      int choice = popup("&Properties|-|&Delete");
      if (choice == 1) {
        setKeyCode(kNoKey);  // the click that opened the menu is not the form's
        responses.push_back(editForm(record, store_attempts, store_fails));
      }
    }
  }
  main_window.close();

  EXPECT_EQ(responses, (std::vector<int>{1}));
  EXPECT_EQ(store_attempts, 2);
  EXPECT_EQ(TextVariable::fixed(record.title).read(), "Example page");
  ASSERT_EQ(user.messages().size(), 1u);
  EXPECT_EQ(user.messages()[0].caption, "Record Update Error");
  EXPECT_EQ(user.messages()[0].default_button, kButtonCancel);
  EXPECT_EQ(user.popups().size(), 1u);
  EXPECT_TRUE(user.finished());
  EXPECT_TRUE(user.errors().empty()) << user.errors().front();
}

TEST(Workflow, AScriptThatExpectsTheWrongWindowFailsInsteadOfHanging) {
  ScriptedUser user(500);  // a short guard: this script is meant to stall
  user.expectTitle("Somewhere else").answer(kButtonOk);
  WindowDescription description;
  description.title = "Here";
  description.width = 100;
  description.height = 40;
  Window window(description);
  window.open();
  while (window.accept()) {
  }
  window.close();
  ASSERT_EQ(user.errors().size(), 2u);
  EXPECT_NE(user.errors()[0].find("Somewhere else"), std::string::npos);
  EXPECT_NE(user.errors()[1].find("stopped answering"), std::string::npos);
}

}  // namespace
}  // namespace vellico::ui
