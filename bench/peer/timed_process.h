// A program run as a process of its own, timed from fork to its exit, with
// its peak resident size (wait4's ru_maxrss: the child alone, whatever it
// exec'd into).
#pragma once

#include <string>
#include <vector>

namespace vellico::bench {

struct ProcessRun {
  bool started = false;
  int exitCode = -1;  // -1 when it did not exit normally
  double seconds = 0;
  double peakMb = 0;  // MB of 2^20 bytes
};

// Runs `argv` with `environment` added to (and overriding) this process's
// own, standard input from /dev/null, standard output into `outputFile`
// and standard error into `errorFile` (each truncated first).
ProcessRun runTimed(const std::vector<std::string>& argv,
                    const std::vector<std::string>& environment, const std::string& outputFile,
                    const std::string& errorFile);

}  // namespace vellico::bench
