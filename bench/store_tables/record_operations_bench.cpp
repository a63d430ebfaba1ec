/*
 * Times record writes and keyed reads on a small table created afresh in its own temporary folder.
 * BenchTable owns the record buffer, the descriptor bytes and the declarations that point to them.
 * The benchmarks put a record in that buffer with fill, then call a store operation on the table.
 * Two of them add records, with and without a Stream call first, and the third loads the table
 * before timing lookups and scans.
 */
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "store/operations.h"
#include "store/store_entry.h"
#include "store/table_declaration.h"

namespace {

using namespace vellico::store;

// NAME: text 16 (unique key), CODE: signed 32.
std::vector<std::uint8_t> descriptors() {
  std::vector<std::uint8_t> d{FieldType::kGroup};
  // The offset goes out low byte first, so CODE at 16 gives 16, 0, 0, 0; a zero byte ends the
  // name.
  auto entry = [&](std::uint32_t offset, const char* name) {
    d.push_back(FieldType::kEntry);
    for (int i = 0; i < 4; ++i) d.push_back(static_cast<std::uint8_t>(offset >> (8 * i)));
    for (const char* c = name; *c != 0; ++c) d.push_back(static_cast<std::uint8_t>(*c));
    d.push_back(0);
  };
  entry(0, "NAME");
  d.push_back(FieldType::kFixedText);
  for (std::uint32_t v : {16u, 0u, 0u, 0u}) d.push_back(static_cast<std::uint8_t>(v));
  d.push_back(0);
  entry(16, "CODE");
  d.push_back(FieldType::kSigned32);
  d.push_back(0);
  return d;
}

// The declarations hold raw pointers into this object's own members, and key_ points back at
// table_, so a copy would still refer to the first object.
class BenchTable {
 public:
  BenchTable() : text_(descriptors()), record_(20, ' ') {
    std::string pattern = (std::filesystem::temp_directory_path() / "tables-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) folder_ = pattern;
    name_ = (folder_ / "BENCH").string();
    key_ = KeyDeclaration{{"", 0}, {"B:NAME", 6}, nullptr, 0, 1, components_, &table_};
    keys_[0] = &key_;
    table_ = TableDeclaration{storeEntry,
                              {name_.c_str(), static_cast<std::int32_t>(name_.size())},
                              {"", 0},
                              {"", 0},
                              TableAttribute::kMayCreate,
                              1,
                              0,
                              20,
                              text_.data(),
                              keys_,
                              nullptr,
                              record_.data(),
                              nullptr,
                              0};
    Create(table_);
    Open(table_, 0x42);
  }
  ~BenchTable() {
    Close(table_);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  void fill(int n) {
    // The added blanks guarantee 16 characters to copy: 42 gives name42 and ten blanks.
    const std::string name = "name" + std::to_string(n) + std::string(16, ' ');
    std::memcpy(record_.data(), name.data(), 16);
    std::memcpy(record_.data() + 16, &n, 4);
  }
  TableDeclaration table_{};
  KeyDeclaration key_{};

 private:
  std::filesystem::path folder_;
  std::string name_;
  std::vector<std::uint8_t> text_;
  std::vector<char> record_;
  const std::int32_t components_[1] = {1};
  KeyDeclaration* keys_[1] = {nullptr};
};

void BM_AddCommittingEach(benchmark::State& state) {
  BenchTable t;
  int n = 0;
  for (auto _ : state) {
    t.fill(n++);
    Add(t.table_);
  }
  state.SetItemsProcessed(n);
}
BENCHMARK(BM_AddCommittingEach);

void BM_AddStreaming(benchmark::State& state) {
  BenchTable t;
  Stream(t.table_);
  int n = 0;
  for (auto _ : state) {
    t.fill(n++);
    Add(t.table_);
  }
  // Runs after the timed loop, so its cost stays out of the result.
  Flush(t.table_);
  state.SetItemsProcessed(n);
}
BENCHMARK(BM_AddStreaming);

void BM_GetByKeyAndScan(benchmark::State& state) {
  BenchTable t;
  const int count = static_cast<int>(state.range(0));
  Stream(t.table_);
  for (int i = 0; i < count; ++i) {
    t.fill(i);
    Add(t.table_);
  }
  Flush(t.table_);
  int i = 0;
  for (auto _ : state) {
    t.fill(i++ % count);
    GetByKey(t.table_, t.key_);
    // i has already moved on: with 1000 records, the 1000 Next calls follow the lookup of name999.
    // The item count covers lookups alone.
    if (i % count == 0) {
      SetKey(t.key_);
      for (int j = 0; j < count; ++j) Next(t.table_);
    }
  }
  state.SetItemsProcessed(i);
}
BENCHMARK(BM_GetByKeyAndScan)->Arg(1000)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
