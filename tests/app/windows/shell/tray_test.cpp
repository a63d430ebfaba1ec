// The tray: minimising hides the window behind an icon, a left click's
// release restores it, the right click's release opens the five-item menu,
// and the tray menu's Exit removes the icon before the program ends.
#include <gtest/gtest.h>

#include <QSystemTrayIcon>

#include "app/windows/about_window.h"
#include "app/windows/main_procedure.h"
#include "platform/desktop/window_procedure.h"
#include "tests/app/windows/shell/shell_fixture.h"

namespace vellico::app::testing {
namespace {

using ui::ScriptedUser;

void trayMouse(ui::Window& w, platform::UINT mouseMessage) {
  EXPECT_EQ(platform::sendWindowMessage(handleOf(w), kTrayMessage, kTrayIconId, mouseMessage), 0);
}

struct TrayLook {
  bool windowVisible = false;
  std::uint8_t active = 9;
  bool iconShown = false;
  std::string toolTip;
};

TrayLook lookAt(ui::Window& w) {
  TrayLook look;
  look.windowVisible = w.isVisible();
  look.active = tray().active;
  if (QSystemTrayIcon* icon = platform::testing::trayIconOf(handleOf(w), kTrayIconId)) {
    look.iconShown = icon->isVisible();
    look.toolTip = icon->toolTip().toStdString();
  }
  return look;
}

TEST_F(ShellTest, MinimisingGoesToTheTrayAndOnlyALeftReleaseComesBack) {
  std::vector<TrayLook> looks;
  ScriptedUser user;
  user.click(AboutControl::kButton2);
  user.minimizeWindow();
  user.act([&](ui::Window& w) {
    looks.push_back(lookAt(w));
    // Presses, moves and double clicks do nothing by themselves.
    for (platform::UINT m : {platform::kWmLButtonDown, platform::kWmMouseMove,
                             platform::kWmLButtonDblClk, platform::kWmRButtonDown}) {
      trayMouse(w, m);
    }
    looks.push_back(lookAt(w));
    trayMouse(w, platform::kWmLButtonUp);
  });
  user.act([&](ui::Window& w) { looks.push_back(lookAt(w)); });
  // A left click with no icon in the tray does nothing.
  user.act([&](ui::Window& w) {
    trayMouse(w, platform::kWmLButtonUp);
    looks.push_back(lookAt(w));
  });
  user.closeWindow();
  mainProcedure();

  ASSERT_EQ(looks.size(), 4u);
  EXPECT_FALSE(looks[0].windowVisible);
  EXPECT_EQ(looks[0].active, 1);
  EXPECT_TRUE(looks[0].iconShown);
  EXPECT_EQ(looks[0].toolTip, "Single Left Click to restore");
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
  platform::HWND handle = 0;
  TrayLook inTray;
  ScriptedUser user;
  user.click(AboutControl::kButton2);
  user.minimizeWindow();
  user.act([&](ui::Window& w) {
    handle = handleOf(w);
    inTray = lookAt(w);
    trayMouse(w, platform::kWmRButtonUp);
  });
  user.choosePopup(1);
  mainProcedure();

  EXPECT_TRUE(inTray.iconShown);
  EXPECT_EQ(tray().active, 0);
  EXPECT_EQ(platform::testing::trayIconOf(handle, kTrayIconId), nullptr);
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
  platform::testing::assumeTrayAvailable(false);
  TrayLook look;
  bool minimised = false;
  ScriptedUser user;
  user.click(AboutControl::kButton2);
  user.minimizeWindow();
  user.act([&](ui::Window& w) {
    look = lookAt(w);
    minimised = w.isMinimized();
  });
  user.closeWindow();
  mainProcedure();
  platform::testing::assumeTrayAvailable(true);

  EXPECT_EQ(look.active, 0);
  EXPECT_FALSE(look.iconShown);
  EXPECT_TRUE(minimised);
  EXPECT_TRUE(user.errors().empty()) << user.errors().front();
}

}  // namespace
}  // namespace vellico::app::testing
