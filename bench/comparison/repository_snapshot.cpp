#include "bench/comparison/repository_snapshot.h"

#include <sqlite3.h>

#include <QString>
#include <algorithm>
#include <chrono>
#include <unordered_map>

#include "bench/comparison/sqlite_engine.h"
#include "repository/bookmark_repository.h"

namespace vellico::bench {
namespace {

using Clock = std::chrono::steady_clock;
namespace repo = vellico::repository;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string text(const QString& message) {
  return message.toStdString();
}

QString columnString(sqlite3_stmt* statement, int column) {
  return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                           sqlite3_column_bytes(statement, column));
}

// What the repository's load hands out, from SQLite: folders by name,
// bookmarks grouped by folder in record order, Unfiled last.
bool loadFromSqlite(sqlite3* db, repo::Snapshot& snapshot) {
  snapshot = {};
  sqlite3_stmt* folders = nullptr;
  sqlite3_stmt* bookmarks = nullptr;
  bool ok = sqlite3_prepare_v2(db,
                               "SELECT rowid, folder FROM folder WHERE folder <> '' ORDER BY "
                               "folder COLLATE NOCASE",
                               -1, &folders, nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(db,
                               "SELECT rowid, title, folder, address, notes FROM vellic ORDER BY "
                               "rowid",
                               -1, &bookmarks, nullptr) == SQLITE_OK;
  std::unordered_map<std::string, std::size_t> byName;
  int step = SQLITE_DONE;
  while (ok && (step = sqlite3_step(folders)) == SQLITE_ROW) {
    repo::Folder folder;
    folder.id = static_cast<repo::FolderId>(sqlite3_column_int64(folders, 0));
    folder.name = columnString(folders, 1);
    folder.place = static_cast<int>(snapshot.folders.size());
    byName.emplace(folder.name.toCaseFolded().toStdString(), snapshot.folders.size());
    snapshot.folders.push_back(std::move(folder));
  }
  ok = ok && step == SQLITE_DONE;
  std::vector<std::vector<repo::Bookmark>> perFolder(snapshot.folders.size() + 1);
  while (ok && (step = sqlite3_step(bookmarks)) == SQLITE_ROW) {
    repo::Bookmark bookmark;
    bookmark.id = static_cast<repo::BookmarkId>(sqlite3_column_int64(bookmarks, 0));
    bookmark.title = columnString(bookmarks, 1);
    const auto found = byName.find(columnString(bookmarks, 2).toCaseFolded().toStdString());
    const std::size_t f = found != byName.end() ? found->second : snapshot.folders.size();
    bookmark.folder = f < snapshot.folders.size() ? snapshot.folders[f].id : repo::kNoFolder;
    bookmark.address = columnString(bookmarks, 3);
    bookmark.notes = columnString(bookmarks, 4);
    bookmark.place = static_cast<int>(perFolder[f].size());
    perFolder[f].push_back(std::move(bookmark));
  }
  ok = ok && step == SQLITE_DONE;
  sqlite3_finalize(folders);
  sqlite3_finalize(bookmarks);
  std::size_t total = 0;
  for (const auto& list : perFolder) total += list.size();
  snapshot.bookmarks.reserve(total);
  for (auto& list : perFolder)
    std::move(list.begin(), list.end(), std::back_inserter(snapshot.bookmarks));
  return ok;
}

void run(const LoadRunner& runner, const std::function<void()>& load) {
  if (runner)
    runner(load);
  else
    load();
}

}  // namespace

SnapshotTiming repositorySnapshot(const std::string& folder, const std::vector<Bookmark>& rows,
                                  int folders, int repeats, const LoadRunner& runner) {
  SnapshotTiming timing;
  const QString path = QString::fromStdString(folder);
  {
    auto opened = repo::BookmarkRepository::open(path, repo::OpenMode::kReadWriteCreate);
    if (!opened.ok()) {
      timing.error = "open for the import: " + text(opened.result.message);
      return timing;
    }
    repo::ImportBatch batch;
    std::vector<int> index(static_cast<std::size_t>(folders));
    for (int f = 0; f < folders; ++f) {
      repo::ImportFolder entry;
      entry.name = QString::fromStdString(folderName(f));
      index[static_cast<std::size_t>(f)] = batch.addFolder(std::move(entry));
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
      repo::ImportBookmark entry;
      entry.folder = index[static_cast<std::size_t>((static_cast<long long>(i) * 7919) % folders)];
      entry.title = QString::fromStdString(rows[i].title);
      entry.address = QString::fromStdString(rows[i].address);
      entry.notes = QString::fromStdString(rows[i].notes);
      batch.addBookmark(std::move(entry));
    }
    const auto tally = (*opened.value)->importBatch(batch);
    if (!tally.ok()) {
      timing.error = "import: " + text(tally.result.message);
      return timing;
    }
  }
  auto opened = repo::BookmarkRepository::open(path, repo::OpenMode::kReadWriteCreate);
  if (!opened.ok()) {
    timing.error = "open: " + text(opened.result.message);
    return timing;
  }
  timing.seconds = 1e300;
  for (int i = 0; i < repeats; ++i) {
    repo::Outcome<repo::Snapshot> loaded;
    const auto start = Clock::now();
    run(runner, [&] { loaded = (*opened.value)->load(); });
    timing.seconds = std::min(timing.seconds, secondsSince(start));
    if (!loaded.ok()) {
      timing.error = "load: " + text(loaded.result.message);
      return timing;
    }
    timing.folders = static_cast<long>(loaded.value->folders.size());
    timing.bookmarks = static_cast<long>(loaded.value->bookmarks.size());
  }
  timing.ok = true;
  return timing;
}

SnapshotTiming sqliteSnapshot(const std::string& database, int repeats, const LoadRunner& runner) {
  SnapshotTiming timing;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    timing.error = "cannot open " + database;
    sqlite3_close(db);
    return timing;
  }
  const std::string cache = "PRAGMA cache_size=-" + std::to_string(SqliteEngine::kCacheKib);
  sqlite3_exec(db, cache.c_str(), nullptr, nullptr, nullptr);
  timing.seconds = 1e300;
  timing.ok = true;
  for (int i = 0; i < repeats && timing.ok; ++i) {
    repo::Snapshot snapshot;
    const auto start = Clock::now();
    run(runner, [&] { timing.ok = loadFromSqlite(db, snapshot); });
    timing.seconds = std::min(timing.seconds, secondsSince(start));
    timing.folders = static_cast<long>(snapshot.folders.size());
    timing.bookmarks = static_cast<long>(snapshot.bookmarks.size());
  }
  if (!timing.ok) timing.error = sqlite3_errmsg(db);
  sqlite3_close(db);
  return timing;
}

}  // namespace vellico::bench
