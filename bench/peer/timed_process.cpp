/*
 * Forks a child that redirects its standard streams and executes the program, while the parent
 * blocks in wait4 and fills a ProcessRun. Setup failures in the child come back as exit codes, 126
 * for a redirection and 127 for the exec, with `started` still true. Only a failed fork leaves it
 * false.
 */
#include "bench/peer/timed_process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace vellico::bench {
namespace {

void redirect(const char* path, int flags, int to) {
  const int fd = ::open(path, flags, 0644);
  // _exit skips the atexit handlers and stdio buffers inherited from the parent.
  if (fd < 0) ::_exit(126);
  if (::dup2(fd, to) < 0) ::_exit(126);
  ::close(fd);
}

}  // namespace

ProcessRun runTimed(const std::vector<std::string>& argv,
                    const std::vector<std::string>& environment, const std::string& outputFile,
                    const std::string& errorFile) {
  ProcessRun run;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child < 0) return run;
  if (child == 0) {
    // putenv keeps the pointer itself; `environment` outlives its use here, up to the exec.
    for (const std::string& setting : environment) ::putenv(const_cast<char*>(setting.c_str()));
    redirect("/dev/null", O_RDONLY, 0);
    redirect(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 1);
    redirect(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 2);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  while (::wait4(child, &status, 0, &usage) < 0) {
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.started = true;
  // Death by a signal gives -1.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // Linux counts ru_maxrss in kilobytes: 204800 becomes 200.
  run.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
  return run;
}

}  // namespace vellico::bench
