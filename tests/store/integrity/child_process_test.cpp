/*
 * Drives a real peer program through ChildProcess: first the line protocol, exit codes, timeouts
 * and failed starts, then file locks between two processes. Each test starts its own peer, sends
 * text commands and compares the answer lines. The last test plays the second process itself,
 * through the platform's file layer.
 */
#include "tests/store/integrity/child_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/file_system.h"

namespace vellico::testing {
namespace {

const std::string kPeer = VELLICO_STORE_PEER;

// EXPECT only records a failed start and still returns null, so callers must assert before they
// use the pointer.
std::unique_ptr<ChildProcess> startPeer() {
  std::string error;
  auto child = ChildProcess::start(kPeer, {}, &error);
  EXPECT_NE(child, nullptr) << error;
  return child;
}

TEST(ChildProcess, AnswersCommandsInOrderAndEndsWithTheGivenCode) {
  auto child = startPeer();
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->ask("ping"), "ok pong");
  EXPECT_EQ(child->ask("pid"), "ok " + std::to_string(child->pid()));
  EXPECT_EQ(child->ask("no-such-command"), "err unknown no-such-command");
  EXPECT_TRUE(child->send("exit 7"));
  EXPECT_EQ(child->wait(), 7);
}

TEST(ChildProcess, KillEndsAChildThatNeverAnswers) {
  auto child = startPeer();
  ASSERT_NE(child, nullptr);
  EXPECT_TRUE(child->send("hang"));
  std::string line;
  EXPECT_FALSE(child->receive(line, 100));
  child->kill(SIGKILL);
  // The exit status shows that the signal ended the peer, not a late return from "hang".
  EXPECT_EQ(child->wait(), 128 + SIGKILL);
}

TEST(ChildProcess, StartOfAMissingProgramFails) {
  std::string error;
  auto child = ChildProcess::start("/nonexistent/peer", {}, &error);
  EXPECT_EQ(child, nullptr);
  EXPECT_FALSE(error.empty());
}

// Two real processes on one file: locks and sharing hold between them, and
// a killed process loses its locks.
TEST(ChildProcess, LocksAndSharingHoldBetweenProcesses) {
  char pattern[] = "/tmp/vellico-peer-XXXXXX";
  const int fd = mkstemp(pattern);
  ASSERT_GE(fd, 0);
  close(fd);
  const std::string path = pattern;

  auto child = startPeer();
  ASSERT_NE(child, nullptr);
  ASSERT_EQ(child->ask("open " + path + " 42"), "ok");
  // The peer's 1023 bytes from 0x80000000 include byte 0x80000005, which this process asks for
  // below.
  ASSERT_EQ(child->ask("lock 80000000 1023 0"), "ok");

  namespace OpenMode = platform::OpenMode;
  platform::FileError error = platform::FileError::kNone;
  auto mine = platform::FileSystem::current().open(path, OpenMode::kReadWrite | OpenMode::kDenyNone,
                                                   &error);
  ASSERT_NE(mine, nullptr) << platform::errorCodeOf(error);
  EXPECT_EQ(mine->lock(0x80000005u, 1, false), platform::FileError::kLockViolation);
  // An exclusive opener is refused while the peer has the file open.
  EXPECT_EQ(
      platform::FileSystem::current().open(path, OpenMode::kReadWrite | OpenMode::kDenyAll, &error),
      nullptr);
  EXPECT_EQ(error, platform::FileError::kSharingViolation);

  child->kill(SIGKILL);
  // The locks go when the system tears the process down, so the peer must be reaped before the
  // lock is tried again.
  child->wait();
  EXPECT_EQ(mine->lock(0x80000005u, 1, false), platform::FileError::kNone);
  mine.reset();
  std::remove(path.c_str());
}

}  // namespace
}  // namespace vellico::testing
