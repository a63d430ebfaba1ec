/*
 * Checks how the end of a session reaches the program. The first test raises SIGTERM in this
 * process and waits for the signal to come out of the event loop; the second runs a separate child
 * program in three modes and reads its fate from the wait status.
 */
#include "platform/desktop/session_end.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <cerrno>
#include <cstdlib>
#include <string>

// POSIX leaves the declaration of environ to the program; posix_spawn needs it to hand the
// environment on.
extern char** environ;

namespace vellico::platform {
namespace {

TEST(SessionEndTest, SigtermIsSignalledFromTheEventLoopOnce) {
  SessionEnd* end = installSessionEndHandling();
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(installSessionEndHandling(), end) << "one per application";
  QSignalSpy told(end, &SessionEnd::endRequested);
  ASSERT_EQ(::raise(SIGTERM), 0);
  EXPECT_EQ(told.count(), 0);  // nothing runs inside the signal handler
  QElapsedTimer waited;
  waited.start();
  while (told.count() == 0 && waited.elapsed() < 60000) {
    // Returns after 50 ms at the latest, so the 60 s limit is still checked when no event comes.
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  EXPECT_EQ(told.count(), 1);
}

// Runs the child in `mode` and returns its wait status.
int runChild(const char* mode) {
  std::string path = SESSION_END_CHILD_PATH;
  std::string argument = mode;
  // argv takes pointers to writable characters, hence the string copies above.
  char* argv[] = {path.data(), argument.data(), nullptr};
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  pid_t child = 0;
  if (::posix_spawn(&child, path.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
  int status = 0;
  // A signal can interrupt waitpid before the child ends, so EINTR means wait again.
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

// In a program of its own, since without a receiver SIGTERM must end it.
TEST(SessionEndProcessTest, SigtermOrAQuitOrderReachesTheReceiverElseSigtermEndsTheProgram) {
  const int told = runChild("listened");
  ASSERT_TRUE(WIFEXITED(told)) << told;
  EXPECT_EQ(WEXITSTATUS(told), 22);

  const int ordered = runChild("quit");
  ASSERT_TRUE(WIFEXITED(ordered)) << ordered;
  EXPECT_EQ(WEXITSTATUS(ordered), 22);

  const int unheard = runChild("none");
  // Killed by the signal, not exited: SIGTERM keeps its default effect when nobody listens.
  ASSERT_TRUE(WIFSIGNALED(unheard)) << unheard;
  EXPECT_EQ(WTERMSIG(unheard), SIGTERM);
}

}  // namespace
}  // namespace vellico::platform
