/*
 * Puts one input through the store's reading code as a whole file image, then decodes its leading
 * part as a page slot, with a hook that turns an internal error into an exception so that a
 * damaged slot ends only the decode.
 */
#include "tests/store_fuzz/data_file_input.h"

#include <vector>

#include "store/integrity_check.h"
#include "store/internal_error.h"
#include "store/page_image.h"
#include "store/record_node.h"
#include "store/record_tree.h"

namespace vellico::testing {

namespace {

struct ReportedInternalError {
  int line;
};

}  // namespace

DataFileOutcome exerciseDataFile(std::span<const std::uint8_t> input) {
  DataFileOutcome outcome;
  const store::IntegrityReport strict = store::checkIntegrityOfImage(input);
  outcome.newFile = strict.newFile;
  outcome.sound = strict.ok();
  outcome.findings = strict.describe();
  // The second check is run only for the reading it does; its report is dropped, so the outcome
  // keeps the strict check's verdict.
  if (strict.logPending) {
    store::IntegrityOptions readThrough;
    readThrough.allowPendingLog = true;
    (void)store::checkIntegrityOfImage(input, readThrough);
  }

  // The input as one slot: whole 256-byte units, at most the largest slot.
  const std::size_t slotSize =
      std::min(input.size() / store::kSlotUnit * store::kSlotUnit, store::kLargestSlot);
  // An input of 700 bytes gives 512; one below 256 gives 0 and leaves both slot fields at their
  // defaults.
  if (slotSize > 0) {
    const auto previous =
        store::setInternalErrorHook([](int line, const std::string&, const std::string&) {
          throw ReportedInternalError{line};
        });
    store::RecordNode nil;
    store::RecordTree records(&nil);
    std::uint8_t level = 0;
    std::int32_t sizeBound = 0;
    try {
      store::decodePageImage(input.first(slotSize), records, level, sizeBound);
      outcome.slotDecoded = true;
    } catch (const ReportedInternalError& reported) {
      outcome.slotInternalError = reported.line;
    }
    // Reached after a reported error too, because the catch ends it here.
    store::setInternalErrorHook(previous);
  }
  return outcome;
}

}  // namespace vellico::testing
