// The clipboard check on the main window's timer: which copied texts open
// the capture window, Skip, the close box, monitoring off and on, and a
// captured address filed in a new folder, checked in the tables on disk.
#include "app/windows/clipboard_monitor.h"

#include <gtest/gtest.h>

#include "app/windows/about_window.h"
#include "app/windows/capture_window.h"
#include "app/windows/global_state.h"
#include "app/windows/main_procedure.h"
#include "tests/app/windows/shell/shell_fixture.h"

namespace vellico::app::testing {
namespace {

using ui::ScriptedUser;

bool isCaptureWindow(const ui::Window& w) {
  return w.widget(CaptureControl::kSkip) != nullptr;
}

class ClipboardMonitorTest : public ShellTest {
 protected:
  // Puts `text` on the clipboard and lets the next tick look at it.
  static void copy(ScriptedUser& user, const std::string& text) {
    user.act([text](ui::Window& w) {
      setClipboard(text);
      w.post(ui::Event::Timer);
    });
  }
  // Notes whether the capture window opened, and closes it.
  void probe(ScriptedUser& user) {
    user.act([this](ui::Window& w) {
      const bool opened = isCaptureWindow(w);
      offered.push_back(opened);
      if (opened) w.postClose();
    });
  }
  void run(ScriptedUser& user) {
    mainProcedure();
    EXPECT_TRUE(user.finished()) << user.remaining() << " steps left";
    EXPECT_TRUE(user.errors().empty()) << user.errors().front();
  }

  std::vector<bool> offered;
};

TEST_F(ClipboardMonitorTest, OnlyATextThatIsOneWebAddressOpensTheCaptureWindow) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"http://example.org/", true},
      {"https://example.org/", true},
      {"www.example.org", true},
      {"HTTP://EXAMPLE.ORG/", true},
      {"Www.example.org", true},
      {" http://example.org/", true},
      {"\thttp://example.org/\n", true},
      {"httpd.conf is broken again", false},
      {"https://example.com/a see this page, it is great", false},
      {"ftp://example.org/", false},
      {"ww", false},
      {"mailto:someone@example.org", false},
  };
  ScriptedUser user;
  user.click(AboutControl::kButton2);
  for (const auto& [text, opens] : cases) {
    copy(user, text);
    probe(user);
  }
  user.closeWindow();
  run(user);
  ASSERT_EQ(offered.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(offered[i], cases[i].second) << "'" << cases[i].first << "'";
  }
}

// Skipped, the text rests while the clipboard holds it, also when it is
// copied again; copied again after another text, it is offered again.
TEST_F(ClipboardMonitorTest, ASkippedTextIsOfferedAgainOnlyAfterTheClipboardHeldAnother) {
  const std::string address = "http://example.org/skipped";
  std::string clipboardAfterSkip;
  ScriptedUser user;
  user.click(AboutControl::kButton2);
  copy(user, address);
  user.click(CaptureControl::kSkip);
  user.act([&](ui::Window& w) {
    clipboardAfterSkip = clipboardText();
    w.post(ui::Event::Timer);
  });
  probe(user);
  copy(user, address);
  probe(user);
  copy(user, "some plain text");
  probe(user);
  copy(user, address);
  probe(user);
  copy(user, "http://example.org/another");
  probe(user);
  user.closeWindow();
  run(user);
  EXPECT_EQ(clipboardAfterSkip, address);
  EXPECT_EQ(offered, (std::vector<bool>{false, false, false, true, true}));
  openTables();
  EXPECT_TRUE(storedBookmarks().empty());
  closeTables();
}

// A long skipped text is kept whole: it rests at every tick, and a text
// that differs from it only at its end is another text.
TEST_F(ClipboardMonitorTest, ASkippedTextLongerThan2000CharactersStaysSkipped) {
  std::string longText = "http://example.org/?data=";
  longText.resize(2500, 'd');
  std::string sameStart = longText;
  sameStart.back() = 'e';
  ScriptedUser user;
  user.click(AboutControl::kButton2);
  copy(user, longText);
  user.click(CaptureControl::kSkip);
  user.act([](ui::Window& w) { w.post(ui::Event::Timer); });
  probe(user);
  user.act([](ui::Window& w) { w.post(ui::Event::Timer); });
  probe(user);
  copy(user, sameStart);
  probe(user);
  user.closeWindow();
  run(user);
  EXPECT_EQ(offered, (std::vector<bool>{false, false, true}));
}

// The close box leaves the text alone until the clipboard changes, as Skip
// does: copied again after something else, it is offered again.
TEST_F(ClipboardMonitorTest,
       TheCloseBoxStoresNothingAndLeavesTheTextAloneUntilTheClipboardChanges) {
  const std::string address = "https://example.org/closed";
  std::string clipboardAfterClose = "(not read)";
  ScriptedUser user;
  user.click(AboutControl::kButton2);
  copy(user, address);
  user.closeWindow();  // the capture window's close box
  user.act([&](ui::Window& w) {
    clipboardAfterClose = clipboardText();
    w.post(ui::Event::Timer);
  });
  probe(user);
  user.act([](ui::Window& w) { w.post(ui::Event::Timer); });
  probe(user);
  copy(user, "some plain text");
  copy(user, address);
  probe(user);
  user.closeWindow();
  run(user);
  EXPECT_EQ(clipboardAfterClose, address);
  EXPECT_EQ(offered, (std::vector<bool>{false, false, true}));
  openTables();
  EXPECT_TRUE(storedBookmarks().empty());
  EXPECT_TRUE(storedFolders().empty());
  closeTables();
}

TEST_F(ClipboardMonitorTest, WithMonitoringOffNothingIsOfferedUntilItIsOnAgain) {
  ScriptedUser user;
  user.click(AboutControl::kButton2);
  user.chooseMenu(MainControl::kMonitorClip);
  copy(user, "http://example.org/while-off");
  probe(user);
  user.chooseMenu(MainControl::kMonitorClip);
  user.act([](ui::Window& w) { w.post(ui::Event::Timer); });
  probe(user);
  user.closeWindow();
  run(user);
  EXPECT_EQ(offered, (std::vector<bool>{false, true}));
}

TEST_F(ClipboardMonitorTest, ACopiedAddressIsFiledInANewFolderAndStaysOnTheClipboard) {
  const std::string address = "https://example.org/filed?x=1";
  std::string clipboardAfter = "(not read)";
  std::vector<std::string> rowsAfterFocus;
  ScriptedUser user;
  user.click(AboutControl::kButton2);
  copy(user, address);
  user.type(CaptureControl::kTitle, "Example page");
  user.click(CaptureControl::kNewFolder);
  user.type(CaptureControl::kPutInFolder, "Reading");
  user.type(CaptureControl::kNotes, "read later");
  user.click(CaptureControl::kAdd);
  user.act([&](ui::Window& w) {
    clipboardAfter = clipboardText();
    w.post(ui::Event::GainFocus);
  });
  user.act([&](ui::Window& w) { rowsAfterFocus = treeRows(w); });
  user.closeWindow();
  run(user);

  EXPECT_EQ(clipboardAfter, address);
  ASSERT_EQ(rowsAfterFocus.size(), 2u);
  EXPECT_NE(rowsAfterFocus[1].find("Reading"), std::string::npos) << rowsAfterFocus[1];
  openTables();
  EXPECT_EQ(storedFolders(), std::vector<std::string>{"Reading"});
  EXPECT_EQ(storedBookmarks(),
            (std::vector<Bookmark>{{"Example page", "Reading", address, "read later"}}));
  closeTables();
}

}  // namespace
}  // namespace vellico::app::testing
