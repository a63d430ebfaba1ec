// Two writer and two reader processes on one set of files for a fixed time.
// Each writer files its bookmarks into a folder of its own and counts the
// adds that succeeded; afterwards the folders are counted again, so a write
// that was acknowledged but did not survive shows up as lost.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "bench/comparison/workload_engine.h"

namespace vellico::bench {

struct SharingResult {
  bool ran = false;
  std::string error;
  double seconds = 0;
  long writes = 0;    // acknowledged adds of both writers
  long reads = 0;     // probes of both readers
  long failures = 0;  // operations that reported an error
  long lost = 0;      // acknowledged adds not found afterwards, plus extra rows found
};

// Makes an engine of `kind` ("store" or "sqlite") over `folder`.
using EngineFactory = std::unique_ptr<WorkloadEngine> (*)(const std::string& kind,
                                                          const std::string& folder);

// Runs the workload with child processes started from `program` (this
// driver, with the child arguments below).
SharingResult runSharing(const std::string& program, const std::string& kind,
                         const std::string& folder, double seconds, EngineFactory factory);

// The child side: `role` "writer" or "reader", number 1 or 2, working until
// the monotonic clock passes `endNanoseconds`, starting at `startNanoseconds`.
// Writes "<operations> <failures>" to `resultFile`. Returns the exit code.
int runSharingChild(const std::string& kind, const std::string& folder, const std::string& role,
                    int number, std::int64_t startNanoseconds, std::int64_t endNanoseconds,
                    const std::string& resultFile, EngineFactory factory);

std::string writerFolder(int number);

}  // namespace vellico::bench
