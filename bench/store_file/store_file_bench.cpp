// What the open data file costs in calls to the file layer, and whether a
// scan over a file much larger than the page cache keeps a steady cost.
//
//   flushes_per_commit    a single-file commit must flush exactly 4 times
//   calls_per_read        a read-only operation on a file that others may
//                         write: lock, header read, unlock (3) once its pages
//                         are cached
//   *_ns_per_record       the scan's cost in its first and last tenth
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "store/page/btree.h"
#include "store/file/store_file.h"
#include "tests/store/integrity/counting_file_system.h"
#include "tests/store/integrity/fault_file_system.h"

namespace {

using vellico::store::BTree;
using vellico::store::RecordNode;
using vellico::store::StoreFile;
using vellico::testing::CountingFileSystem;
using vellico::testing::FaultFileSystem;
using vellico::testing::ScopedFileSystem;
using Key = std::vector<std::uint8_t>;

Key keyOf(std::uint32_t n) {
  return {static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
          static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
}

// A real file in the temporary folder, removed afterwards.
struct TempFile {
  std::string path = (std::filesystem::temp_directory_path() /
                      ("vellico-bench-" + std::to_string(::getpid()) + ".VDB"))
                         .string();
  TempFile() { std::filesystem::remove(path); }
  ~TempFile() { std::filesystem::remove(path); }
};

void createWith(const std::string& path, std::uint32_t records, std::size_t dataLength) {
  StoreFile file;
  file.open(path, 0x142);
  file.beginWriting();
  BTree tree(file);
  std::vector<std::uint8_t> data(dataLength);
  for (std::uint32_t n = 1; n <= records; ++n) {
    // Varied bytes, so that compression does not shrink the file away.
    for (std::size_t i = 0; i < dataLength; ++i)
      data[i] = static_cast<std::uint8_t>(n * 31 + i * 7);
    tree.insert(RecordNode::make(keyOf(n), data));
    if (n % 5000 == 0) file.endOperation();
  }
  file.close();
}

void BM_FlushesPerCommit(benchmark::State& state) {
  TempFile temp;
  createWith(temp.path, 1000, 40);
  CountingFileSystem counting;
  ScopedFileSystem installed(counting);
  StoreFile file;
  file.open(temp.path, 0x42);
  file.beginWriting();
  file.endOperation();
  std::uint32_t next = 100000;
  counting.resetCounts();
  for (auto _ : state) {
    BTree(file).insert(RecordNode::make(keyOf(next++), std::vector<std::uint8_t>(40, 1)));
    file.endOperation();
  }
  const double commits = static_cast<double>(state.iterations());
  state.counters["flushes_per_commit"] = static_cast<double>(counting.counts().flushes) / commits;
  state.counters["writes_per_commit"] = static_cast<double>(counting.counts().writes) / commits;
  file.close();
}

void BM_CallsPerSharedReadOnlyOperation(benchmark::State& state) {
  TempFile temp;
  createWith(temp.path, 20000, 40);
  CountingFileSystem counting;
  ScopedFileSystem installed(counting);
  StoreFile file;
  file.open(temp.path, 0x40);  // read only, deny none: others may write
  file.endOperation();
  BTree(file).find(keyOf(777));  // the pages on the way are cached from here on
  file.endOperation();
  counting.resetCounts();
  std::uint32_t n = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(BTree(file).find(keyOf(777 + (n++ % 50))));
    file.endOperation();
  }
  const double operations = static_cast<double>(state.iterations());
  const auto& c = counting.counts();
  state.counters["calls_per_read"] = static_cast<double>(c.total()) / operations;
  state.counters["locks_per_read"] = static_cast<double>(c.locks) / operations;
  state.counters["reads_per_read"] = static_cast<double>(c.reads) / operations;
  state.counters["unlocks_per_read"] = static_cast<double>(c.unlocks) / operations;
  file.close();
}

// 200000 records of 120 bytes: tens of megabytes of pages, where the cache
// keeps about a hundred.
void BM_ScanLargerThanCache(benchmark::State& state) {
  FaultFileSystem disk;
  ScopedFileSystem installed(disk);
  const std::uint32_t records = 200000;
  createWith("SCAN.VDB", records, 120);
  StoreFile file;
  file.open("SCAN.VDB", 0x40);
  file.endOperation();
  double first = 0, last = 0;
  for (auto _ : state) {
    BTree tree(file);
    auto position = tree.find({})->copyKey();
    std::uint32_t seen = 0;
    auto tenthStarted = std::chrono::steady_clock::now();
    while (const RecordNode* next = tree.findAfter(*position)) {
      position = next->copyKey();
      ++seen;
      if (seen == records / 10) {
        first +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - tenthStarted).count();
      }
      if (seen == records - records / 10) tenthStarted = std::chrono::steady_clock::now();
    }
    last += std::chrono::duration<double>(std::chrono::steady_clock::now() - tenthStarted).count();
    file.endOperation();
    if (seen != records) state.SkipWithError("scan missed records");
  }
  const double perTenth =
      static_cast<double>(records / 10) * static_cast<double>(state.iterations());
  state.counters["first_tenth_ns_per_record"] = first * 1e9 / perTenth;
  state.counters["last_tenth_ns_per_record"] = last * 1e9 / perTenth;
  state.counters["last_over_first"] = first > 0 ? last / first : 0;
  state.counters["file_mb"] = static_cast<double>(disk.content("SCAN.VDB").size()) / 1e6;
  file.close();
}

BENCHMARK(BM_FlushesPerCommit)->Iterations(200);
BENCHMARK(BM_CallsPerSharedReadOnlyOperation)->Iterations(2000);
BENCHMARK(BM_ScanLargerThanCache)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
