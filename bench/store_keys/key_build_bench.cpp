// Key images per record, and a table's keys written record by record (Add)
// against built afterwards in sorted batches (Append, then Build). Files live
// in the in-memory file layer, so the disk does not blur the numbers.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "store/declarations/table_state.h"
#include "store/key/key_image.h"
#include "store/operations.h"
#include "store/store_entry.h"
#include "tests/store/entry/descriptor_builder.h"
#include "tests/store/integrity/fault_file_system.h"

namespace {

using namespace vellico;
using store::testing::DescriptorBuilder;
using store::testing::TestTable;

// NAME (text 20, case-insensitive, unique) and CODE (signed 32, duplicates).
std::unique_ptr<TestTable> makeTable() {
  DescriptorBuilder b;
  b.text(0, "NAME", 20).plain(20, "CODE", store::FieldType::kSigned32);
  auto t = std::make_unique<TestTable>(
      b.done(), 24, std::vector<std::vector<std::int32_t>>{{1}, {2}},
      std::vector<std::uint32_t>{store::KeyAttribute::kNoCase, store::KeyAttribute::kDuplicates},
      store::storeEntry, store::TableAttribute::kMayCreate);
  t->name = "/bench/KEYS";
  t->table.name = {t->name.c_str(), static_cast<std::int32_t>(t->name.size())};
  return t;
}

void fill(TestTable& t, std::int64_t i) {
  // Names in a scattered order, so entries do not arrive sorted.
  const std::uint64_t scrambled = static_cast<std::uint64_t>(i) * 2654435761u % 1000003u;
  std::string name = "Name" + std::to_string(scrambled) + "-" + std::to_string(i);
  name.resize(20, ' ');
  std::memcpy(t.record.data(), name.data(), 20);
  const auto code = static_cast<std::int32_t>(i % 97);
  std::memcpy(t.record.data() + 20, &code, 4);
}

void BM_KeyImage(benchmark::State& state) {
  vellico::testing::FaultFileSystem fs;
  vellico::testing::ScopedFileSystem installed(fs);
  auto t = makeTable();
  store::Create(t->table);
  store::Open(t->table, 0x12);
  const store::TableState& s = *store::tableStateOf(t->table);
  std::vector<std::uint8_t> image(store::keyImageLength(s, s.keys[0]));
  std::int64_t i = 0;
  for (auto _ : state) {
    fill(*t, i++);
    store::keyImage(s, s.keys[0], t->record.data(), image);
    benchmark::DoNotOptimize(image.data());
  }
  store::Close(t->table);
  store::discardTableState(t->table);
}
BENCHMARK(BM_KeyImage);

// Writes `records` records with their key entries, one way or the other.
void writeTable(benchmark::State& state, bool build) {
  const std::int64_t records = state.range(0);
  for (auto _ : state) {
    state.PauseTiming();
    vellico::testing::FaultFileSystem fs;
    vellico::testing::ScopedFileSystem installed(fs);
    auto t = makeTable();
    store::Create(t->table);
    store::Open(t->table, 0x12);
    store::Stream(t->table);
    state.ResumeTiming();
    for (std::int64_t i = 0; i < records; ++i) {
      fill(*t, i);
      if (build) {
        store::Append(t->table);
      } else {
        store::Add(t->table);
      }
    }
    store::Flush(t->table);
    if (build) store::Build(t->table);
    state.PauseTiming();
    if (store::KeyRecords(t->keyBlocks[0]) != records) state.SkipWithError("keys incomplete");
    store::Close(t->table);
    store::discardTableState(t->table);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * records);
}

void BM_AddWithKeys(benchmark::State& state) {
  writeTable(state, false);
}
void BM_AppendThenBuild(benchmark::State& state) {
  writeTable(state, true);
}
BENCHMARK(BM_AddWithKeys)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendThenBuild)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
