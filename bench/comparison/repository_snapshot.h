// The program's own snapshot load, the one read the main window's tree and
// the command line start from: every folder and bookmark whole, through the
// repository (repository/bookmark_repository.h), beside SQLite reading the
// same rows into the same values (repository::Snapshot: decoded texts,
// folder ids, bookmarks grouped by folder in record order).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "bench/comparison/bookmark_data.h"

namespace vellico::bench {

// Runs one load; the callgrind runs pass the function that their counting
// is switched on in.
using LoadRunner = std::function<void(const std::function<void()>& load)>;

struct SnapshotTiming {
  bool ok = false;
  std::string error;
  double seconds = 0;  // the best load
  long folders = 0;
  long bookmarks = 0;
};

// Imports `rows` over `folders` folders into an empty data folder through
// the repository (as `vellico import` does), opens it again as the windows
// do and loads the snapshot `repeats` times. The store is one per process
// and makes the data folder current: run it in a process of its own.
SnapshotTiming repositorySnapshot(const std::string& folder, const std::vector<Bookmark>& rows,
                                  int folders, int repeats, const LoadRunner& runner = {});

// The same values from the comparison's SQLite file (made by its bulk
// insert): `SELECT ... ORDER BY rowid` of both tables, read into a snapshot.
// SQLite has the comparison's page cache (the store's budget).
SnapshotTiming sqliteSnapshot(const std::string& database, int repeats,
                              const LoadRunner& runner = {});

}  // namespace vellico::bench
