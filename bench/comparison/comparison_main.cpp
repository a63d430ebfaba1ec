// Vellico's table store beside SQLite on bookmark-shaped work, in one run
// on one machine: prints a table and one RESULT line per workload, with
// ratios that are always "higher is better for Vellico".
//
//   vellico_comparison <work folder> [--vstore <tool>] [--bookmarks N]
//       [--folders N] [--lookups N] [--durable N] [--sharing-seconds S]
//   vellico_comparison --measure
//   <bulk_insert|durable_insert|scan|scan_pass|lookup|snapshot_reads|snapshot_load>
//       <store|sqlite>
//       <work folder> [sizes]       (one workload alone, for callgrind)
//   vellico_comparison --memory-only <work folder> [sizes]
//       (the bulk_memory workload alone, with its RESULT line)
//   vellico_comparison --memory-child <store|sqlite-delete> <folder> [sizes]
//       (started by the bulk_memory workload)
//   vellico_comparison --snapshot-child <folder> [sizes]
//       (started by the snapshot_load workload)
//   vellico_comparison --durable-only <work folder> [sizes]
//       (the durable_insert workload alone, with its RESULT line)
//   vellico_comparison --sharing-only <work folder> [--vstore <tool>] [sizes]
//       (the sharing workload alone, with its RESULT line)
//   vellico_comparison --sharing-child ...   (started by the sharing workload)
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/comparison/bookmark_data.h"
#include "bench/comparison/disk_flush.h"
#include "bench/comparison/repository_snapshot.h"
#include "bench/comparison/sharing.h"
#include "bench/comparison/sqlite_engine.h"
#include "bench/comparison/store_engine.h"
#include "store/file/page_cache.h"

namespace {

using namespace vellico::bench;
using Clock = std::chrono::steady_clock;

// The defaults of a full run; parseSizes replaces them one by one and refuses values that are not
// positive. With 100000 bookmarks over 1000 folders each folder holds 100.
struct Sizes {
  int bookmarks = 100000;
  int folders = 1000;
  int lookups = 100000;
  // Commits per engine, not in all: durableInsert makes this many on each of its three engines.
  int durable = 1000;
  // Given to each side's run, and the two sides run one after the other.
  double sharingSeconds = 5;
};

// Knows `store` and `sqlite-delete` by name; every other kind, `sqlite-wal` among them, gives
// SQLite with the WAL journal. It is also the factory handed to runSharing and runSharingChild, so
// it must understand the kinds they are given.
std::unique_ptr<WorkloadEngine> makeEngine(const std::string& kind, const std::string& folder) {
  if (kind == "store") return std::make_unique<StoreEngine>(folder);
  return std::make_unique<SqliteEngine>(folder, kind == "sqlite-delete" ? "DELETE" : "WAL");
}

// Wall time on the steady clock, so a change of the system time during a run does not distort it.
double secondsOf(const std::function<void()>& work) {
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Best of `repeats` runs: the least disturbed by the rest of the machine.
double bestSecondsOf(int repeats, const std::function<void()>& work) {
  // Larger than any real run, so the first run always replaces it.
  double best = 1e300;
  // The work runs in full each time, so a result that it stores in a captured variable is that of
  // the last run, not of the fastest.
  for (int i = 0; i < repeats; ++i) best = std::min(best, secondsOf(work));
  return best;
}

// The ratio comes from the caller, since its direction depends on the unit: store over SQLite for
// rates, SQLite over store for times and sizes. Loads of 20 ms on the store and 30 ms on SQLite
// give 1.5.
void printRow(const char* name, double store, double sqlite, const char* unit, double ratio) {
  std::printf("  %-20s %16.6g %16.6g  %-12s %8.3f\n", name, store, sqlite, unit, ratio);
}

// `extra` follows the ratio without a separator, so it has to start with a blank of its own.
void printResult(const char* name, double store, double sqlite, const char* unit, double ratio,
                 const std::string& extra = "") {
  std::printf("RESULT %s store=%.6g sqlite=%.6g unit=%s ratio=%.4f%s\n", name, store, sqlite, unit,
              ratio, extra.c_str());
  // A piped stdout is buffered in blocks; flushed here, the line reaches its reader at once and is
  // kept if a later workload ends the process.
  std::fflush(stdout);
}

// Gives the exit status, so that callers can report and leave in one `return fail(...)`.
int fail(const std::string& what) {
  std::fprintf(stderr, "vellico_comparison: %s\n", what.c_str());
  return 1;
}

// The rows follow from the two counts alone. A child process given the same counts therefore makes
// the same rows, and none have to be passed to it.
std::vector<Bookmark> bookmarkRows(const Sizes& sizes) {
  std::vector<Bookmark> rows;
  rows.reserve(static_cast<std::size_t>(sizes.bookmarks));
  for (int i = 0; i < sizes.bookmarks; ++i) rows.push_back(bookmarkAt(i, sizes.folders));
  return rows;
}

// The part of a workload that callgrind counts (its instructions are
// collected only inside this function).
// Prints its wall time too, for a look at one workload alone.
__attribute__((noinline)) void measuredRegion(const std::function<void()>& work) {
  // Inlined, this function would leave callgrind no symbol of its own to start and stop counting
  // at; hence the noinline.
  const double seconds = secondsOf(work);
  std::printf("measured %.6f s\n", seconds);
}

// One workload on one engine, with the preparation kept outside measuredRegion. The two insert
// workloads run on files just created; the reading ones first fill the files, close them and open
// them again.
int measureOne(const std::string& workload, const std::string& kind, const std::string& work,
               const Sizes& sizes) {
  const std::vector<Bookmark> rows = bookmarkRows(sizes);
  const std::string folder = work + "/measure-" + kind;
  // Goes before any engine is made: repositorySnapshot takes the rows itself and works on the
  // folder through the repository.
  if (workload == "snapshot_load" && kind == "store") {
    const SnapshotTiming timing =
        repositorySnapshot(folder, rows, sizes.folders, 5,
                           [](const std::function<void()>& load) { measuredRegion(load); });
    std::printf("read %ld\n", timing.bookmarks);
    return timing.ok ? 0 : fail(timing.error);
  }
  // The command line says `sqlite`, which makeEngine would open with the WAL journal. Mapping it
  // to `sqlite-delete` measures the journal mode that runAll uses for its bulk files.
  std::unique_ptr<WorkloadEngine> engine =
      makeEngine(kind == "store" ? "store" : "sqlite-delete", folder);
  if (!engine->create()) return fail(engine->lastError());
  if (workload == "bulk_insert") {
    bool ok = false;
    measuredRegion([&] { ok = engine->bulkInsert(rows, sizes.folders); });
    return ok ? 0 : fail(engine->lastError());
  }
  if (workload == "durable_insert") {
    int added = 0;
    measuredRegion([&] { added = engine->durableInserts(0, sizes.durable, sizes.folders); });
    // Fewer commits than asked for is a failure, even though the time has been printed by then.
    return added == sizes.durable ? 0 : fail(engine->lastError());
  }
  // From here on the rows are only preparation, so they go in without being measured.
  if (!engine->bulkInsert(rows, sizes.folders)) return fail(engine->lastError());
  // Closes the files so that the reads start from newly opened ones, and so that sqliteSnapshot,
  // which is given a path and not this engine, finds them finished.
  engine->close();
  // Only SQLite comes this far with snapshot_load, as the store's side has returned above.
  if (workload == "snapshot_load") {
    const SnapshotTiming timing =
        sqliteSnapshot(folder + "/bookmarks.db", 5,
                       [](const std::function<void()>& load) { measuredRegion(load); });
    std::printf("read %ld\n", timing.bookmarks);
    return timing.ok ? 0 : fail(timing.error);
  }
  if (!engine->open()) return fail(engine->lastError());
  long got = 0;
  // The workload's name is checked last, so an unknown one is reported only after the files have
  // been filled.
  if (workload == "scan")
    measuredRegion([&] { got = engine->scan(); });
  else if (workload == "scan_pass")
    measuredRegion([&] { got = engine->scanInPass(); });
  else if (workload == "lookup")
    measuredRegion([&] { got = engine->lookups(sizes.lookups, sizes.folders, 7); });
  else if (workload == "snapshot_reads")
    measuredRegion([&] {
      // The five loads are measured as one stretch, not as the best of five, and fill the same
      // snapshot; the count is what it holds after the last.
      Snapshot snapshot;
      for (int i = 0; i < 5; ++i) engine->snapshotLoad(snapshot);
      got = static_cast<long>(snapshot.bookmarks.size());
    });
  else
    return fail("unknown workload " + workload);
  std::printf("read %ld\n", got);
  return 0;
}

// The snapshot_load workload's store side, in this process: the rows
// imported through the repository, then the best of 5 loads. Prints
// "snapshot <seconds> <folders> <bookmarks>".
int snapshotChild(const std::string& folder, const Sizes& sizes) {
  const SnapshotTiming timing = repositorySnapshot(folder, bookmarkRows(sizes), sizes.folders, 5);
  if (!timing.ok) return fail(timing.error);
  // childSnapshot reads this line back with sscanf, so the word and the order of the three values
  // must match there. Nine decimals carry the time to the nanosecond.
  std::printf("snapshot %.9f %ld %ld\n", timing.seconds, timing.folders, timing.bookmarks);
  return 0;
}

// Runs snapshotChild in a fresh process.
SnapshotTiming childSnapshot(const std::string& program, const std::string& folder,
                             const Sizes& sizes) {
  SnapshotTiming timing;
  // The child makes its rows from these two counts. The other sizes play no part in a load and
  // keep their defaults there.
  const std::string command = "'" + program + "' --snapshot-child '" + folder + "' --bookmarks " +
                              std::to_string(sizes.bookmarks) + " --folders " +
                              std::to_string(sizes.folders);
  std::FILE* child = ::popen(command.c_str(), "r");
  if (child == nullptr) {
    timing.error = "cannot start " + command;
    return timing;
  }
  char line[256];
  // Reads to the end of the child's output and passes over other lines; only one with all three
  // numbers sets `ok`.
  while (std::fgets(line, sizeof line, child) != nullptr) {
    if (std::sscanf(line, "snapshot %lf %ld %ld", &timing.seconds, &timing.folders,
                    &timing.bookmarks) == 3)
      timing.ok = true;
  }
  // Waits for the child to end. A failing exit status overrules a line that was read well, so `ok`
  // means both a figure and a clean exit.
  if (::pclose(child) != 0) timing.ok = false;
  if (!timing.ok) timing.error = "the repository's snapshot could not be measured";
  return timing;
}

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM"); -1 when absent.
long long statusBytes(const char* field) {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return -1;
  char line[256];
  // Stays negative when no line matches, which the return below turns into the -1 for an absent
  // field.
  long long kib = -1;
  const std::size_t length = std::strlen(field);
  while (std::fgets(line, sizeof line, status) != nullptr) {
    // The colon makes the whole name match: `VmR` would fit the start of `VmRSS:`, but the
    // character after it is `S`. As the first `length` characters are equal, the line is at least
    // that long and the index stays inside it.
    if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
      // atoll skips the blanks before the number and stops at the unit after it.
      kib = std::atoll(line + length + 1);
      break;
    }
  }
  std::fclose(status);
  // The kernel's kB here are units of 1024 bytes: 2048 kB become 2097152.
  return kib < 0 ? -1 : kib * 1024;
}

// The process's part of the bulk_memory workload: makes the rows, runs the
// bulk transaction on `kind` and prints the peak resident set of the whole
// process, the rows included (as /proc gives it, in bytes).
int memoryChild(const std::string& kind, const std::string& folder, const Sizes& sizes) {
  const std::vector<Bookmark> rows = bookmarkRows(sizes);
  std::unique_ptr<WorkloadEngine> engine = makeEngine(kind, folder);
  if (!engine->create()) return fail(engine->lastError());
  if (!engine->bulkInsert(rows, sizes.folders)) return fail(engine->lastError());
  // Read before the close, so that memory used in closing does not count. VmHWM is a high-water
  // mark: it keeps the peak of the insert even if the memory has been given back since.
  const long long peak = statusBytes("VmHWM");
  engine->close();
  if (peak <= 0) return fail("no VmHWM in /proc/self/status");
  std::printf("peak %lld\n", peak);
  return 0;
}

// Runs memoryChild in a fresh process; the peak in bytes, or -1.
long long bulkPeakBytes(const std::string& program, const std::string& kind,
                        const std::string& folder, const Sizes& sizes) {
  const std::string command = "'" + program + "' --memory-child " + kind + " '" + folder +
                              "' --bookmarks " + std::to_string(sizes.bookmarks) + " --folders " +
                              std::to_string(sizes.folders);
  std::FILE* child = ::popen(command.c_str(), "r");
  if (child == nullptr) return -1;
  long long peak = -1;
  char line[128];
  while (std::fgets(line, sizeof line, child) != nullptr) {
    // Skips the five characters of `peak ` and reads the bytes after them, as memoryChild prints
    // them.
    if (std::strncmp(line, "peak ", 5) == 0) peak = std::atoll(line + 5);
  }
  // A child that failed gives no figure, even if it had printed one.
  if (::pclose(child) != 0) return -1;
  return peak;
}

// Peak memory of the bulk transaction on both sides, each in a fresh
// process of its own that makes the same rows first.
int bulkMemory(const std::string& program, const std::string& work, const Sizes& sizes) {
  // The children run one after the other, so neither competes with the other for memory or disk.
  const long long store = bulkPeakBytes(program, "store", work + "/memory-store", sizes);
  const long long sqlite = bulkPeakBytes(program, "sqlite-delete", work + "/memory-sqlite", sizes);
  // Removed before the figures are checked, so that a failed measurement leaves no files either.
  // Each child keeps its state folder inside its own folder, and that goes with it.
  std::filesystem::remove_all(work + "/memory-store");
  std::filesystem::remove_all(work + "/memory-sqlite");
  if (store <= 0 || sqlite <= 0) return fail("the bulk transaction's memory could not be measured");
  // MB here means 1024 * 1024 bytes, so a peak of 52428800 bytes is shown as 50.
  const double s = static_cast<double>(store) / (1024 * 1024);
  const double q = static_cast<double>(sqlite) / (1024 * 1024);
  // Less memory is better, so SQLite's figure is divided by the store's.
  printRow("bulk_memory", s, q, "MB", q / s);
  printResult("bulk_memory", s, q, "MB", q / s);
  return 0;
}

// Durable single inserts. The disk's flush latency on a shared machine
// changes from one second to the next (between about 0.1 and 4 ms), so the
// three engines take turns in short blocks, each round starting with
// another of them, and in-place flushes are sampled between the rounds: all
// of them see the same disk over the same stretch of time.
int durableInsert(const std::string& work, const Sizes& sizes) {
  // Commits an engine makes in one turn. 1000 commits give 20 rounds; 120 would give turns of 50,
  // 50 and 20.
  constexpr int kBlock = 50;
  constexpr int kFlushesPerRound = 10;
  int status = 0;
  // These three medians are only printed, to show what kinds of writes cost on this disk. The
  // limit below is worked out from the flushes sampled between the rounds.
  const double appendFlush = medianFlushSeconds(work, 200, FlushProbe::kAppend);
  const double zeroedFlush = medianFlushSeconds(work, 200, FlushProbe::kIntoZeroed);
  const double allocatedFlush = medianFlushSeconds(work, 200, FlushProbe::kIntoAllocated);
  StoreEngine durableStore(work + "/durable-store");
  SqliteEngine durableDelete(work + "/durable-sqlite-delete", "DELETE");
  SqliteEngine durableWal(work + "/durable-sqlite-wal", "WAL");
  if (!durableStore.create() || !durableDelete.create() || !durableWal.create())
    return fail("cannot create the durable-insert files");
  // The position in this array is also the index into `added` and `seconds`: 0 is the store, 1
  // SQLite with the DELETE journal, 2 SQLite with WAL.
  WorkloadEngine* const engines[] = {&durableStore, &durableDelete, &durableWal};
  int added[3] = {0, 0, 0};
  double seconds[3] = {0, 0, 0};
  std::vector<double> inPlace;
  int rounds = 0;
  // `first` is also the number of the block's first row, so all three engines insert the same rows
  // in the same order.
  for (int first = 0; first < sizes.durable; first += kBlock, ++rounds) {
    const int count = std::min(kBlock, sizes.durable - first);
    for (int turn = 0; turn < 3; ++turn) {
      // Round 0 runs the engines as 0, 1, 2, round 1 as 1, 2, 0 and round 2 as 2, 0, 1; round 3
      // starts over.
      const int e = (rounds + turn) % 3;
      seconds[e] +=
          secondsOf([&] { added[e] += engines[e]->durableInserts(first, count, sizes.folders); });
    }
    // Sampled after the three turns, outside secondsOf, so the probes add nothing to any engine's
    // time.
    for (const double flush : flushSeconds(work, kFlushesPerRound)) inPlace.push_back(flush);
  }
  // A shortfall does not end the workload: the figures are still printed, worked out from the
  // commits that went in, and the status tells of it.
  if (added[0] != sizes.durable || added[1] != sizes.durable || added[2] != sizes.durable) {
    std::printf("  durable_insert: only %d / %d / %d of %d went in (%s)\n", added[0], added[1],
                added[2], sizes.durable, durableStore.lastError().c_str());
    status = 1;
  }
  // The median counts only when every probe gave its sample, 200 of them for 20 rounds. With
  // fewer, -1 marks the flush time as unknown.
  const double flush = inPlace.size() == static_cast<std::size_t>(rounds * kFlushesPerRound)
                           ? medianOf(inPlace)
                           : -1;
  const double s = added[0] / seconds[0];
  const double d = added[1] / seconds[1];
  const double w = added[2] / seconds[2];
  // The rate of an engine that does nothing but wait for four flushes per commit: at 0.5 ms a
  // flush, 1 / (4 * 0.0005) = 500 commits/s. Without a flush time it is 0, and the divisions by it
  // below are skipped.
  const double limit = flush > 0 ? 1.0 / (4 * flush) : 0;
  std::printf("  %-20s %d rounds of %d commits per engine, each round led by the next engine\n",
              "  (turns)", rounds, kBlock);
  printRow("durable_insert", s, d, "commits/s", s / d);
  printRow("  (sqlite WAL)", s, w, "commits/s", s / w);
  std::printf("  %-20s %16.6g ms per fdatasync, four-flush limit %.6g commits/s, store at %.1f%%\n",
              "  (disk)", flush * 1e3, limit, limit > 0 ? 100 * s / limit : 0.0);
  std::printf("  %-20s %16.6g ms per fdatasync after a write that grows the file\n", "  (disk)",
              appendFlush * 1e3);
  std::printf("  %-20s %16.6g ms per fdatasync after a write into space written with zeros\n",
              "  (disk)", zeroedFlush * 1e3);
  std::printf("  %-20s %16.6g ms per fdatasync after a write into fallocate'd space\n", "  (disk)",
              allocatedFlush * 1e3);
  char extra[160];
  std::snprintf(extra, sizeof extra, " sqlite_wal=%.6g limit_fraction=%.4f", w,
                limit > 0 ? s / limit : 0.0);
  printResult("durable_insert", s, d, "commits/s", s / d, extra);
  return status;
}

// Sharing: the store's files, and SQLite in WAL mode, the mode it offers
// for concurrent writers and readers. 1 when something was lost or a file
// does not check.
int sharing(const std::string& program, const std::string& work, const std::string& vstore,
            const Sizes& sizes) {
  const std::string storeFolder = work + "/sharing-store";
  // The sides run in turn, each for the whole time, so they do not compete. `program` lets
  // runSharing start this program again, and makeEngine builds the engine for the kind named here.
  const SharingResult s =
      runSharing(program, "store", storeFolder, sizes.sharingSeconds, makeEngine);
  const SharingResult q =
      runSharing(program, "sqlite-wal", work + "/sharing-sqlite", sizes.sharingSeconds, makeEngine);
  if (!s.ran) return fail("sharing on the store: " + s.error);
  if (!q.ran) return fail("sharing on SQLite: " + q.error);
  // Stays `not-run` when no tool was named or it cannot be executed. The result line says so, but
  // the status does not count it as a failure.
  std::string check = "not-run";
  if (!vstore.empty() && ::access(vstore.c_str(), X_OK) == 0) {
    check = "passed";
    // Both files are checked whatever the first gives, and one failure is enough: nothing sets the
    // word back to `passed`.
    for (const char* file : {"FOLDER.VDB", "VELLIC.VDB"}) {
      const std::string command =
          "'" + vstore + "' check '" + storeFolder + "/" + file + "' > /dev/null";
      if (std::system(command.c_str()) != 0) check = "failed";
    }
  }
  // Writes and reads count alike, as operations per second of the run.
  const double so = (s.writes + s.reads) / s.seconds;
  const double qo = (q.writes + q.reads) / q.seconds;
  printRow("sharing", so, qo, "ops/s", so / qo);
  std::printf(
      "  %-20s store %ld writes, %ld reads, %ld failed, %ld lost, vstore check %s; "
      "sqlite (WAL) %ld writes, %ld reads, %ld failed, %ld lost\n",
      "  (detail)", s.writes, s.reads, s.failures, s.lost, check.c_str(), q.writes, q.reads,
      q.failures, q.lost);
  printResult("sharing", so, qo, "ops/s", so / qo,
              " lost=" + std::to_string(s.lost) + " check=" + check);
  // Only the store's losses and its check decide the status; SQLite's counts are there to compare
  // with.
  return s.lost != 0 || check == "failed" ? 1 : 0;
}

// Runs the workloads in turn. Bulk files that cannot be made, filled or reopened end the run at
// once, since the reads and the size depend on them; any other failure sets the status to 1 and
// lets the rest still report.
int runAll(const std::string& program, const std::string& work, const std::string& vstore,
           const Sizes& sizes) {
  std::printf("Vellico store against SQLite %s, %d bookmarks over %d folders, files in %s\n\n",
              "(journal DELETE, synchronous=FULL unless said)", sizes.bookmarks, sizes.folders,
              work.c_str());
  // Printed because cache sizes bear on the read figures. SQLite takes a negative cache_size as
  // KiB, so the shift by 10 gives MiB, as the shift by 20 does for the store's bytes.
  std::printf(
      "Page caches: the store keeps up to %zu MiB of unchanged pages' records (at most %zu "
      "pages) per open file; SQLite cache_size=-%lld (%lld MiB) per connection\n\n",
      vellico::store::PageCache::kCleanBytesBudget >> 20, vellico::store::PageCache::kMostClean,
      static_cast<long long>(SqliteEngine::kCacheKib),
      static_cast<long long>(SqliteEngine::kCacheKib >> 10));
  std::printf("  %-20s %16s %16s  %-12s %8s\n", "workload", "store", "sqlite", "unit", "ratio");
  int status = 0;

  // Made once and before any clock starts, so neither side's insert time includes building the
  // rows.
  const std::vector<Bookmark> rows = bookmarkRows(sizes);
  // Bulk insert, then the same files serve the reads and the size.
  StoreEngine store(work + "/bulk-store");
  SqliteEngine sqlite(work + "/bulk-sqlite", "DELETE");
  if (!store.create()) return fail(store.lastError());
  if (!sqlite.create()) return fail(sqlite.lastError());
  bool storeOk = false;
  bool sqliteOk = false;
  // Timed once, not as the best of several: a second run would meet files that already hold the
  // rows.
  const double storeBulk = secondsOf([&] { storeOk = store.bulkInsert(rows, sizes.folders); });
  const double sqliteBulk = secondsOf([&] { sqliteOk = sqlite.bulkInsert(rows, sizes.folders); });
  if (!storeOk) return fail("bulk insert on the store: " + store.lastError());
  if (!sqliteOk) return fail("bulk insert on SQLite: " + sqlite.lastError());
  // Closed here so that the bulk files are not in use during the memory and durable workloads.
  store.close();
  sqlite.close();
  {
    const double s = sizes.bookmarks / storeBulk;
    const double q = sizes.bookmarks / sqliteBulk;
    printRow("bulk_insert", s, q, "records/s", s / q);
    printResult("bulk_insert", s, q, "records/s", s / q);
  }

  // Needs processes of its own, as the peak of this one already covers the rows and both inserts
  // above.
  if (bulkMemory(program, work, sizes) != 0) status = 1;
  if (durableInsert(work, sizes) != 0) status = 1;

  // Reads on the bulk files, reopened so that both start from a closed file.
  if (!store.open()) return fail(store.lastError());
  if (!sqlite.open()) return fail(sqlite.lastError());
  {
    std::string plan;
    // Asks SQLite how it would run the statements that the reads use, and prints the plan. Without
    // the folder index SQLite would be timed on a slower way to the rows and the ratios would
    // flatter the store, so a missing index fails the run.
    const bool scanPlan = sqlite.planUsesIndex(SqliteEngine::kScanSql, "vel_keyfolder", plan);
    std::printf("  plan scan:   %s%s\n", plan.c_str(), scanPlan ? "" : "  (NOT the folder index)");
    const bool lookupPlan = sqlite.planUsesIndex(SqliteEngine::kLookupSql, "fol_keyfolder", plan);
    std::printf("  plan lookup: %s%s\n", plan.c_str(),
                lookupPlan ? "" : "  (NOT the folder index)");
    const bool probePlan = sqlite.planUsesIndex(SqliteEngine::kProbeSql, "vel_keyfolder", plan);
    std::printf("  plan probe:  %s%s\n", plan.c_str(), probePlan ? "" : "  (NOT the folder index)");
    if (!scanPlan || !lookupPlan || !probePlan) status = 1;
  }
  {
    // The files stay open over the three runs, so a later run can find pages in the caches that an
    // earlier one filled.
    long storeRead = 0, sqliteRead = 0;
    const double st = bestSecondsOf(3, [&] { storeRead = store.scan(); });
    const double qt = bestSecondsOf(3, [&] { sqliteRead = sqlite.scan(); });
    // A wrong count does not hold back the result line; it prints what was read and sets the
    // status.
    if (storeRead != sizes.bookmarks || sqliteRead != sizes.bookmarks) {
      std::printf("  scan: read %ld / %ld of %d (%s)\n", storeRead, sqliteRead, sizes.bookmarks,
                  store.lastError().c_str());
      status = 1;
    }
    // Records over seconds: 100000 records in 0.05 s are 2000000 records/s.
    const double s = storeRead / st;
    const double q = sqliteRead / qt;
    printRow("scan", s, q, "records/s", s / q);
    printResult("scan", s, q, "records/s", s / q);
  }
  {
    long storeRead = 0, sqliteRead = 0;
    // The same check and the same arithmetic as for scan, so the two rows can be compared
    // directly.
    const double st = bestSecondsOf(3, [&] { storeRead = store.scanInPass(); });
    const double qt = bestSecondsOf(3, [&] { sqliteRead = sqlite.scanInPass(); });
    if (storeRead != sizes.bookmarks || sqliteRead != sizes.bookmarks) {
      std::printf("  scan_pass: read %ld / %ld of %d (%s)\n", storeRead, sqliteRead,
                  sizes.bookmarks, store.lastError().c_str());
      status = 1;
    }
    const double s = storeRead / st;
    const double q = sqliteRead / qt;
    printRow("scan_pass", s, q, "records/s", s / q);
    printResult("scan_pass", s, q, "records/s", s / q);
  }
  {
    long storeFound = 0, sqliteFound = 0;
    // Both sides get the same number of lookups, folders and last argument.
    const double st =
        bestSecondsOf(3, [&] { storeFound = store.lookups(sizes.lookups, sizes.folders, 7); });
    const double qt =
        bestSecondsOf(3, [&] { sqliteFound = sqlite.lookups(sizes.lookups, sizes.folders, 7); });
    // Every lookup is expected to find its target, so the count found must equal the count asked
    // for.
    if (storeFound != sizes.lookups || sqliteFound != sizes.lookups) {
      std::printf("  lookup: found %ld / %ld of %d (%s)\n", storeFound, sqliteFound, sizes.lookups,
                  store.lastError().c_str());
      status = 1;
    }
    const double s = sizes.lookups / st;
    const double q = sizes.lookups / qt;
    printRow("lookup", s, q, "lookups/s", s / q);
    printResult("lookup", s, q, "lookups/s", s / q);
  }
  {
    // Each side keeps its last snapshot, so that the contents can be compared after the timing.
    // The flags hide the outer ones of the same names and tell only of the last run.
    Snapshot storeSnapshot, sqliteSnapshot;
    bool storeOk = false, sqliteOk = false;
    const double st = bestSecondsOf(5, [&] { storeOk = store.snapshotLoad(storeSnapshot); });
    const double qt = bestSecondsOf(5, [&] { sqliteOk = sqlite.snapshotLoad(sqliteSnapshot); });
    const SnapshotCounts storeCounts = countsOf(storeSnapshot);
    const SnapshotCounts sqliteCounts = countsOf(sqliteSnapshot);
    // Three things must hold: both loads succeeded, the two sides read the same, and the folders
    // and bookmarks are as many as the sizes say. Equal but incomplete snapshots would pass the
    // second test alone.
    if (!storeOk || !sqliteOk || !(storeCounts == sqliteCounts) ||
        storeCounts.folders != sizes.folders || storeCounts.bookmarks != sizes.bookmarks) {
      std::printf(
          "  snapshot_reads: store read %ld folders, %ld bookmarks, %lld text bytes; sqlite %ld, "
          "%ld, %lld (%s%s)\n",
          storeCounts.folders, storeCounts.bookmarks, storeCounts.textBytes, sqliteCounts.folders,
          sqliteCounts.bookmarks, sqliteCounts.textBytes, store.lastError().c_str(),
          sqlite.lastError().c_str());
      status = 1;
    }
    // These are times, so SQLite's is divided by the store's to keep higher better.
    printRow("snapshot_reads", st * 1e3, qt * 1e3, "ms", qt / st);
    printResult("snapshot_reads", st * 1e3, qt * 1e3, "ms", qt / st);
  }
  {
    // The program's own load runs in a process of its own: the repository
    // makes its data folder current and holds the store's one set of
    // tables.
    const SnapshotTiming s = childSnapshot(program, work + "/snapshot-store", sizes);
    // Reads the bulk file, which holds the same rows as the child imports, so SQLite needs no
    // import of its own.
    const SnapshotTiming q = sqliteSnapshot(work + "/bulk-sqlite/bookmarks.db", 5);
    if (!s.ok || !q.ok || s.folders != q.folders || s.bookmarks != q.bookmarks ||
        s.bookmarks != sizes.bookmarks) {
      std::printf("  snapshot_load: store %ld folders, %ld bookmarks (%s); sqlite %ld, %ld (%s)\n",
                  s.folders, s.bookmarks, s.error.c_str(), q.folders, q.bookmarks, q.error.c_str());
      status = 1;
    }
    // The child's data folder has served its purpose once its figures are in.
    std::filesystem::remove_all(work + "/snapshot-store");
    printRow("snapshot_load", s.seconds * 1e3, q.seconds * 1e3, "ms", q.seconds / s.seconds);
    printResult("snapshot_load", s.seconds * 1e3, q.seconds * 1e3, "ms", q.seconds / s.seconds);
  }
  // Closed before the sizes are taken, so that whatever closing writes or removes is already done
  // on disk.
  store.close();
  sqlite.close();
  {
    const double s = static_cast<double>(store.bytesOnDisk());
    const double q = static_cast<double>(sqlite.bytesOnDisk());
    printRow("size", s, q, "bytes", q / s);
    printResult("size", s, q, "bytes", q / s);
  }

  // Comes last and works on folders of its own, leaving the bulk files alone.
  if (sharing(program, work, vstore, sizes) != 0) status = 1;
  return status;
}

// Reads pairs of option and value starting at `from`, which each mode sets to the first argument
// after its own. Returns 0 when all is well; main exits with 2 otherwise, while a failed workload
// gives 1.
int parseSizes(int argc, char** argv, int from, Sizes& sizes, std::string& vstore) {
  for (int i = from; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    const char* value = argv[i + 1];
    if (option == "--vstore")
      // Absolute: the store's side changes the current directory.
      vstore = *value != 0 ? std::filesystem::absolute(value).string() : "";
    else if (option == "--bookmarks")
      sizes.bookmarks = std::atoi(value);
    else if (option == "--folders")
      sizes.folders = std::atoi(value);
    else if (option == "--lookups")
      sizes.lookups = std::atoi(value);
    else if (option == "--durable")
      sizes.durable = std::atoi(value);
    else if (option == "--sharing-seconds")
      sizes.sharingSeconds = std::atof(value);
    else
      return fail("unknown option " + option);
  }
  // Also catches values that are not numbers, as atoi and atof turn them into 0: `--folders abc`
  // ends here. A folder count of 0 must not get through, because bookmarkAt takes a remainder by
  // it.
  if (sizes.folders <= 0 || sizes.bookmarks <= 0 || sizes.lookups <= 0 || sizes.durable <= 0 ||
      sizes.sharingSeconds <= 0)
    return fail("sizes must be positive");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Resolved to the real path here, because in the shell that popen starts /proc/self/exe would
  // name the shell. An absolute path also stays right when the current directory changes.
  const std::string program = std::filesystem::canonical("/proc/self/exe").string();
  Sizes sizes;
  std::string vstore;
  // Asks for exactly nine arguments and comes before the other modes; it neither reads size
  // options nor sets a state folder.
  if (argc == 9 && std::string(argv[1]) == "--sharing-child")
    return runSharingChild(argv[2], argv[3], argv[4], std::atoi(argv[5]), std::atoll(argv[6]),
                           std::atoll(argv[7]), argv[8], makeEngine);
  // The transaction control file of multi-file commits goes with the data.
  auto useStateFolder = [](const std::string& work) {
    // Has to run before an engine or repository is opened. The children started by popen inherit
    // the variable, and the last argument of setenv lets them replace it with a folder of their
    // own.
    const std::string state = work + "/state";
    std::filesystem::create_directories(state);
    ::setenv("XDG_STATE_HOME", state.c_str(), 1);
  };
  if (argc >= 5 && std::string(argv[1]) == "--measure") {
    // Made absolute, here and in the modes below, because the store's side changes the current
    // directory and a relative path would then lead elsewhere.
    const std::string work = std::filesystem::absolute(argv[4]).string();
    if (parseSizes(argc, argv, 5, sizes, vstore) != 0) return 2;
    useStateFolder(work);
    return measureOne(argv[2], argv[3], work, sizes);
  }
  if (argc >= 3 && std::string(argv[1]) == "--memory-only") {
    const std::string work = std::filesystem::absolute(argv[2]).string();
    if (parseSizes(argc, argv, 3, sizes, vstore) != 0) return 2;
    std::filesystem::create_directories(work);
    useStateFolder(work);
    return bulkMemory(program, work, sizes);
  }
  if (argc >= 4 && std::string(argv[1]) == "--memory-child") {
    const std::string folder = std::filesystem::absolute(argv[3]).string();
    if (parseSizes(argc, argv, 4, sizes, vstore) != 0) return 2;
    // Creates `folder` too, as the parent of its state folder, and keeps the state where
    // bulkMemory's removal takes it along.
    useStateFolder(folder);
    return memoryChild(argv[2], folder, sizes);
  }
  if (argc >= 3 && std::string(argv[1]) == "--snapshot-child") {
    const std::string folder = std::filesystem::absolute(argv[2]).string();
    if (parseSizes(argc, argv, 3, sizes, vstore) != 0) return 2;
    // Beside the data folder and not in it, so the repository does not find a state subfolder
    // there when it first opens the folder.
    useStateFolder(folder + "-state");
    return snapshotChild(folder, sizes);
  }
  if (argc >= 3 && std::string(argv[1]) == "--sharing-only") {
    const std::string work = std::filesystem::absolute(argv[2]).string();
    if (parseSizes(argc, argv, 3, sizes, vstore) != 0) return 2;
    std::filesystem::create_directories(work);
    useStateFolder(work);
    return sharing(program, work, vstore, sizes);
  }
  if (argc >= 3 && std::string(argv[1]) == "--durable-only") {
    const std::string work = std::filesystem::absolute(argv[2]).string();
    if (parseSizes(argc, argv, 3, sizes, vstore) != 0) return 2;
    std::filesystem::create_directories(work);
    useStateFolder(work);
    return durableInsert(work, sizes);
  }
  // A first argument that matched no mode above is taken as the work folder of a full run.
  if (argc < 2) return fail("usage: vellico_comparison <work folder> [options]");
  const std::string work = std::filesystem::absolute(argv[1]).string();
  if (parseSizes(argc, argv, 2, sizes, vstore) != 0) return 2;
  // The flush probes and the engines put their files under this folder, so it is made before any
  // workload starts.
  std::filesystem::create_directories(work);
  useStateFolder(work);
  return runAll(program, work, vstore, sizes);
}
