// Reading a help-sized text file line by line through the driver entry, as
// the help viewer does: plain lines (copied in one move), lines with tabs,
// and lines longer than the record (skipped through the buffer).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/error_state.h"
#include "store/driver_call.h"
#include "textdrv/ascii_entry.h"

namespace vellico::textdrv {
namespace {

std::vector<std::uint8_t> oneTextField(std::uint32_t size) {
  std::vector<std::uint8_t> bytes = {0x16, 0x18, 0, 0, 0, 0};
  for (char c : std::string("ASC1:STRING")) bytes.push_back(static_cast<std::uint8_t>(c));
  bytes.push_back(0);
  bytes.push_back(0x12);
  // The size goes out low byte first: 255 becomes 255, 0, 0, 0.
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
  bytes.push_back(0);
  bytes.push_back(0);
  return bytes;
}

// The process id in the name keeps simultaneous runs apart. Binary mode writes the line ends
// exactly as given, and the stream closes on return, so the file is complete before it is read.
std::string writeFile(const std::string& line, int count) {
  std::string path = "/tmp/textdrv-bench-" + std::to_string(getpid()) + ".txt";
  std::ofstream out(path, std::ios::binary);
  for (int i = 0; i < count; ++i) out << line << "\r\n";
  return path;
}

// Each pass opens the file, reads to the end and closes it again, so every pass covers all 20000
// lines. The table only points to the path, descriptors and record, which therefore stay alive
// here until the last call.
void readWholeFile(benchmark::State& state, const std::string& line) {
  const int lines = 20000;
  const std::string path = writeFile(line, lines);
  std::vector<std::uint8_t> descriptors = oneTextField(255);
  std::string record(255, ' ');
  store::TableDeclaration table{};
  table.entry = &asciiEntry;
  table.name = {path.c_str(), -1};
  table.recordLength = 255;
  table.fieldDescriptors = descriptors.data();
  table.recordBuffer = record.data();
  store::DriverCall call;
  std::int64_t bytes = 0;
  for (auto _ : state) {
    call.number = 0x10;
    asciiEntry(static_cast<int>(store::Op::Open), &table, call);
    asciiEntry(static_cast<int>(store::Op::SetFile), &table, call);
    int read = 0;
    while (true) {
      asciiEntry(static_cast<int>(store::Op::Next), &table, call);
      // The end of the file arrives as an error code, but so would a failed read; the count below
      // tells them apart.
      if (runtime::errorState().code() != 0) break;
      bytes += asciiEntry(static_cast<int>(store::Op::Bytes), &table, call);
      ++read;
    }
    asciiEntry(static_cast<int>(store::Op::Close), &table, call);
    // A line split over two records would raise the count just as a lost one lowers it, so either
    // stops the benchmark.
    if (read != lines) state.SkipWithError("lines went missing");
  }
  state.SetBytesProcessed(bytes);
  std::remove(path.c_str());
}

void BM_PlainLines(benchmark::State& state) {
  readWholeFile(state, "Copy a web address and Vellico offers to keep it as a bookmark.");
}
void BM_TabbedLines(benchmark::State& state) {
  readWholeFile(state, "Key\tAction\tWhere\tNotes about it\tmore\tand more");
}
// Each line runs 1745 characters past the 255-byte record, yet must still count as one read.
void BM_LinesLongerThanTheRecord(benchmark::State& state) {
  readWholeFile(state, std::string(2000, 'x'));
}

BENCHMARK(BM_PlainLines);
BENCHMARK(BM_TabbedLines);
BENCHMARK(BM_LinesLongerThanTheRecord);

}  // namespace
}  // namespace vellico::textdrv
