// The fuzz target's work on one input, shared with the regression test that
// runs the committed corpus in every test run.
//
// The input is taken as a whole data file, twice: by the invariant check,
// which reads and decodes every page reachable from the header, directly and
// through a pending log; and by the store itself, opened read-only on an
// in-memory disk (its header check, pending-log walk, page loads through the
// cache) and read from end to end and backwards in steps, then again as a
// writer (which redoes or abandons a pending log). The input is also decoded
// as the image of a single page slot. The outcome's store fields are the
// reader's, but for the two writer fields.
// Damage must come out as findings or internal-error reports, never as a
// crash, a hang, a leak or undefined behaviour.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vellico::testing {

struct DataFileOutcome {
  bool newFile = false;
  bool sound = false;              // the whole-file check found nothing
  std::string findings;            // the check's findings, one per line
  int slotInternalError = 0;       // store line raised when decoding the input as one slot, or 0
  bool slotDecoded = false;        // the input decoded as one page slot
  int openError = 0;               // the store's open: 0, 36 for a bad header, ...
  int storeInternalError = 0;      // store line raised while reading the file, or 0
  long recordsRead = 0;            // records the store read, the empty record not counted
  int writerOpenError = 0;         // the store's open for reading and writing
  std::size_t writerFileSize = 0;  // the file's size once the writer's run has ended
};

DataFileOutcome exerciseDataFile(std::span<const std::uint8_t> input);

}  // namespace vellico::testing
