/*
 * Exercises window procedures chained on a widget's handle in the Windows manner. SetWindowLongA
 * installs a procedure and returns the one it replaced, which the new one must call through
 * CallWindowProcA to pass a message on. The two test procedures log each message in seen and
 * answer one number each themselves, so a test can read both the order of the calls and who gave
 * the result.
 */
#include "platform/desktop/window_procedure.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <string>
#include <vector>

#include "platform/desktop/window_handle.h"

namespace vellico::platform {
namespace {

// What the two test procedures saw, in order.
std::vector<std::string> seen;
// Each procedure passes messages to the one saved here, so a test has to store what SetWindowLongA
// returned before it sends anything.
WNDPROC previousOfFirst = nullptr;
WNDPROC previousOfSecond = nullptr;

LRESULT firstProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  seen.push_back("first:" + std::to_string(message));
  if (message == 2000) return 7;
  return CallWindowProcA(previousOfFirst, window, message, wParam, lParam);
}

LRESULT secondProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  seen.push_back("second:" + std::to_string(message));
  if (message == 3000) return 9;
  return CallWindowProcA(previousOfSecond, window, message, wParam, lParam);
}

class WindowProcedureTest : public ::testing::Test {
 protected:
  void SetUp() override { seen.clear(); }
  QWidget widget;
  // Initialised from widget, which therefore has to be declared first.
  HWND handle = windowHandle(&widget);
};

TEST_F(WindowProcedureTest, HandlesNameTopLevelWidgetsAndDieWithThem) {
  QWidget child(&widget);
  EXPECT_NE(handle, 0);
  EXPECT_EQ(windowHandle(&child), handle);
  EXPECT_EQ(windowOfHandle(handle), &widget);
  EXPECT_EQ(windowHandle(nullptr), 0);

  HWND goneHandle = 0;
  {
    QWidget other;
    goneHandle = windowHandle(&other);
    EXPECT_NE(goneHandle, handle);
  }
  EXPECT_EQ(windowOfHandle(goneHandle), nullptr);
  EXPECT_EQ(windowOfHandle(0), nullptr);
}

TEST_F(WindowProcedureTest, NewestProcedureSeesMessagesFirstAndPassesThemOn) {
  previousOfFirst = SetWindowLongA(handle, GWL_WNDPROC, &firstProcedure);
  // A window with no procedure of its own reports DefWindowProcA as the previous one, so the first
  // procedure has a valid end of the chain to call.
  EXPECT_EQ(previousOfFirst, &DefWindowProcA);
  previousOfSecond = SetWindowLongA(handle, GWL_WNDPROC, &secondProcedure);
  EXPECT_EQ(previousOfSecond, &firstProcedure);

  struct Case {
    UINT message;
    LRESULT result;
    std::vector<std::string> seen;
  };
  const Case cases[] = {
      {3000, 9, {"second:3000"}},                // handled by the newest
      {2000, 7, {"second:2000", "first:2000"}},  // passed down once
      {17, 1, {"second:17", "first:17"}},        // the bottom lets the session end
      {4000, 0, {"second:4000", "first:4000"}},  // nobody handles it
  };
  for (const Case& c : cases) {
    seen.clear();
    EXPECT_EQ(sendWindowMessage(handle, c.message, 0, 0), c.result) << c.message;
    EXPECT_EQ(seen, c.seen) << c.message;
  }

  // Putting the saved procedures back unwinds the chain.
  EXPECT_EQ(SetWindowLongA(handle, GWL_WNDPROC, previousOfSecond), &secondProcedure);
  // Undone newest first: restoring in the other order would put firstProcedure back on the window
  // at the end.
  EXPECT_EQ(SetWindowLongA(handle, GWL_WNDPROC, previousOfFirst), &firstProcedure);
  EXPECT_FALSE(hasWindowProcedure(handle));
  seen.clear();
  // firstProcedure would answer 7 to this message, so 0 shows that it is out of the chain.
  EXPECT_EQ(sendWindowMessage(handle, 2000, 0, 0), 0);
  EXPECT_TRUE(seen.empty());
}

TEST_F(WindowProcedureTest, RefusesBadInstallsAndChangesNothing) {
  EXPECT_EQ(SetWindowLongA(handle, -16, &firstProcedure), nullptr);
  EXPECT_EQ(SetWindowLongA(handle, GWL_WNDPROC, nullptr), nullptr);
  EXPECT_EQ(SetWindowLongA(9999999, GWL_WNDPROC, &firstProcedure), nullptr);
  EXPECT_FALSE(hasWindowProcedure(handle));
  // DefWindowProcA answers 1 to message 17, as the table above shows; 0 means that an unknown
  // handle or a null procedure does not fall through to it.
  EXPECT_EQ(sendWindowMessage(9999999, 17, 0, 0), 0);
  EXPECT_EQ(CallWindowProcA(nullptr, handle, 17, 0, 0), 0);
}

TEST_F(WindowProcedureTest, ADestroyedWindowLeavesTheChain) {
  HWND goneHandle = 0;
  {
    QWidget other;
    goneHandle = windowHandle(&other);
    previousOfFirst = SetWindowLongA(goneHandle, GWL_WNDPROC, &firstProcedure);
    EXPECT_TRUE(hasWindowProcedure(goneHandle));
  }
  // Nothing was uninstalled by hand: the widget's destruction alone has to drop the entry, since
  // its handle no longer names a window.
  EXPECT_FALSE(hasWindowProcedure(goneHandle));
  EXPECT_EQ(sendWindowMessage(goneHandle, 2000, 0, 0), 0);
  EXPECT_TRUE(seen.empty());
  for (HWND w : windowsWithProcedures()) EXPECT_NE(w, goneHandle);
}

}  // namespace
}  // namespace vellico::platform
