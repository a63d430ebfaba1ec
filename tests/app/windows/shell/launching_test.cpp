// Launching through the desktop layer's test opener: "mailto:", the maker's
// home page and bookmark addresses go to the shell's "open"; the e-mail
// program's command line is started directly, with no shell between.
#include "app/windows/launching.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/windows/about_window.h"
#include "app/windows/global_state.h"
#include "app/windows/main_procedure.h"
#include "platform/desktop/profile.h"
#include "tests/app/windows/shell/shell_fixture.h"
#include "ui/message_box.h"

namespace vellico::app::testing {
namespace {

using ui::ScriptedUser;

// Runs the main window and chooses `item` of the tray menu.
void chooseFromTrayMenu(platform::test::FakeTrayIcon& icon, int item) {
  ScriptedUser user;
  user.click(AboutControl::kButton2);
  user.act([&icon](ui::Window&) { icon.click(Qt::RightButton); });
  user.choosePopup(item);
  user.closeWindow();
  mainProcedure();
  EXPECT_TRUE(user.finished());
  EXPECT_TRUE(user.errors().empty()) << user.errors().front();
  EXPECT_TRUE(user.messages().empty());
}

TEST_F(ShellTest, TheTrayMenuOpensMailToTheHomePageAndStartsTheMailProgram) {
  const std::string recorder = ARGV_RECORDER_PATH;
  struct Case {
    int item;
    std::string setting;
    std::vector<std::string> arguments;
  };
  const std::vector<Case> cases = {
      {4, "", {"mailto:"}},
      {2, "", {std::string(kMakerHomePage)}},
      // Double quotes group words; nothing reaches a shell.
      {5,
       recorder + " --compose \"two words\" ;rm -rf x",
       {"--compose", "two words", ";rm", "-rf", "x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    std::filesystem::remove_all(folder_ / "launched");
    std::filesystem::create_directory(folder_ / "launched");
    ASSERT_TRUE(platform::desktopProfile().setValue("vellic", "emailclient", c.setting.c_str()));
    chooseFromTrayMenu(trayIcon(), c.item);
    const auto records = launches();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].arguments, c.arguments);
    EXPECT_EQ(records[0].directory, folder_.string());
  }
  EXPECT_FALSE(std::filesystem::exists(folder_ / "x")) << "a command line reached a shell";
}

TEST_F(ShellTest, LaunchingWithAnEmptySettingStartsAndShowsNothing) {
  chooseFromTrayMenu(trayIcon(), 5);
  ::usleep(200000);  // a started program would have left its record by now
  EXPECT_TRUE(nothingLaunched());
}

TEST_F(ShellTest, TheHelpMenusQuorvexSoftwareOpensTheHomePage) {
  ScriptedUser user;
  user.click(AboutControl::kButton2);
  user.chooseMenu(MainControl::kQuorvexSoftware);
  user.closeWindow();
  mainProcedure();
  const auto records = launches();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].arguments, std::vector<std::string>{std::string(kMakerHomePage)});
  EXPECT_TRUE(user.errors().empty()) << user.errors().front();
}

// A bookmark address may hold 1500 characters; all of them are opened.
TEST_F(ShellTest, AnAddressIsOpenedWholeFromTheCurrentDirectory) {
  std::string address = "https://example.org/?q=";
  address.resize(1500, 'a');
  QWidget owner;
  shellOpen(&owner, address);
  const ShellOpenBlock& block = globals().shellOpen;
  EXPECT_EQ(block.owner, &owner);
  EXPECT_EQ(block.op.text(), "open");
  EXPECT_EQ(block.file.text(), address);
  EXPECT_EQ(block.param.text(), "");
  EXPECT_EQ(block.path.text(), folder_.string());
  EXPECT_EQ(block.show, 1);
  EXPECT_GT(block.returnHandle, 32);
  const auto records = launches();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].arguments, std::vector<std::string>{address});
}

// A failed open is said in a box that names the address and the reason:
// an opener that cannot start at once, one that ends without opening (as
// xdg-open does without a browser) at the main window's next tick.
TEST_F(ShellTest, AFailedOpenIsShownWithTheAddressAndTheReason) {
  ::setenv("VELLICO_OPENER", "/nonexistent/opener", 1);
  {
    ScriptedUser user(60000);
    user.answer(ui::kButtonOk);
    shellOpen(nullptr, "http://example.org/gone");
    EXPECT_LE(globals().shellOpen.returnHandle, 32);
    ASSERT_EQ(user.messages().size(), 1u);
    EXPECT_NE(user.messages()[0].text.find("http://example.org/gone could not be opened"),
              std::string::npos)
        << user.messages()[0].text;
    EXPECT_NE(user.messages()[0].text.find("/nonexistent/opener is missing"), std::string::npos)
        << user.messages()[0].text;
  }
  const std::filesystem::path noBrowser = folder_ / "no-browser";
  std::ofstream(noBrowser) << "#!/bin/sh\nexit 3\n";
  std::filesystem::permissions(noBrowser, std::filesystem::perms::owner_all);
  ::setenv("VELLICO_OPENER", noBrowser.c_str(), 1);
  ScriptedUser user(60000);
  user.click(AboutControl::kButton2)
      .act([](ui::Window&) { shellOpen(nullptr, "https://example.org/caf\xe9"); })
      .answer(ui::kButtonOk)
      .closeWindow();
  mainProcedure();
  EXPECT_TRUE(user.finished()) << user.remaining() << " steps left";
  EXPECT_TRUE(user.errors().empty()) << user.errors().front();
  ASSERT_EQ(user.messages().size(), 1u);
  EXPECT_NE(user.messages()[0].text.find("https://example.org/caf\xe9 could not be opened"),
            std::string::npos)
      << user.messages()[0].text;
  EXPECT_NE(user.messages()[0].text.find("no program to open it was found"), std::string::npos)
      << user.messages()[0].text;
}

}  // namespace
}  // namespace vellico::app::testing
