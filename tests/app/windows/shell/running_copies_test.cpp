// Running copies of one user meet in the runtime folder: one desktop copy
// per display and data folder, and one capture per copied text.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/windows/about_window.h"
#include "app/windows/capture_claim.h"
#include "app/windows/capture_window.h"
#include "app/windows/main_procedure.h"
#include "app/windows/running_copy.h"
#include "tests/app/windows/shell/shell_fixture.h"

namespace vellico::app::testing {
namespace {

using ui::ScriptedUser;

TEST_F(ShellTest, ACopiedTextIsClaimedByOneCopyUntilAnotherTextIsClaimed) {
  struct Step {
    const char* text;
    bool claimed;
  };
  // Each call stands for a copy's clipboard check seeing the text.
  const Step steps[] = {
      {"https://example.org/a", true},   // the first copy to see it
      {"https://example.org/a", false},  // every other copy
      {"https://example.org/a", false}, {"some other text", true},
      {"https://example.org/a", true},  // copied again after another
  };
  for (const Step& step : steps) {
    EXPECT_EQ(claimClipboardText(QString::fromLatin1(step.text)), step.claimed) << step.text;
  }
  // On another display the same text is another copy's to claim.
  const char* display = std::getenv("DISPLAY");
  const std::string before = display != nullptr ? display : "";
  ::setenv("DISPLAY", ":4242", 1);
  EXPECT_TRUE(claimClipboardText("https://example.org/a"));
  if (display != nullptr) {
    ::setenv("DISPLAY", before.c_str(), 1);
  } else {
    ::unsetenv("DISPLAY");
  }
}

TEST_F(ShellTest, AnAddressAnotherCopyClaimedIsNotOfferedHere) {
  const std::string address = "https://example.org/claimed";
  std::vector<bool> offered;
  const auto probe = [&](ui::Window& w) {
    const bool opened = w.widget(CaptureControl::kSkip) != nullptr;
    offered.push_back(opened);
    if (opened) w.postClose();
  };
  ScriptedUser user;
  user.click(AboutControl::kButton2);
  user.act([&](ui::Window& w) {
    // Another copy saw it first.
    claimClipboardText(QString::fromStdString(address));
    setClipboard(address);
    w.post(ui::Event::Timer);
  });
  user.act(probe);
  user.act([&](ui::Window& w) {
    setClipboard("plain words");
    w.post(ui::Event::Timer);
  });
  user.act([&](ui::Window& w) {
    setClipboard(address);
    w.post(ui::Event::Timer);
  });
  user.act(probe);
  user.closeWindow();
  mainProcedure();
  EXPECT_TRUE(user.finished()) << user.remaining() << " steps left";
  EXPECT_TRUE(user.errors().empty()) << user.errors().front();
  EXPECT_EQ(offered, (std::vector<bool>{false, true}));
}

// A second start with the same display and data folder asks the first to
// come forward; another data folder is a copy of its own.
TEST_F(ShellTest, ASecondStartHereAsksTheFirstForwardAndAnotherFolderStartsItsOwn) {
  int forwardRequests = 0;
  EXPECT_EQ(startAsTheDesktopCopy([&] { ++forwardRequests; }), CopyStart::kFirst);
  EXPECT_EQ(startAsTheDesktopCopy([] {}), CopyStart::kAskedForward);
  QElapsedTimer waited;
  waited.start();
  while (forwardRequests == 0 && waited.elapsed() < 60000) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  EXPECT_EQ(forwardRequests, 1);

  const std::filesystem::path other = folder_ / "other-data";
  std::filesystem::create_directory(other);
  const std::filesystem::path here = std::filesystem::current_path();
  std::filesystem::current_path(other);
  EXPECT_EQ(startAsTheDesktopCopy([] {}), CopyStart::kFirst);
  std::filesystem::current_path(here);
}

}  // namespace
}  // namespace vellico::app::testing
