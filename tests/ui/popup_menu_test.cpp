/*
 * Checks how popup() turns a text with | between its items into a menu, and which number it
 * returns. The ScriptedUser must get its answer before popup() is called; afterwards it holds the
 * shown items and the errors for the checks.
 */
#include "ui/popup_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/scripted_user.h"

namespace vellico::ui {
namespace {

// Nine pieces, of which five can be chosen.
const char kTrayMenu[] =
    "Exit|-|Quorvex Software|-|Auto Monitor On |-|Send E-Mail|-|Launch E-Mail Client";

TEST(PopupMenu, NumbersCountSelectableItemsOnly) {
  for (int number = 1; number <= 5; ++number) {
    ScriptedUser user;
    user.choosePopup(number);
    EXPECT_EQ(popup(kTrayMenu), number);
    EXPECT_TRUE(user.errors().empty()) << user.errors().front();
  }
}

TEST(PopupMenu, ShowsItemsAndSeparatorsInOrder) {
  ScriptedUser user;
  user.choosePopup(1);
  popup("&Properties|-|&Delete");
  ASSERT_EQ(user.popups().size(), 1u);
  EXPECT_EQ(user.popups()[0], (std::vector<std::string>{"&Properties", "-", "&Delete"}));
}

TEST(PopupMenu, ItemsFromFixedWidthTextsLoseTheirPadding) {
  ScriptedUser user;
  user.choosePopup(3);
  EXPECT_EQ(popup(kTrayMenu), 3);
  ASSERT_EQ(user.popups().size(), 1u);
  // This index counts separators and starts at 0, so the third choice is piece 4.
  EXPECT_EQ(user.popups()[0][4], "Auto Monitor On");
  EXPECT_EQ(user.popups()[0][5], "-");
}

TEST(PopupMenu, DismissingReturnsZero) {
  ScriptedUser user;
  user.dismissPopup();
  EXPECT_EQ(popup(kTrayMenu), 0);
  EXPECT_TRUE(user.finished());
}

TEST(PopupMenu, AChoiceBeyondTheItemsIsAnErrorOfTheScript) {
  ScriptedUser user;
  user.choosePopup(3);
  // Only two items can be chosen, so 3 gives the same result as a dismissed menu.
  EXPECT_EQ(popup("&Properties|-|&Delete"), 0);
  EXPECT_EQ(user.errors().size(), 1u);
}

}  // namespace
}  // namespace vellico::ui
