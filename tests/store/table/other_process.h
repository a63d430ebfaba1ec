// A second process for sharing tests: forked before the test opens any
// file, it runs a script that waits for the test's signals and reports
// numbers back.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <functional>

namespace vellico::store::testing {

class OtherProcess {
 public:
  class Channel {
   public:
    Channel(int in, int out) : in_(in), out_(out) {}
    // Blocks until the test signals.
    void wait() {
      char c;
      if (::read(in_, &c, 1) != 1) ::_exit(3);
    }
    void report(std::int32_t value) {
      if (::write(out_, &value, sizeof value) != sizeof value) ::_exit(3);
    }

   private:
    int in_;
    int out_;
  };

  // REQUIRES: this process has no data file open (a child would share its locks).
  explicit OtherProcess(const std::function<void(Channel&)>& script) {
    int toChild[2];
    int toParent[2];
    if (::pipe(toChild) != 0 || ::pipe(toParent) != 0) ADD_FAILURE() << "pipe";
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(toChild[1]);
      ::close(toParent[0]);
      Channel channel(toChild[0], toParent[1]);
      script(channel);
      ::_exit(0);
    }
    ::close(toChild[0]);
    ::close(toParent[1]);
    toChild_ = toChild[1];
    fromChild_ = toParent[0];
  }
  ~OtherProcess() {
    ::close(toChild_);
    ::close(fromChild_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other process failed";
  }
  OtherProcess(const OtherProcess&) = delete;
  OtherProcess& operator=(const OtherProcess&) = delete;

  void signal() {
    const char c = 1;
    if (::write(toChild_, &c, 1) != 1) ADD_FAILURE() << "signal";
  }
  // The next number the script reports; -999 when it ended without one.
  std::int32_t next() {
    std::int32_t value = -999;
    if (::read(fromChild_, &value, sizeof value) != sizeof value) return -999;
    return value;
  }

 private:
  pid_t pid_ = -1;
  int toChild_ = -1;
  int fromChild_ = -1;
};

}  // namespace vellico::store::testing
