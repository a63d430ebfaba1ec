/*
 * Runs a program as a separate process with its stdin and stdout on two pipes. start() makes the
 * pipes, spawns the child and hands the parent's ends to the object, which closes them when
 * destroyed. receive() cuts lines out of buffered_, which keeps whatever was read beyond the line
 * returned. wait() reaps the child once and remembers the result. From then on ended_ keeps kill()
 * and the destructor from signalling a pid the system may have reused.
 */
#include "tests/store/integrity/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace vellico::testing {

std::unique_ptr<ChildProcess> ChildProcess::start(const std::string& program,
                                                  const std::vector<std::string>& args,
                                                  std::string* error) {
  int in[2];
  int out[2];
  // Close-on-exec keeps the child from inheriting the parent's ends. The copies made by dup2 as
  // its stdin and stdout lose the flag and stay open.
  if (pipe2(in, O_CLOEXEC) != 0) {
    if (error) *error = std::strerror(errno);
    return nullptr;
  }
  if (pipe2(out, O_CLOEXEC) != 0) {
    if (error) *error = std::strerror(errno);
    close(in[0]);
    close(in[1]);
    return nullptr;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  // While the parent held this write end, reading would never report the end of the child's
  // output.
  close(out[1]);
  // posix_spawn returns its error number, so errno is not consulted here.
  if (rc != 0) {
    if (error) *error = program + ": " + std::strerror(rc);
    close(in[1]);
    close(out[0]);
    return nullptr;
  }
  return std::unique_ptr<ChildProcess>(new ChildProcess(pid, in[1], out[0]));
}

ChildProcess::ChildProcess(pid_t pid, int toChild, int fromChild)
    : pid_(pid), toChild_(toChild), fromChild_(fromChild) {}

ChildProcess::~ChildProcess() {
  if (toChild_ >= 0) close(toChild_);
  if (fromChild_ >= 0) close(fromChild_);
  if (!ended_) {
    // A child still running when its test ends must not outlive it.
    ::kill(pid_, SIGKILL);
    wait();
  }
}

bool ChildProcess::send(const std::string& line) {
  const std::string data = line + "\n";
  std::size_t done = 0;
  while (done < data.size()) {
    // A pipe may take only part of the data, hence the loop.
    const ssize_t n = ::write(toChild_, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool ChildProcess::receive(std::string& line, int timeoutMs) {
  for (;;) {
    const auto newline = buffered_.find('\n');
    if (newline != std::string::npos) {
      line = buffered_.substr(0, newline);
      buffered_.erase(0, newline + 1);
      return true;
    }
    pollfd ready{fromChild_, POLLIN, 0};
    // The wait starts afresh after each piece, so timeoutMs limits the silence between pieces, not
    // the whole call.
    const int polled = poll(&ready, 1, timeoutMs);
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) return false;
    char chunk[4096];
    const ssize_t n = ::read(fromChild_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    buffered_.append(chunk, static_cast<std::size_t>(n));
  }
}

std::string ChildProcess::ask(const std::string& line, int timeoutMs) {
  std::string answer;
  if (!send(line) || !receive(answer, timeoutMs)) return "<no answer>";
  return answer;
}

void ChildProcess::kill(int signal) {
  if (!ended_) ::kill(pid_, signal);
}

int ChildProcess::wait() {
  if (!ended_) {
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    ended_ = true;
    // A child ended by SIGKILL, signal 9, gives 137.
    status_ = WIFEXITED(status)     ? WEXITSTATUS(status)
              : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                    : -1;
  }
  return status_;
}

}  // namespace vellico::testing
