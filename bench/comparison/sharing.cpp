/*
 * Measures two writers and two readers that work on the same files from separate processes.
 * runSharing() creates the files, closes its engine, spawns the program four times with a common
 * start and end time and waits for the children, whose side is runSharingChild(). Each child
 * leaves its counts in a text file, which the parent sums only when every child started and exited
 * with 0. It then reopens the engine and compares each writer's folder with the adds that writer
 * counted.
 */
#include "bench/comparison/sharing.h"

#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <vector>

extern char** environ;

namespace vellico::bench {
namespace {

// This clock is common to the processes of one machine, which lets the parent hand its start and
// end times to the children as plain numbers.
std::int64_t monotonicNanoseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void sleepUntil(std::int64_t nanoseconds) {
  timespec at{static_cast<time_t>(nanoseconds / 1000000000),
              static_cast<long>(nanoseconds % 1000000000)};
  // The deadline is absolute, so a sleep cut short by a signal is repeated without drifting past
  // it.
  while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) != 0) {
  }
}

}  // namespace

std::string writerFolder(int number) {
  return "Writer " + std::to_string(number);
}

int runSharingChild(const std::string& kind, const std::string& folder, const std::string& role,
                    int number, std::int64_t startNanoseconds, std::int64_t endNanoseconds,
                    const std::string& resultFile, EngineFactory factory) {
  std::unique_ptr<WorkloadEngine> engine = factory(kind, folder);
  // Opening comes before the wait so that its cost stays out of the measured window.
  if (!engine->open()) return 3;
  sleepUntil(startNanoseconds);
  long operations = 0;
  long failures = 0;
  int i = 0;
  while (monotonicNanoseconds() < endNanoseconds) {
    bool ok;
    if (role == "writer") {
      // Writer 1 numbers its bookmarks from 10000000 and writer 2 from 20000000, which keeps them
      // apart for ten million adds each.
      Bookmark b = bookmarkAt(number * 10000000 + i, 1);
      b.folder = writerFolder(number);
      ok = engine->addBookmark(b);
    } else {
      // The readers alternate between the two folders out of step: reader 1 begins with writer 2's
      // folder, reader 2 with writer 1's.
      ok = engine->probe(writerFolder(1 + (i + number) % 2));
    }
    ++i;
    if (ok)
      ++operations;
    else
      ++failures;
  }
  engine->close();
  std::ofstream out(resultFile);
  out << operations << ' ' << failures << '\n';
  return out ? 0 : 4;
}

SharingResult runSharing(const std::string& program, const std::string& kind,
                         const std::string& folder, double seconds, EngineFactory factory) {
  SharingResult result;
  {
    std::unique_ptr<WorkloadEngine> engine = factory(kind, folder);
    if (!engine->create()) {
      result.error = engine->lastError();
      return result;
    }
    engine->close();
  }
  // Half a second is left for the children to start and open the files before the common start.
  const std::int64_t start = monotonicNanoseconds() + 500000000;
  const std::int64_t end = start + static_cast<std::int64_t>(seconds * 1e9);
  struct Child {
    std::string role;
    int number;
    pid_t pid;
  };
  std::vector<Child> children = {
      {"writer", 1, 0}, {"writer", 2, 0}, {"reader", 1, 0}, {"reader", 2, 0}};
  for (Child& child : children) {
    const std::string resultFile =
        folder + "/" + child.role + std::to_string(child.number) + ".txt";
    std::vector<std::string> args = {program,
                                     "--sharing-child",
                                     kind,
                                     folder,
                                     child.role,
                                     std::to_string(child.number),
                                     std::to_string(start),
                                     std::to_string(end),
                                     resultFile};
    std::vector<char*> argv;
    // These pointers refer into args, so args must stay unchanged until posix_spawn has returned.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&child.pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
      result.error = "cannot start " + program;
      child.pid = 0;
    }
  }
  bool allExited = true;
  for (Child& child : children) {
    // A failed spawn does not end the loop over the others: children that did start are still
    // waited for.
    if (child.pid == 0) continue;
    int status = 0;
    ::waitpid(child.pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      allExited = false;
      // This is the raw wait status, not the exit code; on Linux a child that returned 3 shows up
      // as 768.
      result.error = child.role + " " + std::to_string(child.number) + " failed (status " +
                     std::to_string(status) + ")";
    }
  }
  if (!allExited || !result.error.empty()) return result;
  long acknowledged[3] = {0, 0, 0};
  for (const Child& child : children) {
    std::ifstream in(folder + "/" + child.role + std::to_string(child.number) + ".txt");
    long operations = 0;
    long failures = 0;
    in >> operations >> failures;
    result.failures += failures;
    if (child.role == "writer") {
      result.writes += operations;
      // Indexed by writer number, so slot 0 stays unused.
      acknowledged[child.number] = operations;
    } else {
      result.reads += operations;
    }
  }
  std::unique_ptr<WorkloadEngine> engine = factory(kind, folder);
  if (!engine->open()) {
    result.error = engine->lastError();
    return result;
  }
  for (int w = 1; w <= 2; ++w) {
    const long found = engine->countInFolder(writerFolder(w));
    // A difference in either direction counts: 500 acknowledged against 498 found adds 2, and 501
    // found adds 1.
    result.lost += found > acknowledged[w] ? found - acknowledged[w] : acknowledged[w] - found;
  }
  engine->close();
  result.seconds = seconds;
  result.ran = true;
  return result;
}

}  // namespace vellico::bench
