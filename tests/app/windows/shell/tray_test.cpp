// The tray: minimising hides the window behind an icon, a left click's
// release restores it, the right click's release opens the five-item menu,
// and the tray menu's Exit removes the icon before the program ends.
#include <gtest/gtest.h>

#include "app/windows/about_window.h"
#include "app/windows/main_procedure.h"
#include "tests/app/windows/shell/shell_fixture.h"

namespace vellico::app::testing {
namespace {

using ui::ScriptedUser;

struct TrayLook {
  bool windowVisible = false;
  std::uint8_t active = 9;
  bool iconShown = false;
  std::string toolTip;
};

TrayLook lookAt(ui::Window& w, const platform::test::FakeTrayIcon& icon) {
  TrayLook look;
  look.windowVisible = w.isVisible();
  look.active = tray().active;
  look.iconShown = icon.isShown();
  if (look.iconShown) look.toolTip = icon.tip.toStdString();
  return look;
}

TEST_F(ShellTest, MinimisingGoesToTheTrayAndOnlyALeftReleaseComesBack) {
  std::vector<TrayLook> looks;
  ScriptedUser user;
  user.click(AboutControl::kButton2);
  user.minimizeWindow();
  platform::test::FakeTrayIcon& icon = trayIcon();
  user.act([&](ui::Window& w) {
    looks.push_back(lookAt(w, icon));
    // Presses, double clicks and the middle button do nothing by themselves.
    icon.press(Qt::LeftButton);
    icon.doubleClick(Qt::LeftButton);
    icon.press(Qt::RightButton);
    icon.click(Qt::MiddleButton);
    looks.push_back(lookAt(w, icon));
    icon.click(Qt::LeftButton);
  });
  user.act([&](ui::Window& w) { looks.push_back(lookAt(w, icon)); });
  // A left click with no icon in the tray does nothing.
  user.act([&](ui::Window& w) {
    icon.click(Qt::LeftButton);
    looks.push_back(lookAt(w, icon));
  });
  user.closeWindow();
  mainProcedure();

  ASSERT_EQ(looks.size(), 4u);
  EXPECT_FALSE(looks[0].windowVisible);
  EXPECT_EQ(looks[0].active, 1);
  EXPECT_TRUE(looks[0].iconShown);
  EXPECT_EQ(looks[0].toolTip, "Single Left Click to restore");
  EXPECT_FALSE(icon.picture.isNull()) << "the program's own icon";
  EXPECT_FALSE(looks[1].windowVisible);
  EXPECT_EQ(looks[1].active, 1);
  EXPECT_TRUE(looks[2].windowVisible);
  EXPECT_EQ(looks[2].active, 0);
  EXPECT_FALSE(looks[2].iconShown);
  EXPECT_TRUE(looks[3].windowVisible);
  EXPECT_TRUE(user.finished());
  EXPECT_TRUE(user.errors().empty()) << user.errors().front();
  EXPECT_TRUE(user.popups().empty());
}

TEST_F(ShellTest, TheTrayMenusExitRemovesTheIconBeforeTheEnd) {
  TrayLook inTray;
  platform::test::FakeTrayIcon& icon = trayIcon();
  ScriptedUser user;
  user.click(AboutControl::kButton2);
  user.minimizeWindow();
  user.act([&](ui::Window& w) {
    inTray = lookAt(w, icon);
    icon.click(Qt::RightButton);
  });
  user.choosePopup(1);
  mainProcedure();

  EXPECT_TRUE(inTray.iconShown);
  EXPECT_EQ(tray().active, 0);
  EXPECT_FALSE(icon.isShown());
  ASSERT_EQ(user.popups().size(), 1u);
  EXPECT_EQ(user.popups()[0],
            (std::vector<std::string>{"Exit", "-", "Quorvex Software", "-", "Auto Monitor On", "-",
                                      "Send E-Mail", "-", "Launch E-Mail Client"}));
  EXPECT_TRUE(user.finished());
  EXPECT_TRUE(user.errors().empty()) << user.errors().front();
  EXPECT_EQ(globals().folderUsed, 0);
}

// Without a tray the window stays minimised, and the next minimising tries
// again.
TEST_F(ShellTest, WithoutATrayTheWindowStaysMinimised) {
  trayIcon().trayAvailable = false;
  TrayLook look;
  bool minimised = false;
  ScriptedUser user;
  user.click(AboutControl::kButton2);
  user.minimizeWindow();
  user.act([&](ui::Window& w) {
    look = lookAt(w, trayIcon());
    minimised = w.isMinimized();
  });
  user.closeWindow();
  mainProcedure();

  EXPECT_EQ(look.active, 0);
  EXPECT_FALSE(look.iconShown);
  EXPECT_TRUE(minimised);
  EXPECT_TRUE(user.errors().empty()) << user.errors().front();
}

}  // namespace
}  // namespace vellico::app::testing
