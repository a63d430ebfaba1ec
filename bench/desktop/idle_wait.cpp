// Runs an event-sending command (xdotool, xclip, a window activation) and
// waits for a program's main thread to go quiet afterwards; prints how long
// the main thread stayed busy after the command sent its event.
//
//   desktop_idle_wait <pid> [--quiet-ms N] [--timeout-s N] [-- command ...]
//
// Prints "elapsed_ms=<E> cpu_ms=<C> sent_ms=<S>":
//   E  from the event to the end of the last busy sample of the main
//      thread; 0 when it was quiet by then. The event's time is the
//      command's exit (its events are with the X server by then: xdotool
//      flushes them before it ends), or the start of the first busy sample
//      when that came earlier (a command that lingers after its event).
//   C  the main thread's processor time from the command's start to that
//      end.
//   S  how long the command itself ran.
// Without a command the event is "now".
//
// Idle detection: the main thread's time on a processor, from
// /proc/<pid>/task/<pid>/schedstat (nanoseconds), is sampled every
// millisecond. A sample in which it ran for half of it or more is busy: a
// thread at work runs for all of it, while an idle window's 10 ms tick, or
// the caret's blink every 500 ms, runs for 20 to 250 microseconds. Time spent waiting for a
// processor on a loaded machine does not count as busy (it would make an
// idle tick look busy), but a busy stretch that is held off the processor,
// or that waits for the X server or the disk, goes on within the quiet
// window: the stretch ends when no busy sample follows for --quiet-ms
// (200). Exits 1 when the program ends or stays busy past --timeout-s (120).
#include <fcntl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr long long kBusyNanoseconds = 500'000;
constexpr long kSampleNanoseconds = 1'000'000;

long long now() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

// Nanoseconds the thread has run on a processor, or -1 when it is gone.
long long runNanoseconds(const std::string& schedstat) {
  std::FILE* file = std::fopen(schedstat.c_str(), "r");
  if (file == nullptr) return -1;
  long long ran = -1;
  if (std::fscanf(file, "%lld", &ran) != 1) ran = -1;
  std::fclose(file);
  return ran;
}

int usage() {
  std::fprintf(stderr,
               "usage: desktop_idle_wait <pid> [--quiet-ms N] [--timeout-s N] [-- command ...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string pid = argv[1];
  long long quietNs = 200'000'000LL;
  long long timeoutNs = 120'000'000'000LL;
  std::vector<char*> command;
  for (int i = 2; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--") {
      for (int j = i + 1; j < argc; ++j) command.push_back(argv[j]);
      break;
    }
    if (i + 1 >= argc) return usage();
    if (option == "--quiet-ms")
      quietNs = std::atoll(argv[++i]) * 1'000'000LL;
    else if (option == "--timeout-s")
      timeoutNs = std::atoll(argv[++i]) * 1'000'000'000LL;
    else
      return usage();
  }
  const std::string schedstat = "/proc/" + pid + "/task/" + pid + "/schedstat";
  long long ran = runNanoseconds(schedstat);
  if (ran < 0) {
    std::fprintf(stderr, "desktop_idle_wait: no process %s\n", pid.c_str());
    return 1;
  }
  const long long started = now();
  const long long ranAtStart = ran;
  long long sent = started;
  pid_t child = -1;
  if (!command.empty()) {
    command.push_back(nullptr);
    child = ::fork();
    if (child < 0) return 1;
    if (child == 0) {
      // Its output is not wanted, and what it leaves running (xclip serves
      // the clipboard on) must not hold this program's output open.
      const int null = ::open("/dev/null", O_WRONLY);
      if (null >= 0) ::dup2(null, 1);
      ::execvp(command[0], command.data());
      std::fprintf(stderr, "desktop_idle_wait: cannot run %s\n", command[0]);
      ::_exit(127);
    }
  }
  long long firstBusy = -1;
  long long lastBusy = -1;
  long long ranAtLastBusy = ran;
  timespec next{};
  ::clock_gettime(CLOCK_MONOTONIC, &next);
  for (;;) {
    next.tv_nsec += kSampleNanoseconds;
    if (next.tv_nsec >= 1'000'000'000L) {
      next.tv_nsec -= 1'000'000'000L;
      ++next.tv_sec;
    }
    ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    const long long t = now();
    const long long r = runNanoseconds(schedstat);
    if (r < 0) {
      std::fprintf(stderr, "desktop_idle_wait: the program ended\n");
      return 1;
    }
    if (r - ran >= kBusyNanoseconds) {
      if (firstBusy < 0) firstBusy = t - kSampleNanoseconds;
      lastBusy = t;
      ranAtLastBusy = r;
    }
    ran = r;
    if (child > 0) {
      int status = 0;
      if (::waitpid(child, &status, WNOHANG) == child) {
        sent = now();
        child = 0;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
          std::fprintf(stderr, "desktop_idle_wait: %s failed\n", command[0]);
          return 1;
        }
      }
      continue;
    }
    const long long since = lastBusy > sent ? lastBusy : sent;
    if (t - since >= quietNs) break;
    if (t - started > timeoutNs) {
      std::fprintf(stderr, "desktop_idle_wait: still busy after the time allowed\n");
      return 1;
    }
  }
  // The program cannot answer an event before it was sent: where it got
  // busy while the command was still ending (xdotool's click waits a while
  // after the button's release), the event was there by then.
  const long long event = firstBusy >= 0 && firstBusy < sent ? firstBusy : sent;
  const long long end = lastBusy > event ? lastBusy : event;
  std::printf("elapsed_ms=%.2f cpu_ms=%.2f sent_ms=%.2f\n", (end - event) / 1e6,
              (ranAtLastBusy - ranAtStart) / 1e6, (sent - started) / 1e6);
  return 0;
}
