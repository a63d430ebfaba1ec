// The write path of a large transaction: run-length
// compression of a page of bookmark-shaped records (two 6,555-byte records,
// mostly blank padding), and the commit of thousands of such pages at once
// (page images, slots for every page across several size classes, writes).
// Reported per input byte and per committed page.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "store/page/btree.h"
#include "store/file/commit_log.h"
#include "store/page/run_length.h"
#include "store/file/store_file.h"

namespace {

using vellico::store::BTree;
using vellico::store::CommitLog;
using vellico::store::RecordNode;
using vellico::store::StoreFile;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kRecordLength = 6555;

// A bookmark as the program stores it: short texts at the start of each
// field, blanks to the end of the field.
Bytes bookmarkData(std::uint32_t n) {
  Bytes data(kRecordLength, ' ');
  char text[128];
  const int title = std::snprintf(text, sizeof text, "Linux and Garden %06u", n);
  std::copy(text, text + title, data.begin());
  const int folder = std::snprintf(text, sizeof text, "Folder %04u", n % 1000);
  std::copy(text, text + folder, data.begin() + 35);
  const int address =
      std::snprintf(text, sizeof text, "https://www.linux-example.org/articles/%u.html", n);
  std::copy(text, text + address, data.begin() + 55);
  const int notes = std::snprintf(text, sizeof text, "Saved while reading, item %u.", n);
  std::copy(text, text + notes, data.begin() + 1555);
  return data;
}

Bytes keyOf(std::uint32_t n) {
  return {0,
          0,
          0,
          1,
          0,
          static_cast<std::uint8_t>(n >> 24),
          static_cast<std::uint8_t>(n >> 16),
          static_cast<std::uint8_t>(n >> 8),
          static_cast<std::uint8_t>(n)};
}

void BM_CompressBookmarkPage(benchmark::State& state) {
  Bytes area;
  for (std::uint32_t n = 1; n <= 2; ++n) {
    const Bytes key = keyOf(n);
    const Bytes data = bookmarkData(n);
    area.insert(area.end(), key.begin(), key.end());
    area.insert(area.end(), data.begin(), data.end());
  }
  Bytes compressed;
  compressed.reserve(area.size() + 10);
  for (auto _ : state) {
    benchmark::DoNotOptimize(vellico::store::compressRuns(area, compressed));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(area.size() * state.iterations()));
}

// `records` bookmark records and small records of other sizes in between
// (pages of several classes), inserted in one transaction, then committed.
void BM_CommitLargeTransaction(benchmark::State& state) {
  const auto records = static_cast<std::uint32_t>(state.range(0));
  std::string folder = (std::filesystem::temp_directory_path() / "write-path-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string path = folder + "/BENCH.VDB";
  double commitSeconds = 0;
  std::size_t pages = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(path);
    auto file = std::make_unique<StoreFile>();
    if (file->open(path, 0x142) != 0) state.SkipWithError("open failed");
    file->beginWriting();
    BTree tree(*file);
    for (std::uint32_t n = 1; n <= records; ++n) {
      tree.insert(RecordNode::make(keyOf(n), bookmarkData(n)));
      // Entry-like records: leaves of other sizes, as a table's keys give.
      Bytes entry = {0,
                     0,
                     0,
                     1,
                     1,
                     static_cast<std::uint8_t>(n % 251),
                     static_cast<std::uint8_t>(n >> 8),
                     static_cast<std::uint8_t>(n)};
      entry.resize(8 + n % 40, 'k');
      tree.insert(RecordNode::make(entry, {}));
    }
    pages = file->cache().changedCount();
    state.ResumeTiming();
    const auto started = Clock::now();
    if (CommitLog::commit(*file) != 0) state.SkipWithError("commit failed");
    commitSeconds += std::chrono::duration<double>(Clock::now() - started).count();
    state.PauseTiming();
    file.reset();
    state.ResumeTiming();
  }
  std::filesystem::remove_all(folder);
  state.counters["pages"] = static_cast<double>(pages);
  state.counters["commit_us_per_page"] =
      pages == 0 ? 0 : 1e6 * commitSeconds / static_cast<double>(pages * state.iterations());
}

BENCHMARK(BM_CompressBookmarkPage);
BENCHMARK(BM_CommitLargeTransaction)
    ->Arg(5000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
