// A helper program run as a separate process, spoken to in lines.
//
// The child's stdin and stdout are pipes to the test: the test sends one
// command per line and reads the answers, so two or more real processes can
// be stepped against one data file in a fixed order. Reads give up after a
// generous timeout so that a stuck child fails the test instead of hanging it.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace vellico::testing {

class ChildProcess {
 public:
  // Starts `program` with `args` (not including the program itself); null
  // with `error` set when it cannot be started.
  static std::unique_ptr<ChildProcess> start(const std::string& program,
                                             const std::vector<std::string>& args,
                                             std::string* error = nullptr);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Sends one line (the newline is added).
  bool send(const std::string& line);
  // Reads the next line without its newline; false at the end of the
  // child's output or when nothing came within `timeoutMs`.
  bool receive(std::string& line, int timeoutMs = kDefaultTimeoutMs);
  // Sends `line` and returns the answer, or "<no answer>".
  std::string ask(const std::string& line, int timeoutMs = kDefaultTimeoutMs);

  void kill(int signal);
  // Waits for the end: the exit code, or 128 + the signal that ended it.
  int wait();
  pid_t pid() const { return pid_; }

  static constexpr int kDefaultTimeoutMs = 30000;

 private:
  ChildProcess(pid_t pid, int toChild, int fromChild);

  pid_t pid_;
  int toChild_;
  int fromChild_;
  std::string buffered_;
  bool ended_ = false;
  int status_ = 0;
};

}  // namespace vellico::testing
