/*
 * Runs the bookmark workloads against one SQLite database file over a single connection. create()
 * replaces the file and builds tables and indexes, open() applies the connection's settings, and
 * the workloads then prepare SQL, bind texts, step and reset. Single adds and probes keep their
 * statements in the object until close(), while the other workloads finalize theirs on return.
 * Error texts collect in error_, where a later one replaces an earlier.
 */
#include "bench/comparison/sqlite_engine.h"

#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <string_view>

#include "bench/comparison/bookmark_data.h"
#include "store/file/page_cache.h"

namespace vellico::bench {
namespace {

// Owns a prepared statement for one workload.
class Statement {
 public:
  // Takes ownership of the statement. Null is accepted, so the result of a failed prepare() can be
  // wrapped first and tested afterwards; finalizing null does nothing.
  explicit Statement(sqlite3_stmt* statement) : statement_(statement) {}
  ~Statement() { sqlite3_finalize(statement_); }
  // A copy would finalize the same statement twice.
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  sqlite3_stmt* get() const { return statement_; }
  explicit operator bool() const { return statement_ != nullptr; }

 private:
  sqlite3_stmt* statement_;
};

// SQLITE_TRANSIENT makes SQLite copy the text during the call, so a temporary such as
// folderName(f) may be passed. Parameters count from 1, whereas the result columns in columnText()
// count from 0.
void bindText(sqlite3_stmt* statement, int column, const std::string& text) {
  sqlite3_bind_text(statement, column, text.data(), static_cast<int>(text.size()),
                    SQLITE_TRANSIENT);
}

// The text is fetched before its length, so that the byte count belongs to the UTF-8 form just
// returned. The view points into SQLite's memory and ends with the next step, reset or finalize of
// the statement; copy it to keep it.
std::string_view columnText(sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  return {text == nullptr ? "" : text,
          static_cast<std::size_t>(sqlite3_column_bytes(statement, column))};
}

// Copies the four columns of a bookmark row into a record-sized buffer, as
// the store's reads fill the program's record buffer.
void loadRow(sqlite3_stmt* statement, int firstColumn, char* record) {
  std::size_t at = 0;
  for (int c = firstColumn; c < firstColumn + 4; ++c) {
    const std::string_view text = columnText(statement, c);
    std::memcpy(record + at, text.data(), text.size());
    at += text.size();
  }
}

const char* const kInsertFolderSql = "INSERT INTO folder(folder) VALUES (?1)";
const char* const kInsertBookmarkSql =
    "INSERT INTO vellic(title, folder, address, notes) VALUES (?1, ?2, ?3, ?4)";

}  // namespace

const std::int64_t SqliteEngine::kCacheKib =
    static_cast<std::int64_t>(store::PageCache::kCleanBytesBudget / 1024);

// The sort names the same collation as vel_keyfolder. With another collation that index could not
// supply the order and SQLite would have to sort the rows.
const char* const SqliteEngine::kScanSql =
    "SELECT title, folder, address, notes FROM vellic ORDER BY folder COLLATE NOCASE";
// The test against the blank name repeats the WHERE clause of the partial index fol_keyfolder.
// SQLite uses a partial index only where the query implies its condition.
const char* const SqliteEngine::kLookupSql =
    "SELECT rowid, folder FROM folder WHERE folder = ?1 COLLATE NOCASE AND folder <> ''";
// There is no LIMIT: the callers decide how many rows to step through. The rowid is column 0, so
// the four texts start at column 1.
const char* const SqliteEngine::kProbeSql =
    "SELECT rowid, title, folder, address, notes FROM vellic WHERE folder >= ?1 COLLATE NOCASE "
    "ORDER BY folder COLLATE NOCASE";
const char* const SqliteEngine::kSnapshotSql =
    "SELECT rowid, title, folder, address, notes FROM vellic ORDER BY rowid";
const char* const SqliteEngine::kFoldersSql =
    "SELECT rowid, folder FROM folder WHERE folder <> '' ORDER BY folder COLLATE NOCASE";

// Returns false so that callers can write `return failed(...)`. The message is the connection's
// latest, so call this before running other SQL such as a ROLLBACK.
bool SqliteEngine::failed(const char* what) {
  error_ = std::string(what) + ": " + (db_ != nullptr ? sqlite3_errmsg(db_) : "no database");
  return false;
}

// SQLite allocates the message, which has to go back through sqlite3_free once it is copied.
bool SqliteEngine::exec(const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  error_ = std::string(sql) + ": " + (message != nullptr ? message : "failed");
  sqlite3_free(message);
  return false;
}

// The caller owns the result and must finalize it before the connection closes. Null means
// failure, with the reason in error_.
sqlite3_stmt* SqliteEngine::prepare(const char* sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK) {
    failed(sql);
    return nullptr;
  }
  return statement;
}

// The old file is removed before opening, since the CREATE statements would fail on tables that
// already exist. The chain stops at the first statement that fails and leaves its message in
// error_.
bool SqliteEngine::create() {
  std::filesystem::create_directories(folder_);
  std::error_code ignored;
  std::filesystem::remove(path(), ignored);
  if (!open()) return false;
  return exec("CREATE TABLE folder(folder TEXT NOT NULL)") &&
         exec(
             "CREATE UNIQUE INDEX fol_keyfolder ON folder(folder COLLATE NOCASE) "
             "WHERE folder <> ''") &&
         exec(
             "CREATE TABLE vellic(title TEXT NOT NULL, folder TEXT NOT NULL, "
             "address TEXT NOT NULL, notes TEXT NOT NULL)") &&
         exec("CREATE INDEX vel_keytitle ON vellic(title COLLATE NOCASE, folder COLLATE NOCASE)") &&
         exec("CREATE INDEX vel_keyfolder ON vellic(folder COLLATE NOCASE)");
}

bool SqliteEngine::open() {
  if (db_ != nullptr) return true;
  if (sqlite3_open(path().c_str(), &db_) != SQLITE_OK) return failed("open");
  sqlite3_busy_timeout(db_, 10000);
  const std::string mode = "PRAGMA journal_mode=" + journalMode_;
  const std::string cache = "PRAGMA cache_size=-" + std::to_string(kCacheKib);
  // The synchronous and cache_size settings belong to the connection, not to the file, so they are
  // applied at each new connection.
  return exec(mode.c_str()) && exec("PRAGMA synchronous=FULL") && exec(cache.c_str());
}

// The kept statements go first: sqlite3_close refuses to close a connection that still has
// unfinalized statements. Clearing the pointers lets close() run again, as the destructor does,
// and lets a reopened engine prepare anew.
void SqliteEngine::close() {
  sqlite3_finalize(probe_);
  sqlite3_finalize(insert_);
  probe_ = insert_ = nullptr;
  if (db_ == nullptr) return;
  sqlite3_close(db_);
  db_ = nullptr;
}

bool SqliteEngine::bulkInsert(const std::vector<Bookmark>& bookmarks, int folders) {
  Statement folder(prepare(kInsertFolderSql));
  Statement bookmark(prepare(kInsertBookmarkSql));
  // Both statements are prepared before BEGIN, so a failed prepare leaves no transaction open.
  if (!folder || !bookmark || !exec("BEGIN")) return false;
  for (int f = 0; f < folders; ++f) {
    bindText(folder.get(), 1, folderName(f));
    if (sqlite3_step(folder.get()) != SQLITE_DONE) {
      // The error is recorded before the rollback, which would replace the connection's message.
      failed("insert folder");
      exec("ROLLBACK");
      return false;
    }
    // A statement that has been stepped must be reset before new values can be bound to it.
    sqlite3_reset(folder.get());
  }
  for (const Bookmark& b : bookmarks) {
    bindText(bookmark.get(), 1, b.title);
    bindText(bookmark.get(), 2, b.folder);
    bindText(bookmark.get(), 3, b.address);
    bindText(bookmark.get(), 4, b.notes);
    if (sqlite3_step(bookmark.get()) != SQLITE_DONE) {
      failed("insert bookmark");
      exec("ROLLBACK");
      return false;
    }
    sqlite3_reset(bookmark.get());
  }
  return exec("COMMIT");
}

// Without a BEGIN, each insert is its own transaction and is committed when its step returns
// SQLITE_DONE. With first 1000 and count 3 the rows are 1000, 1001 and 1002. A failed row is left
// out of the count and the loop goes on.
int SqliteEngine::durableInserts(int first, int count, int folders) {
  Statement bookmark(prepare(kInsertBookmarkSql));
  if (!bookmark) return 0;
  int added = 0;
  for (int i = 0; i < count; ++i) {
    const Bookmark b = bookmarkAt(first + i, folders);
    bindText(bookmark.get(), 1, b.title);
    bindText(bookmark.get(), 2, b.folder);
    bindText(bookmark.get(), 3, b.address);
    bindText(bookmark.get(), 4, b.notes);
    if (sqlite3_step(bookmark.get()) == SQLITE_DONE)
      ++added;
    else
      failed("insert bookmark");
    sqlite3_reset(bookmark.get());
  }
  return added;
}

long SqliteEngine::scan() {
  Statement scan(prepare(kScanSql));
  if (!scan) return 0;
  static char record[8192];
  long read = 0;
  int step;
  while ((step = sqlite3_step(scan.get())) == SQLITE_ROW) {
    loadRow(scan.get(), 0, record);
    ++read;
  }
  // The loop ends on any result other than a row; only SQLITE_DONE means that the table was read
  // to its end.
  if (step != SQLITE_DONE) failed("scan");
  return read;
}

long SqliteEngine::lookups(int count, int folders, std::uint64_t seed) {
  Statement lookup(prepare(kLookupSql));
  if (!lookup) return 0;
  Random random(seed);
  char record[32];
  long found = 0;
  for (int i = 0; i < count; ++i) {
    bindText(lookup.get(), 1, folderName(random.below(folders)));
    // One step is enough, because the unique index allows at most one folder for a nonblank name,
    // whatever its case.
    if (sqlite3_step(lookup.get()) == SQLITE_ROW) {
      const std::string_view folder = columnText(lookup.get(), 1);
      std::memcpy(record, folder.data(), std::min(folder.size(), sizeof record));
      ++found;
    }
    sqlite3_reset(lookup.get());
  }
  return found;
}

// Positions are rowids written as decimal text. A failure returns false but leaves the rows read
// so far in the snapshot.
bool SqliteEngine::snapshotLoad(Snapshot& snapshot) {
  snapshot.folders.clear();
  snapshot.bookmarks.clear();
  Statement folders(prepare(kFoldersSql));
  Statement bookmarks(prepare(kSnapshotSql));
  if (!folders || !bookmarks) return false;
  int step;
  while ((step = sqlite3_step(folders.get())) == SQLITE_ROW) {
    // The texts are copied into strings here because the next step invalidates the views.
    snapshot.folders.push_back({std::string(columnText(folders.get(), 1)),
                                std::to_string(sqlite3_column_int64(folders.get(), 0))});
  }
  if (step != SQLITE_DONE) return failed("read folders");
  while ((step = sqlite3_step(bookmarks.get())) == SQLITE_ROW) {
    snapshot.bookmarks.push_back(
        {std::to_string(sqlite3_column_int64(bookmarks.get(), 0)),
         std::string(columnText(bookmarks.get(), 1)), std::string(columnText(bookmarks.get(), 2)),
         std::string(columnText(bookmarks.get(), 3)), std::string(columnText(bookmarks.get(), 4))});
  }
  if (step != SQLITE_DONE) return failed("read bookmarks");
  return true;
}

bool SqliteEngine::addBookmark(const Bookmark& b) {
  if (insert_ == nullptr) insert_ = prepare(kInsertBookmarkSql);
  if (insert_ == nullptr) return false;
  bindText(insert_, 1, b.title);
  bindText(insert_, 2, b.folder);
  bindText(insert_, 3, b.address);
  bindText(insert_, 4, b.notes);
  // The result is kept because the reset comes before it is judged. The reset also ends the
  // statement, so the next add can bind again.
  const int step = sqlite3_step(insert_);
  sqlite3_reset(insert_);
  return step == SQLITE_DONE || failed("insert bookmark");
}

// Starts at the first row not below `folder` and counts until the text differs: over a, b, b, c,
// asking for b counts 2 and stops at c. The index compares without case, but this comparison is
// exact.
long SqliteEngine::countInFolder(const std::string& folder) {
  Statement probe(prepare(kProbeSql));
  if (!probe) return 0;
  bindText(probe.get(), 1, folder);
  long count = 0;
  while (sqlite3_step(probe.get()) == SQLITE_ROW && columnText(probe.get(), 2) == folder) ++count;
  return count;
}

bool SqliteEngine::probe(const std::string& folder) {
  if (probe_ == nullptr) probe_ = prepare(kProbeSql);
  if (probe_ == nullptr) return false;
  static char record[8192];
  bindText(probe_, 1, folder);
  const int step = sqlite3_step(probe_);
  if (step == SQLITE_ROW) loadRow(probe_, 1, record);
  // Resetting after a single step ends the read, so no read lock is held between probes while
  // other processes write.
  sqlite3_reset(probe_);
  return step == SQLITE_ROW || step == SQLITE_DONE || failed("probe");
}

std::int64_t SqliteEngine::bytesOnDisk() const {
  std::error_code ignored;
  std::int64_t total = 0;
  for (const std::string& name : {path(), path() + "-wal", path() + "-journal"}) {
    const auto size = std::filesystem::file_size(name, ignored);
    // A file that does not exist adds nothing; which side files are present depends on the journal
    // mode.
    if (!ignored) total += static_cast<std::int64_t>(size);
  }
  return total;
}

bool SqliteEngine::planUsesIndex(const char* sql, const char* index, std::string& plan) {
  const std::string explain = std::string("EXPLAIN QUERY PLAN ") + sql;
  Statement statement(prepare(explain.c_str()));
  if (!statement) return false;
  plan.clear();
  while (sqlite3_step(statement.get()) == SQLITE_ROW) {
    if (!plan.empty()) plan += "; ";
    // Column 3 of EXPLAIN QUERY PLAN holds the readable detail of a step.
    plan += columnText(statement.get(), 3);
  }
  // Matches both "USING INDEX x" and "USING COVERING INDEX x". A separate sort would appear in the
  // plan as a temporary B-tree, which the next line rules out.
  const bool usesIndex = plan.find(std::string("INDEX ") + index) != std::string::npos;
  return usesIndex && plan.find("TEMP B-TREE") == std::string::npos;
}

}  // namespace vellico::bench
