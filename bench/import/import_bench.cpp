// Importing a Netscape bookmark file of 10,000 bookmarks in 100 folders,
// with texts in several scripts: the program's import into an empty data
// folder beside SQLite given the same parsed file and the same inserts in
// one transaction (same schema as bench/comparison, durable commit). Each
// run is a process of its own, so that its peak memory is its own.
//
//   vellico_import_bench <work folder> [--bookmarks N] [--folders N]
//   vellico_import_bench --run <store|sqlite> <file> <folder>   (one run)
//
// Prints a table and the lines
//   RESULT import_10k store=<s> sqlite=<s> unit=s ratio=<sqlite/store>
//   RESULT import_memory store=<MB> sqlite=<MB> unit=MB ratio=<sqlite/store> limit=200
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/exchange/bookmark_file.h"
#include "app/exchange/bookmark_import.h"
#include "data/table_declarations.h"
#include "repository/field_text.h"
#include "store/file/page_cache.h"

namespace {

using namespace vellico;
using Clock = std::chrono::steady_clock;

// Counted as the kernel's kilobytes over 1024. The store's peak must stay strictly below it, so a
// run at exactly 200 fails.
constexpr double kMemoryLimitMb = 200;

// The ampersand has to go first. The later replacements put in entities that begin with one, so
// "<" would otherwise end as "&amp;lt;".
QString escaped(QString text) {
  return text.replace('&', "&amp;")
      .replace('<', "&lt;")
      .replace('>', "&gt;")
      .replace('"', "&quot;");
}

// A file of the shape browsers export: folders as headings, a description
// on every third bookmark, tags on every fifth, titles in several scripts.
QByteArray browserFile(int bookmarks, int folders) {
  // One word holds an ampersand, so titles, headings and addresses all need escaping somewhere in
  // the file.
  static const char* const words[] = {"News",   "Новости", "Ελληνικά", "中文",    "日本語",
                                      "한국어", "Café",    "مرحبا",    "😀 emoji", "Recipes & more"};
  QByteArray out =
      "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<META HTTP-EQUIV=\"Content-Type\" "
      "CONTENT=\"text/html; charset=UTF-8\">\n<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n"
      "<DL><p>\n";
  // Rounded down; the last folder takes what is left over.
  const int perFolder = bookmarks / folders;
  int written = 0;
  for (int f = 0; f < folders; ++f) {
    out += "    <DT><H3 ADD_DATE=\"1700000000\">" +
           escaped(QStringLiteral("%1 %2").arg(f).arg(QString::fromUtf8(words[f % 10]))).toUtf8() +
           "</H3>\n    <DL><p>\n";
    // With 10 bookmarks in 3 folders, perFolder is 3 and the last folder gets 10 - 6 = 4. With
    // fewer bookmarks than folders, perFolder is 0 and the last folder holds them all.
    const int count = f == folders - 1 ? bookmarks - written : perFolder;
    // written runs on across the folders, so each title and address carries a number that no other
    // in the file has.
    for (int b = 0; b < count; ++b, ++written) {
      // The second word changes every ten bookmarks: number 123 takes words 3 and 2 and becomes
      // "中文 Ελληνικά page 123".
      const QString title = QStringLiteral("%1 %2 page %3")
                                .arg(QString::fromUtf8(words[written % 10]))
                                .arg(QString::fromUtf8(words[(written / 10) % 10]))
                                .arg(written);
      // The addresses spread over 977 hosts, so number 1000 is on site23. The path keeps the full
      // number, which is what tells addresses on one host apart.
      const QString address = QStringLiteral("https://site%1.example/path/%2?q=%3")
                                  .arg(written % 977)
                                  .arg(written)
                                  .arg(QString::fromUtf8(words[written % 10]));
      out += "        <DT><A HREF=\"" + escaped(address).toUtf8() + "\" ADD_DATE=\"1700000000\"";
      if (written % 5 == 0) out += " TAGS=\"reading,later\"";
      out += ">" + escaped(title).toUtf8() + "</A>\n";
      // Thirds and fifths overlap, so bookmarks 0, 15, 30 and so on have both tags and a
      // description, and others have one or neither.
      if (written % 3 == 0) {
        out += "        <DD>" +
               escaped(QStringLiteral("A description of %1, with a few words to read.").arg(title))
                   .toUtf8() +
               "\n";
      }
    }
    out += "    </DL><p>\n";
  }
  out += "</DL><p>\n";
  return out;
}

// One timed run of the store, in the child process. The working directory must be changed before
// the import, because the import is told only the file to read and not where its data goes.
int runStore(const QString& file, const std::string& folder) {
  std::filesystem::create_directories(folder);
  std::filesystem::current_path(folder);
  // Through a repository on the current directory's data files, made as
  // they are missing.
  const app::ImportOutcome outcome = app::importBookmarkFile(file);
  if (!outcome.ok) {
    std::fprintf(stderr, "%s\n", outcome.error.toLocal8Bit().constData());
    return 1;
  }
  // An import that adds nothing counts as failed, so that its short time is never taken for a good
  // result.
  return outcome.counts.added > 0 ? 0 : 1;
}

// The same work for SQLite: the same parse, the same field texts, a folder
// looked up or inserted once per name, the addresses already in a folder
// read once, then the bookmark inserted; one transaction, durable commit.
int runSqlite(const QString& path, const std::string& folder) {
  std::filesystem::create_directories(folder);
  const std::string file = folder + "/import.sqlite";
  // The tables are made without IF NOT EXISTS, so a file left from an earlier run would stop the
  // set-up below.
  std::filesystem::remove(file);
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) return 1;
  const auto exec = [db](const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    std::fprintf(stderr, "%s: %s\n", sql, message != nullptr ? message : "failed");
    sqlite3_free(message);
    return false;
  };
  // The same page cache as the store's budget per file, as in the comparison.
  const std::string cache =
      "PRAGMA cache_size=-" + std::to_string(store::PageCache::kCleanBytesBudget / 1024);
  // A negative cache_size is read by SQLite as KiB and not as pages, hence the division by 1024
  // above. WAL with synchronous=FULL syncs the log at each commit, which makes the one COMMIT
  // durable. The unique index leaves out empty folder names, and the chain stops at the first
  // statement that fails.
  if (!exec("PRAGMA journal_mode=WAL") || !exec("PRAGMA synchronous=FULL") ||
      !exec(cache.c_str()) || !exec("CREATE TABLE folder(folder TEXT NOT NULL)") ||
      !exec("CREATE UNIQUE INDEX fol_keyfolder ON folder(folder COLLATE NOCASE) WHERE folder <> "
            "''") ||
      !exec("CREATE TABLE vellic(title TEXT NOT NULL, folder TEXT NOT NULL, address TEXT NOT NULL, "
            "notes TEXT NOT NULL)") ||
      !exec("CREATE INDEX vel_keytitle ON vellic(title COLLATE NOCASE, folder COLLATE NOCASE)") ||
      !exec("CREATE INDEX vel_keyfolder ON vellic(folder COLLATE NOCASE)")) {
    return 1;
  }
  // Parsed inside the timed process, so that reading the file counts in SQLite's time and memory
  // too.
  const app::BookmarkFileReading reading = app::readBookmarkFile(path);
  if (!reading.file) return 1;
  sqlite3_stmt* findFolder = nullptr;
  sqlite3_stmt* addFolder = nullptr;
  sqlite3_stmt* readFolder = nullptr;
  sqlite3_stmt* addBookmark = nullptr;
  // The four statements are prepared once and reset after each use, so SQL is not parsed again for
  // each bookmark.
  sqlite3_prepare_v2(db, "SELECT folder FROM folder WHERE folder = ?1 COLLATE NOCASE", -1,
                     &findFolder, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO folder(folder) VALUES (?1)", -1, &addFolder, nullptr);
  sqlite3_prepare_v2(db, "SELECT folder, address FROM vellic WHERE folder = ?1 COLLATE NOCASE", -1,
                     &readFolder, nullptr);
  sqlite3_prepare_v2(db,
                     "INSERT INTO vellic(title, folder, address, notes) VALUES (?1, ?2, ?3, ?4)",
                     -1, &addBookmark, nullptr);
  // SQLITE_TRANSIENT makes SQLite take its own copy. The notes are bound from a temporary that is
  // gone before the statement is stepped, so a plain pointer would dangle.
  const auto bind = [](sqlite3_stmt* s, int column, const std::string& text) {
    sqlite3_bind_text(s, column, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  };
  exec("BEGIN IMMEDIATE");
  // Maps an encoded folder name to the spelling the table holds; addresses below is keyed by that
  // stored spelling.
  std::map<std::string, std::string> folders;
  std::map<std::string, std::set<std::string>> addresses;
  int added = 0;
  // Gives the stored spelling of a folder, inserting the folder if the table has none. The lookup
  // ignores ASCII case: once "News" is stored, "news" resolves to "News" and shares its addresses.
  // An empty name becomes "Unfiled". The reference returned points into the map and stays valid,
  // since later insertions into a std::map do not move its elements.
  const auto resolve = [&](const QString& name) -> const std::string& {
    const std::string wanted =
        platform::encodeFieldText(name.isEmpty() ? QStringLiteral("Unfiled") : name,
                                  data::kFolFolder.width)
            .bytes;
    if (auto known = folders.find(wanted); known != folders.end()) return known->second;
    bind(findFolder, 1, wanted);
    std::string stored = wanted;
    if (sqlite3_step(findFolder) == SQLITE_ROW) {
      // The text is copied into stored here, because SQLite's pointer is good only until the
      // statement is stepped again or reset.
      stored = reinterpret_cast<const char*>(sqlite3_column_text(findFolder, 0));
    } else {
      bind(addFolder, 1, wanted);
      sqlite3_step(addFolder);
      sqlite3_reset(addFolder);
    }
    sqlite3_reset(findFolder);
    return folders.emplace(wanted, stored).first->second;
  };
  const repository::ImportBatch& batch = reading.file->batch;
  // An index outside the list, such as a negative one, gives an empty name, which resolve turns
  // into "Unfiled".
  const auto folderOf = [&](int index) {
    return index >= 0 && index < static_cast<int>(batch.folders.size())
               ? batch.folders[static_cast<std::size_t>(index)].name
               : QString();
  };
  // Done ahead of the bookmarks so that folders with no bookmarks in them are inserted as well.
  for (const repository::ImportFolder& folder : batch.folders) resolve(folder.name);
  for (const repository::ImportBookmark& bookmark : batch.bookmarks) {
    const std::string address = platform::encodeAddress(bookmark.address);
    // An address that does not fit is skipped whole, since a shortened one would lead elsewhere.
    // The test stands before resolve, so a skipped bookmark cannot bring "Unfiled" into being.
    if (address.size() > data::kVelAddress.width) continue;
    const std::string& stored = resolve(folderOf(bookmark.folder));
    // A folder's addresses are read from the table when its first bookmark comes up; after that
    // the set in memory answers.
    auto there = addresses.find(stored);
    if (there == addresses.end()) {
      there = addresses.emplace(stored, std::set<std::string>{}).first;
      bind(readFolder, 1, stored);
      while (sqlite3_step(readFolder) == SQLITE_ROW) {
        // The query ignores case, so rows whose folder is spelled otherwise are dropped here.
        if (stored == reinterpret_cast<const char*>(sqlite3_column_text(readFolder, 0))) {
          there->second.emplace(reinterpret_cast<const char*>(sqlite3_column_text(readFolder, 1)));
        }
      }
      sqlite3_reset(readFolder);
    }
    // insert reports false when this folder already has the address, from the table or from
    // earlier in the file. The same address in two different folders is kept in both.
    if (!there->second.insert(address).second) continue;
    const platform::EncodedField title =
        platform::encodeFieldText(bookmark.title, data::kVelTitle.width);
    QStringList lines;
    // A title too long for its field is kept in full as the first line of the notes. With the
    // notes "Read this" and the tags reading and later, three lines result, the last being "Tags:
    // reading, later".
    if (title.cut) lines << bookmark.title;
    if (!bookmark.notes.isEmpty()) lines << bookmark.notes;
    if (!bookmark.tags.isEmpty()) lines << "Tags: " + bookmark.tags.join(", ");
    bind(addBookmark, 1, title.bytes);
    bind(addBookmark, 2, stored);
    bind(addBookmark, 3, address);
    bind(addBookmark, 4,
         platform::encodeFieldText(lines.join("\r\n"), data::kVelNotes.width).bytes);
    // Leaving here skips the COMMIT, so none of the run's inserts are kept.
    if (sqlite3_step(addBookmark) != SQLITE_DONE) return 1;
    sqlite3_reset(addBookmark);
    ++added;
  }
  if (!exec("COMMIT")) return 1;
  // The statements go before the connection: sqlite3_close refuses to close while any are left.
  sqlite3_finalize(findFolder);
  sqlite3_finalize(addFolder);
  sqlite3_finalize(readFolder);
  sqlite3_finalize(addBookmark);
  sqlite3_close(db);
  return added > 0 ? 0 : 1;
}

// What one child process cost. ok starts false, so a child that could not be started or waited for
// reads as a failure.
struct Run {
  double seconds = 0;
  double peakMb = 0;
  bool ok = false;
};

// One run in a process of its own: wall time and the child's peak resident size.
Run measure(const char* self, const char* engine, const std::string& file,
            const std::string& folder) {
  Run run;
  // Started before the fork, so starting the process counts for both engines alike.
  const auto start = Clock::now();
  const pid_t child = ::fork();
  // The child runs this same program again in its --run form. If that cannot be started it ends
  // with 127, and with _exit, which leaves output buffered by the parent from being written twice.
  if (child == 0) {
    ::execl(self, self, "--run", engine, file.c_str(), folder.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  // wait4 hands back the resource usage of the very child it reaps, so one run's peak is not mixed
  // with another's.
  if (child < 0 || ::wait4(child, &status, 0, &usage) != child) return run;
  run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  run.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
  // A child ended by a signal has no exit status to look at, so WIFEXITED is asked first.
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

}  // namespace

// Plays two parts: with --run it does a single import and exits; otherwise it writes the bookmark
// file, starts itself for each run and prints the comparison.
int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--run") == 0) {
    const QString file = QString::fromLocal8Bit(argv[3]);
    return std::strcmp(argv[2], "store") == 0 ? runStore(file, argv[4]) : runSqlite(file, argv[4]);
  }
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: vellico_import_bench <work folder> [--bookmarks N] [--folders N]\n");
    return 2;
  }
  const std::string work = argv[1];
  int bookmarks = 10000;
  int folders = 100;
  // Options are read in pairs, so a last option without a value is ignored.
  for (int i = 2; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--bookmarks") == 0) bookmarks = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--folders") == 0) folders = std::atoi(argv[i + 1]);
  }
  std::filesystem::create_directories(work);
  const std::string file = work + "/bookmarks.html";
  {
    // The block ends the QFile's life, which flushes and closes the file before a child reads it.
    QFile out(QString::fromStdString(file));
    if (!out.open(QIODevice::WriteOnly)) return 1;
    out.write(browserFile(bookmarks, folders));
  }
  // Best of three for the time; the peak is the same each run.
  Run store;
  Run sqlite;
  // Both folders are cleared each round; otherwise the second round would import over the
  // bookmarks of the first.
  for (int i = 0; i < 3; ++i) {
    std::filesystem::remove_all(work + "/import-store");
    std::filesystem::remove_all(work + "/import-sqlite");
    const Run s = measure(argv[0], "store", file, work + "/import-store");
    const Run q = measure(argv[0], "sqlite", file, work + "/import-sqlite");
    if (!s.ok || !q.ok) {
      std::fprintf(stderr, "vellico_import_bench: a run failed\n");
      return 1;
    }
    // The first round is always taken, because seconds starts at 0 and no time is below that. The
    // whole Run is copied, so the peak printed is that of the fastest run.
    if (i == 0 || s.seconds < store.seconds) store = s;
    if (i == 0 || q.seconds < sqlite.seconds) sqlite = q;
  }
  std::printf("== Import of %d bookmarks in %d folders (Netscape HTML, %.1f MB)\n", bookmarks,
              folders, static_cast<double>(std::filesystem::file_size(file)) / 1e6);
  std::printf("  %-20s %16s %16s  %-12s %8s\n", "workload", "store", "sqlite", "unit", "ratio");
  // Above 1 the store was faster: 0.5 s against SQLite's 1.0 s prints 2.000.
  std::printf("  %-20s %16.4f %16.4f  %-12s %8.3f\n", "import_10k", store.seconds, sqlite.seconds,
              "s", sqlite.seconds / store.seconds);
  std::printf("  %-20s %16.1f %16.1f  %-12s %8.3f  (goal under %.0f MB)\n", "import_memory",
              store.peakMb, sqlite.peakMb, "MB", sqlite.peakMb / store.peakMb, kMemoryLimitMb);
  std::printf("RESULT import_10k store=%.4f sqlite=%.4f unit=s ratio=%.4f\n", store.seconds,
              sqlite.seconds, sqlite.seconds / store.seconds);
  std::printf("RESULT import_memory store=%.1f sqlite=%.1f unit=MB ratio=%.4f limit=%.0f\n",
              store.peakMb, sqlite.peakMb, sqlite.peakMb / store.peakMb, kMemoryLimitMb);
  // Only the store's memory decides the exit status; the times do not.
  return store.peakMb < kMemoryLimitMb ? 0 : 1;
}
