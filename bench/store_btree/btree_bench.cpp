// The B-tree of an open data file against std::map, in the same run: insert,
// exact find and a full scan in key order, for 10^5 and 10^6 keys. The store
// runs on an in-memory disk, so the numbers are those of the tree and its
// page cache, not of a device. Reported per key, with the ratio store / map.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

#include "store/page/btree.h"
#include "store/file/store_file.h"
#include "tests/store/integrity/fault_file_system.h"

namespace {

using vellico::store::BTree;
using vellico::store::RecordNode;
using vellico::store::StoreFile;
using vellico::testing::FaultFileSystem;
using vellico::testing::ScopedFileSystem;
using Key = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

// Keys as the upper layer builds them: numbers most significant byte first.
Key keyOf(std::uint64_t n) {
  Key key(8);
  for (int i = 7; i >= 0; --i, n >>= 8)
    key[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(n);
  return key;
}

std::vector<Key> shuffledKeys(std::size_t count) {
  std::vector<std::uint64_t> numbers(count);
  std::iota(numbers.begin(), numbers.end(), 1);
  std::shuffle(numbers.begin(), numbers.end(), std::mt19937_64(count));
  std::vector<Key> keys;
  keys.reserve(count);
  for (auto n : numbers) keys.push_back(keyOf(n * 7919));
  return keys;
}

const std::vector<std::uint8_t> kData(16, 0x5A);

double seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

void report(benchmark::State& state, double storeSeconds, double mapSeconds, std::size_t keys) {
  const double perKey = 1e9 / static_cast<double>(keys);
  state.counters["store_ns_per_key"] = storeSeconds * perKey;
  state.counters["map_ns_per_key"] = mapSeconds * perKey;
  state.counters["store_over_map"] = mapSeconds > 0 ? storeSeconds / mapSeconds : 0;
}

// A file with the keys inserted, the changes left in the cache (no commit:
// the insert cost alone).
struct LoadedStore {
  FaultFileSystem disk;
  ScopedFileSystem installed{disk};
  StoreFile file;

  explicit LoadedStore(const std::vector<Key>& keys) {
    file.open("BENCH.VDB", 0x142);
    file.beginWriting();
    BTree tree(file);
    for (const auto& key : keys) tree.insert(RecordNode::make(key, kData));
  }
};

void BM_Insert(benchmark::State& state) {
  const auto keys = shuffledKeys(static_cast<std::size_t>(state.range(0)));
  double storeTime = 0, mapTime = 0;
  for (auto _ : state) {
    auto started = Clock::now();
    auto store = std::make_unique<LoadedStore>(keys);
    storeTime += seconds(Clock::now() - started);
    state.PauseTiming();
    store.reset();
    state.ResumeTiming();
    started = Clock::now();
    std::map<Key, std::vector<std::uint8_t>> map;
    for (const auto& key : keys) map.emplace(key, kData);
    mapTime += seconds(Clock::now() - started);
    benchmark::DoNotOptimize(map);
    state.PauseTiming();
    map.clear();
    state.ResumeTiming();
  }
  report(state, storeTime, mapTime, keys.size() * state.iterations());
}

void BM_FindExact(benchmark::State& state) {
  const auto keys = shuffledKeys(static_cast<std::size_t>(state.range(0)));
  LoadedStore store(keys);
  std::map<Key, std::vector<std::uint8_t>> map;
  for (const auto& key : keys) map.emplace(key, kData);
  std::vector<Key> probes = keys;
  std::shuffle(probes.begin(), probes.end(), std::mt19937_64(99));
  double storeTime = 0, mapTime = 0;
  for (auto _ : state) {
    BTree tree(store.file);
    auto started = Clock::now();
    for (const auto& key : probes) benchmark::DoNotOptimize(tree.find(key));
    storeTime += seconds(Clock::now() - started);
    started = Clock::now();
    for (const auto& key : probes) benchmark::DoNotOptimize(map.find(key));
    mapTime += seconds(Clock::now() - started);
  }
  report(state, storeTime, mapTime, probes.size() * state.iterations());
}

// The scan steps with findAfter on key copies, as cursors of the upper layer do.
void BM_Scan(benchmark::State& state) {
  const auto keys = shuffledKeys(static_cast<std::size_t>(state.range(0)));
  LoadedStore store(keys);
  store.file.endOperation();  // committed: the scan reads back through the cache
  std::map<Key, std::vector<std::uint8_t>> map;
  for (const auto& key : keys) map.emplace(key, kData);
  double storeTime = 0, mapTime = 0;
  std::size_t seen = 0;
  for (auto _ : state) {
    BTree tree(store.file);
    auto started = Clock::now();
    auto position = tree.find({})->copyKey();
    while (const RecordNode* next = tree.findAfter(*position)) {
      position = next->copyKey();
      ++seen;
    }
    store.file.endOperation();
    storeTime += seconds(Clock::now() - started);
    started = Clock::now();
    for (const auto& entry : map) benchmark::DoNotOptimize(entry);
    mapTime += seconds(Clock::now() - started);
  }
  if (seen != keys.size() * state.iterations()) state.SkipWithError("scan missed records");
  report(state, storeTime, mapTime, keys.size() * state.iterations());
}

BENCHMARK(BM_Insert)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FindExact)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Scan)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
