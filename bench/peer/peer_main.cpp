// Vellico's command line beside a peer that keeps its bookmarks in SQLite,
// Debian's buku, on the same browser file: each imports it, then one
// search, a list of everything and one add, every command a process of its
// own, timed from its start to its exit (best of the repeats), with its
// peak resident size. Both print what they find to a file.
//
//   vellico_peer_bench <work folder> --vellico <program> [--buku <program>]
//       [--bookmarks N] [--folders N] [--word WORD] [--repeats N]
//   vellico_peer_bench --write-html <file> [--bookmarks N] [--folders N]
//
// Prints a table and the lines
//   RESULT cli_<command> store=<s> buku=<s> unit=s ratio=<buku/store>
//       store_peak_mb=<MB> buku_peak_mb=<MB>
// for import, search, list and add. buku fetches the page of every address
// it adds; the addresses added are on a server on 127.0.0.1 that answers at
// once.
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "bench/peer/bookmark_html.h"
#include "bench/peer/page_server.h"
#include "bench/peer/timed_process.h"

namespace {

using namespace vellico::bench;

// The command line's settings and their defaults. vellico has no default: empty means it was not
// given, and main refuses to go on.
struct Options {
  std::string work;
  std::string vellico;
  std::string buku = "buku";
  std::string html;
  int bookmarks = 100000;
  int folders = 1000;
  std::string word = "garden";
  int repeats = 3;
};

// Prints the reason and returns 1, so that a caller can report and leave in one statement.
int fail(const std::string& what) {
  std::fprintf(stderr, "vellico_peer_bench: %s\n", what.c_str());
  return 1;
}

// The fastest of `repeats` runs of `argv(run)`, with the largest peak seen;
// not started or failed runs make the whole a failure (exitCode != 0 unless
// `allowed` accepts it).
ProcessRun bestOf(int repeats, const std::function<std::vector<std::string>(int)>& argv,
                  const std::vector<std::string>& environment, const std::string& output,
                  const std::function<bool(int)>& allowed) {
  ProcessRun best;
  double peak = 0;
  for (int run = 0; run < repeats; ++run) {
    // The run's number goes to argv, which lets a command that changes data use something new each
    // time.
    const ProcessRun one = runTimed(argv(run), environment, output, output + ".err");
    // The first bad run is returned as it is and the remaining repeats are dropped, so the caller
    // sees its exit code and the matching error file.
    if (!one.started || !allowed(one.exitCode)) return one;
    peak = std::max(peak, one.peakMb);
    if (!best.started || one.seconds < best.seconds) best = one;
  }
  // Time and memory may come from different runs: 0.30 s with 40 MB and 0.20 s with 38 MB give
  // 0.20 s with 40 MB.
  best.peakMb = peak;
  return best;
}

// Counts lines and not matches, so a line with three tabs counts once. A file that cannot be
// opened gives 0.
long countLines(const std::string& file, const std::regex& pattern) {
  std::ifstream in(file);
  std::string line;
  long count = 0;
  while (std::getline(in, line)) count += std::regex_search(line, pattern) ? 1 : 0;
  return count;
}

// The number of bookmarks in buku's database, or -1 when it cannot be read, a value that no
// expected count equals. Opening it read-only means that a missing database is an error and is not
// created by the check itself.
long bukuRecords(const std::string& database) {
  sqlite3* db = nullptr;
  long count = -1;
  if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM bookmarks", -1, &statement, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      count = static_cast<long>(sqlite3_column_int64(statement, 0));
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return count;
}

// Takes the name of the output file and adds the ".err" under which each command's error output is
// kept. The text is cut at 2000 bytes to keep the message short.
std::string errorText(const std::string& file) {
  std::ifstream in(file + ".err");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return text.substr(0, 2000);
}

// A ratio above 1 means that the store was faster: 0.02 s against 0.30 s gives 15.
void report(const char* command, const ProcessRun& store, const ProcessRun& buku) {
  const double ratio = buku.seconds / store.seconds;
  std::printf("  %-10s %12.4f %12.4f  s      %8.3f   peak %8.1f %8.1f MB\n", command, store.seconds,
              buku.seconds, ratio, store.peakMb, buku.peakMb);
  std::printf(
      "RESULT cli_%s store=%.6g buku=%.6g unit=s ratio=%.4f store_peak_mb=%.1f "
      "buku_peak_mb=%.1f\n",
      command, store.seconds, buku.seconds, ratio, store.peakMb, buku.peakMb);
  // Flushed so that each result is seen when its command is done, even through a pipe.
  std::fflush(stdout);
}

// Runs the four commands in a fixed order: the imports fill both sides, search and list read what
// they left, and the adds come last because they change the count. Any failure ends the whole run
// with 1.
int run(const Options& options) {
  namespace fs = std::filesystem;
  const std::string work = options.work;
  const std::string data = work + "/vellico-data";
  const std::string home = work + "/home";
  // Both sides must start empty: bookmarks left from an earlier run would upset the counts checked
  // below.
  fs::remove_all(data);
  fs::remove_all(home);
  fs::create_directories(data);
  fs::create_directories(home + "/.local/share");
  fs::create_directories(home + "/.config");
  fs::create_directories(home + "/.state");
  // Sends buku's home and XDG folders into the work folder, which is why its database is looked
  // for under home/.local/share below.
  const std::vector<std::string> environment = {
      "HOME=" + home, "XDG_DATA_HOME=" + home + "/.local/share",
      "XDG_CONFIG_HOME=" + home + "/.config", "XDG_STATE_HOME=" + home + "/.state",
      // buku's own deprecation notes are Python's, not the command's.
      "PYTHONWARNINGS=ignore"};
  const std::string html = work + "/bookmarks.html";
  if (!writeBookmarkHtml(html, options.bookmarks, options.folders))
    return fail("cannot write " + html);
  // Has to live until the adds are done. As a local object it also stops its child on each return
  // from here on.
  PageServer server;
  if (server.port() == 0) return fail("cannot start the page server on 127.0.0.1");
  const std::string site = "http://127.0.0.1:" + std::to_string(server.port()) + "/added/";
  const auto ok = [](int code) { return code == 0; };
  // A search that finds nothing ends with 1 on both sides.
  const auto found = [](int code) { return code == 0 || code == 1; };

  std::printf("Command line beside buku (SQLite), %d bookmarks over %d folders, best of %d\n\n",
              options.bookmarks, options.folders, options.repeats);
  std::printf("  %-10s %12s %12s  %-6s %8s\n", "command", "vellico", "buku", "unit", "ratio");

  const std::string out = work + "/out";
  // The imports run once whatever --repeats says, since a second would meet the bookmarks of the
  // first.
  const ProcessRun storeImport = runTimed({options.vellico, "import", "--data", data, html},
                                          environment, out + ".import", out + ".import.err");
  if (storeImport.exitCode != 0)
    return fail("vellico import failed: " + errorText(out + ".import"));
  // buku asks whether to make tags of the folders: its standard input is
  // empty, which takes its default (yes), so the folder is found in its tags.
  const ProcessRun bukuImport =
      runTimed({options.buku, "--nostdin", "--tacit", "-i", html}, environment,
               out + ".buku-import", out + ".buku-import.err");
  if (bukuImport.exitCode != 0)
    return fail("buku import failed: " + errorText(out + ".buku-import"));
  // A clean exit is not taken as proof: a partial import would make buku's later times look better
  // than they are.
  const long bukuCount = bukuRecords(home + "/.local/share/buku/bookmarks.db");
  if (bukuCount != options.bookmarks)
    return fail("buku holds " + std::to_string(bukuCount) + " bookmarks after its import");
  report("import", storeImport, bukuImport);

  // Searching changes nothing that the next run relies on, so it can be repeated on the same data.
  const ProcessRun storeSearch = bestOf(
      options.repeats,
      [&](int) {
        return std::vector<std::string>{options.vellico, "search", "--data", data, options.word};
      },
      environment, out + ".search", found);
  const ProcessRun bukuSearch = bestOf(
      options.repeats,
      [&](int) {
        return std::vector<std::string>{options.buku, "--nostdin", "--np",
                                        "--nc",       "-s",        options.word};
      },
      environment, out + ".buku-search", found);
  if (!found(storeSearch.exitCode)) return fail("vellico search: " + errorText(out + ".search"));
  if (!found(bukuSearch.exitCode)) return fail("buku search: " + errorText(out + ".buku-search"));
  // The two outputs differ in shape. A vellico line counts if it has a tab; a buku record counts
  // by its numbered first line, such as "12. Garden tips", so the lines under it are left out.
  const long storeFound = countLines(out + ".search", std::regex("\t"));
  const long bukuFound = countLines(out + ".buku-search", std::regex("^[0-9]+\\. "));
  report("search", storeSearch, bukuSearch);
  // A difference in the finds is printed but does not fail the run.
  std::printf("  (search \"%s\": vellico found %ld, buku %ld%s)\n", options.word.c_str(),
              storeFound, bukuFound, storeFound == bukuFound ? "" : ": NOT the same");

  const ProcessRun storeList = bestOf(
      options.repeats,
      [&](int) {
        return std::vector<std::string>{options.vellico, "list", "--data", data};
      },
      environment, out + ".list", ok);
  const ProcessRun bukuList = bestOf(
      options.repeats,
      [&](int) {
        return std::vector<std::string>{options.buku, "--nostdin", "--np", "--nc", "-p"};
      },
      environment, out + ".buku-list", ok);
  if (storeList.exitCode != 0) return fail("vellico list: " + errorText(out + ".list"));
  if (bukuList.exitCode != 0) return fail("buku list: " + errorText(out + ".buku-list"));
  // Counted in the same way as the search; the two numbers are printed side by side and not
  // compared.
  const long storeListed = countLines(out + ".list", std::regex("\t"));
  const long bukuListed = countLines(out + ".buku-list", std::regex("^[0-9]+\\. "));
  report("list", storeList, bukuList);
  std::printf("  (list: vellico printed %ld, buku %ld)\n", storeListed, bukuListed);

  // Each repeat adds an address of its own, ending in v0, v1, v2 and so on, so that no run meets
  // the bookmark of the one before.
  const ProcessRun storeAdd = bestOf(
      options.repeats,
      [&](int run) {
        return std::vector<std::string>{options.vellico,
                                        "add",
                                        "--data",
                                        data,
                                        "--title",
                                        "Added page",
                                        "--folder",
                                        "Folder 0000",
                                        site + "v" + std::to_string(run)};
      },
      environment, out + ".add", ok);
  // The folder is given to buku as a tag, matching how its import took the folders in. The
  // addresses end in b0, b1 and so on, and lie on the local server, which must answer while buku
  // fetches them.
  const ProcessRun bukuAdd = bestOf(
      options.repeats,
      [&](int run) {
        return std::vector<std::string>{
            options.buku,  "--nostdin", "--tacit",   "-a", site + "b" + std::to_string(run),
            "folder 0000", "--title",   "Added page"};
      },
      environment, out + ".buku-add", ok);
  if (storeAdd.exitCode != 0) return fail("vellico add: " + errorText(out + ".add"));
  if (bukuAdd.exitCode != 0) return fail("buku add: " + errorText(out + ".buku-add"));
  // Every repeat must have left a record: 100000 imported and 3 repeats make 100003.
  if (bukuRecords(home + "/.local/share/buku/bookmarks.db") != bukuCount + options.repeats)
    return fail("buku did not keep its adds");
  report("add", storeAdd, bukuAdd);
  return 0;
}

// Reads options in pairs from argv[from] on and returns 0, or 1 once the reason is printed. A
// later option overrides an earlier one of the same name.
int parse(int argc, char** argv, int from, Options& options) {
  for (int i = from; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    const std::string value = argv[i + 1];
    // Resolved against the current directory, so a bare name means a file there and not a program
    // on PATH; buku's name is kept as typed.
    if (option == "--vellico")
      options.vellico = std::filesystem::absolute(value).string();
    else if (option == "--buku")
      options.buku = value;
    else if (option == "--bookmarks")
      options.bookmarks = std::atoi(value.c_str());
    else if (option == "--folders")
      options.folders = std::atoi(value.c_str());
    else if (option == "--word")
      options.word = value;
    else if (option == "--repeats")
      options.repeats = std::atoi(value.c_str());
    else
      return fail("unknown option " + option);
  }
  // The loop stops short of an unpaired last word. With argc 5 and from 2, words 2 and 3 are a
  // pair and word 4 is left: (5 - 2) % 2 is 1.
  if ((argc - from) % 2 != 0) return fail(std::string("no value after ") + argv[argc - 1]);
  // atoi gives 0 for text that is no number, so "--repeats many" is caught here too. Zero folders
  // would also mean a division by zero when the file is written.
  if (options.bookmarks <= 0 || options.folders <= 0 || options.repeats <= 0)
    return fail("sizes must be positive");
  return 0;
}

}  // namespace

// Either writes just the bookmark file or runs the whole comparison. Bad options end with 2, other
// failures with 1.
int main(int argc, char** argv) {
  Options options;
  if (argc >= 3 && std::string(argv[1]) == "--write-html") {
    // The file's name takes up argv[2], so the options start at 3 here and at 2 in the other form.
    if (parse(argc, argv, 3, options) != 0) return 2;
    return writeBookmarkHtml(argv[2], options.bookmarks, options.folders)
               ? 0
               : fail(std::string("cannot write ") + argv[2]);
  }
  if (argc < 2)
    return fail("usage: vellico_peer_bench <work folder> --vellico <program> [options]");
  // Made absolute at once, because the paths of the data, the home folder and the outputs handed
  // to the commands are all built from it.
  options.work = std::filesystem::absolute(argv[1]).string();
  if (parse(argc, argv, 2, options) != 0) return 2;
  if (options.vellico.empty()) return fail("--vellico <program> is needed");
  std::filesystem::create_directories(options.work);
  return run(options);
}
