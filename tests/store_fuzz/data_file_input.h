// The fuzz target's work on one input, shared with the regression test that
// runs the committed corpus in every test run.
//
// The input is taken as a whole data file: its header is checked and every
// page reachable from it is read and decoded, directly and through a pending
// log. The input is also decoded as the image of a single page slot.
// Damage must come out as findings or internal-error reports, never as a
// crash, a hang, a leak or undefined behaviour.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vellico::testing {

struct DataFileOutcome {
  bool newFile = false;
  bool sound = false;         // the whole-file check found nothing
  std::string findings;       // the check's findings, one per line
  int slotInternalError = 0;  // store line raised when decoding the input as one slot, or 0
  bool slotDecoded = false;   // the input decoded as one page slot
};

DataFileOutcome exerciseDataFile(std::span<const std::uint8_t> input);

}  // namespace vellico::testing
