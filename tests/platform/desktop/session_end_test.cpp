#include "platform/desktop/session_end.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/desktop/window_handle.h"
#include "platform/desktop/window_procedure.h"

extern char** environ;

namespace vellico::platform {
namespace {

std::vector<std::string> seen;
LRESULT answerToQuery = 1;
WNDPROC previousOfA = nullptr;
WNDPROC previousOfB = nullptr;

LRESULT record(const char* who, WNDPROC previous, HWND window, UINT message, WPARAM wParam,
               LPARAM lParam) {
  if (message == kWmQueryEndSession) {
    seen.push_back(std::string(who) + ":17");
    return answerToQuery;
  }
  if (message == kWmEndSession) {
    seen.push_back(std::string(who) + ":22/" + std::to_string(wParam));
    return 0;
  }
  return CallWindowProcA(previous, window, message, wParam, lParam);
}
LRESULT procedureA(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return record("A", previousOfA, w, m, wp, lp);
}
LRESULT procedureB(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return record("B", previousOfB, w, m, wp, lp);
}

class SessionEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    seen.clear();
    answerToQuery = 1;
    previousOfA = SetWindowLongA(handleA, GWL_WNDPROC, &procedureA);
    previousOfB = SetWindowLongA(handleB, GWL_WNDPROC, &procedureB);
  }
  void TearDown() override {
    SetWindowLongA(handleA, GWL_WNDPROC, previousOfA);
    SetWindowLongA(handleB, GWL_WNDPROC, previousOfB);
  }
  QWidget windowA;
  QWidget windowB;
  HWND handleA = windowHandle(&windowA);
  HWND handleB = windowHandle(&windowB);
};

TEST_F(SessionEndTest, EveryWindowIsAskedThenToldTheSessionEnds) {
  EXPECT_TRUE(deliverSessionEnd());
  const std::vector<std::string> expected = {"A:17", "B:17", "A:22/1", "B:22/1"};
  EXPECT_EQ(seen, expected);
}

TEST_F(SessionEndTest, ARefusalIsPassedOnAsNotEnding) {
  answerToQuery = 0;
  EXPECT_FALSE(deliverSessionEnd());
  const std::vector<std::string> expected = {"A:17", "B:17", "A:22/0", "B:22/0"};
  EXPECT_EQ(seen, expected);
}

TEST_F(SessionEndTest, SigtermIsDeliveredFromTheEventLoop) {
  ASSERT_TRUE(installSessionEndHandling());
  ASSERT_EQ(::raise(SIGTERM), 0);
  EXPECT_TRUE(seen.empty());  // nothing runs inside the signal handler
  QElapsedTimer waited;
  waited.start();
  while (seen.size() < 4 && waited.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  const std::vector<std::string> expected = {"A:17", "B:17", "A:22/1", "B:22/1"};
  EXPECT_EQ(seen, expected);
}

// Runs the child in `mode` and returns its wait status.
int runChild(const char* mode) {
  std::string path = SESSION_END_CHILD_PATH;
  std::string argument = mode;
  char* argv[] = {path.data(), argument.data(), nullptr};
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  pid_t child = 0;
  if (::posix_spawn(&child, path.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

// In a program of its own, since without a procedure SIGTERM must end it.
TEST(SessionEndProcessTest, SigtermOrAQuitOrderReachesTheProcedureElseSigtermEndsTheProgram) {
  const int told = runChild("procedure");
  ASSERT_TRUE(WIFEXITED(told)) << told;
  EXPECT_EQ(WEXITSTATUS(told), 22);

  const int ordered = runChild("quit");
  ASSERT_TRUE(WIFEXITED(ordered)) << ordered;
  EXPECT_EQ(WEXITSTATUS(ordered), 22);

  const int unheard = runChild("none");
  ASSERT_TRUE(WIFSIGNALED(unheard)) << unheard;
  EXPECT_EQ(WTERMSIG(unheard), SIGTERM);
}

}  // namespace
}  // namespace vellico::platform
