#include "tests/store/fuzz/data_file_input.h"

#include <memory>
#include <vector>

#include "store/file/store_file.h"
#include "store/integrity/integrity_check.h"
#include "store/internal_error.h"
#include "store/key/table_records.h"
#include "store/page/btree.h"
#include "store/page/page_image.h"
#include "store/page/record_node.h"
#include "store/page/record_tree.h"
#include "tests/store/integrity/fault_file_system.h"

namespace vellico::testing {

namespace {

struct ReportedInternalError {
  int line;
};

// Bounds the walk, so that a damaged file whose records loop cannot hang the run.
constexpr long kMostSteps = 200000;

// The table layer's data record keys (table number, kind, record number);
// the fuzzer links the lower layer only.
bool dataRecordKey(std::span<const std::uint8_t> key) {
  return key.size() == 9 && key[4] == store::RecordKind::kData;
}

// Opens the input as a reader (which reads a pending log through) or as a
// writer (which redoes or abandons it on the in-memory disk). After an
// internal error the changes are dropped first, so closing writes nothing.
void readThroughTheStore(std::span<const std::uint8_t> input, std::uint32_t mode,
                         DataFileOutcome& outcome) {
  FaultFileSystem disk;
  ScopedFileSystem installed(disk);
  disk.setFile("FUZZ.VDB", Bytes(input.begin(), input.end()));
  const bool reader = mode == 0x40;
  // Whatever the run wrote, the file's size afterwards.
  struct SizeAtEnd {
    FaultFileSystem& disk;
    DataFileOutcome& outcome;
    bool reader;
    ~SizeAtEnd() {
      if (!reader) outcome.writerFileSize = disk.content("FUZZ.VDB").size();
    }
  } sizeAtEnd{disk, outcome, reader};  // taken after the file below is gone
  auto file = std::make_unique<store::StoreFile>(0);
  try {
    // The writer's opening loads data records packed, as the table layer's
    // files do, and reads their data back out.
    if (!reader) file->setPackableKey(dataRecordKey);
    const int error = file->open("FUZZ.VDB", mode);
    (reader ? outcome.openError : outcome.writerOpenError) = error;
    if (error != 0) return;
    std::vector<std::uint8_t> data;
    file->endOperation();
    store::BTree tree(*file);
    const store::RecordNode* first = tree.find({});
    if (first != nullptr) {
      store::RecordPtr position = first->copyKey();
      for (long steps = 0; steps < kMostSteps; ++steps) {
        const store::RecordNode* next = tree.findAfter(*position);
        if (next == nullptr) break;
        position = next->copyKey();
        if (reader) ++outcome.recordsRead;
        if (!reader) {
          data.resize(next->recordLength() - next->keyLength());
          next->copyData(data.data(), data.size());
        }
      }
      // A few steps back from the last key reached.
      for (int i = 0; i < 8 && position->keyLength() > 0; ++i) {
        const store::RecordNode* before = tree.findBefore(position->key());
        if (before == nullptr) break;
        position = before->copyKey();
      }
    }
    file->endOperation();
    file->close();
  } catch (const ReportedInternalError& reported) {
    if (reader) outcome.storeInternalError = reported.line;
    try {
      file->discardChanges();
      file->close();
    } catch (const ReportedInternalError&) {
      // Its state is past saving; destroying it could raise again.
      (void)file.release();
    }
  }
}

}  // namespace

DataFileOutcome exerciseDataFile(std::span<const std::uint8_t> input) {
  DataFileOutcome outcome;
  const store::IntegrityReport strict = store::checkIntegrityOfImage(input);
  outcome.newFile = strict.newFile;
  outcome.sound = strict.ok();
  outcome.findings = strict.describe();
  if (strict.logPending) {
    store::IntegrityOptions readThrough;
    readThrough.allowPendingLog = true;
    (void)store::checkIntegrityOfImage(input, readThrough);
  }

  const auto previous = store::setInternalErrorHook(
      [](int line, const std::string&, const std::string&) { throw ReportedInternalError{line}; });
  readThroughTheStore(input, 0x40, outcome);
  readThroughTheStore(input, 0x42, outcome);

  // The input as one slot: whole 256-byte units, at most the largest slot.
  const std::size_t slotSize =
      std::min(input.size() / store::kSlotUnit * store::kSlotUnit, store::kLargestSlot);
  if (slotSize > 0) {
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
  }
  store::setInternalErrorHook(previous);
  return outcome;
}

}  // namespace vellico::testing
