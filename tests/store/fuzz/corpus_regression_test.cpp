// Runs every file of the committed corpus through the fuzz target's work,
// and checks what each hand-made damaged file must give.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/store/fuzz/data_file_input.h"

namespace vellico::testing {
namespace {

const std::filesystem::path kCorpus = VELLICO_FUZZ_CORPUS;
// Inputs the fuzzer found that once ended the process or ran into undefined
// behaviour; each must now give an orderly result.
const std::filesystem::path kKnownCrashes = VELLICO_FUZZ_KNOWN_CRASHES;

std::vector<std::uint8_t> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What the whole-file check must say about each file: "" for a sound file,
// otherwise part of one finding.
const std::map<std::string, std::string> kExpected = {
    {"empty.vdb", ""},
    {"sound-leaf.vdb", ""},
    {"sound-two-level.vdb", ""},
    {"one-byte.vdb", "header is 1 bytes"},
    {"short-header.vdb", "header is 511 bytes"},
    {"wrong-magic.vdb", "wrong magic"},
    {"slot-class-mismatch.vdb", "does not decode (store line 1482)"},
    {"record-count-overrun.vdb", "does not decode (store line 1607)"},
    {"record-length-overrun.vdb", "does not decode (store line 1607)"},
    {"key-longer-than-record.vdb", "does not decode (store line 1607)"},
    {"bad-runs.vdb", "does not decode (store line 1607)"},
    {"child-is-root.vdb", "reached twice"},
    {"child-negative.vdb", "not at a slot of any block"},
    {"child-far-away.vdb", "not at a slot of any block"},
    {"root-level-255.vdb", "level 0, expected 254"},
    {"separator-mismatch.vdb", "differs from its separator"},
    {"blocks-overlap.vdb", "overlaps the block below"},
    {"blocks-negative.vdb", "block 7 has bounds"},
    {"data-end-beyond-file.vdb", "beyond the end of the file"},
    {"data-end-wraps.vdb", "beyond the end of the file"},
    {"log-entry-length-zero.vdb", "bad length"},
    {"log-entry-too-long.vdb", "bad length"},
    {"log-beyond-file.vdb", "log ends beyond"},
    {"truncated-page.vdb", "beyond the end of the file"},
    {"store-written.vdb", ""},
    {"store-pending-log.vdb", "a log is pending"},
};

TEST(FuzzCorpus, EveryExpectedFileIsInTheCorpus) {
  for (const auto& [name, expected] : kExpected) {
    EXPECT_TRUE(std::filesystem::exists(kCorpus / name)) << name;
  }
}

TEST(FuzzCorpus, DamagedFilesGiveOrderlyFindings) {
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kCorpus)) {
    const std::string name = entry.path().filename().string();
    const auto bytes = readFile(entry.path());
    const DataFileOutcome outcome = exerciseDataFile(bytes);
    ++files;
    const auto expected = kExpected.find(name);
    if (expected == kExpected.end()) continue;  // found by fuzzing: running orderly is the test
    if (expected->second.empty()) {
      EXPECT_TRUE(outcome.sound) << name << ":\n" << outcome.findings;
    } else {
      EXPECT_FALSE(outcome.sound) << name;
      EXPECT_NE(outcome.findings.find(expected->second), std::string::npos) << name << ":\n"
                                                                            << outcome.findings;
    }
  }
  EXPECT_GE(files, kExpected.size());
}

// What the store itself makes of some of them, opened read-only.
TEST(FuzzCorpus, TheStoreRefusesBadHeadersAndReportsDamagedPages) {
  struct Case {
    const char* name;
    int openError;
    int internalError;
    long records;
  };
  const Case cases[] = {
      {"empty.vdb", 0, 0, 0},
      {"sound-leaf.vdb", 0, 0, 3},
      {"sound-two-level.vdb", 0, 0, 5},
      {"one-byte.vdb", 36, 0, 0},
      {"short-header.vdb", 36, 0, 0},
      {"wrong-magic.vdb", 36, 0, 0},
      {"slot-class-mismatch.vdb", 0, 1482, 0},
      {"record-count-overrun.vdb", 0, 1607, 0},
      {"bad-runs.vdb", 0, 1607, 0},
      {"store-written.vdb", 0, 0, 300},
      // Read through the log: the commit that was cut short is there.
      {"store-pending-log.vdb", 0, 0, 300},
      // The header in the log is damaged: the committed state is lost.
      {"pending-log-with-damaged-second-header.vdb", 36, 0, 0},
  };
  for (const auto& c : cases) {
    const DataFileOutcome outcome = exerciseDataFile(readFile(kCorpus / c.name));
    EXPECT_EQ(outcome.openError, c.openError) << c.name;
    EXPECT_EQ(outcome.storeInternalError, c.internalError) << c.name;
    EXPECT_EQ(outcome.recordsRead, c.records) << c.name;
  }
}

// What the store's opens give each (those refused leave the file as it was);
// the rest of the test is that the whole run, writer's commit included, ends
// in order.
TEST(FuzzCorpus, KnownCrashesGiveOrderlyResults) {
  const std::map<std::string, int> openErrors = {
      // changeCount 0 and block bounds no commit writes: the slot arithmetic
      // of the writer's first commit overflowed.
      {"writer-commit-over-damaged-block-bounds.vdb", 36},
      // A logged page's home lies gigabytes past the data: the writer's redo
      // wrote it there.
      {"pending-log-image-homed-far-beyond-the-data.vdb", 36},
      // 557 bytes whose block of class 59 ends at page 3,866,625: the
      // writer's first commit put its log there, nearly 1 GB out.
      {"writer-commit-at-a-block-end-far-beyond-the-file.vdb", 36},
  };
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kKnownCrashes)) {
    const std::string name = entry.path().filename().string();
    const auto input = readFile(entry.path());
    const DataFileOutcome outcome = exerciseDataFile(input);
    ++files;
    EXPECT_FALSE(outcome.sound) << name;
    // A commit writes at most its pages, a log of the old data and a pad of
    // at most 1 MiB ahead of it.
    EXPECT_LE(outcome.writerFileSize, 3 * input.size() + (2u << 20)) << name;
    const auto expected = openErrors.find(name);
    if (expected == openErrors.end()) continue;
    EXPECT_EQ(outcome.openError, expected->second) << name;
    EXPECT_EQ(outcome.writerOpenError, expected->second) << name;
    if (expected->second != 0) {
      EXPECT_EQ(outcome.writerFileSize, input.size()) << name;
    }
  }
  EXPECT_GE(files, openErrors.size());
}

TEST(FuzzCorpus, SlotDecodingReportsDamageAsInternalErrors) {
  struct Case {
    std::vector<std::uint8_t> slot;
    int expected;  // 0: decodes
  };
  std::vector<std::uint8_t> emptyRecordPage(256, 0xB0);
  const std::uint8_t header[] = {0, 0, 0, 0, 18, 0, 18, 0, 18, 0, 1, 0, 0, 0xC0, 0, 0, 0, 0};
  std::copy(std::begin(header), std::end(header), emptyRecordPage.begin());
  std::vector<std::uint8_t> tooManyRecords = emptyRecordPage;
  tooManyRecords[10] = 2;
  std::vector<std::uint8_t> twoUnits = emptyRecordPage;
  twoUnits.resize(512, 0xB0);
  const Case cases[] = {
      {emptyRecordPage, 0},
      {tooManyRecords, 1607},
      {twoUnits, 1482},
  };
  for (const auto& c : cases) {
    const DataFileOutcome outcome = exerciseDataFile(c.slot);
    EXPECT_EQ(outcome.slotInternalError, c.expected);
    EXPECT_EQ(outcome.slotDecoded, c.expected == 0);
  }
}

}  // namespace
}  // namespace vellico::testing
