// The same workloads on SQLite: the four text columns of a bookmark, the
// folder table with a unique case-insensitive index that leaves blank names
// out, and the bookmark table's two case-insensitive indexes.
#pragma once

#include <cstdint>
#include <string>

#include "bench/comparison/workload_engine.h"

struct sqlite3;
struct sqlite3_stmt;

namespace vellico::bench {

class SqliteEngine final : public WorkloadEngine {
 public:
  // `journalMode` is "DELETE" or "WAL"; every commit is synchronous=FULL.
  // The page cache is as large as the store's budget for the unchanged
  // pages of one file (SQLite's default is 2 MB), so that neither side
  // reads its file again for want of memory the other was given.
  SqliteEngine(std::string folder, std::string journalMode)
      : folder_(std::move(folder)), journalMode_(std::move(journalMode)) {}
  ~SqliteEngine() override { close(); }

  bool create() override;
  bool open() override;
  void close() override;
  bool bulkInsert(const std::vector<Bookmark>& bookmarks, int folders) override;
  int durableInserts(int first, int count, int folders) override;
  long scan() override;
  long lookups(int count, int folders, std::uint64_t seed) override;
  bool snapshotLoad(Snapshot& snapshot) override;
  bool addBookmark(const Bookmark& bookmark) override;
  long countInFolder(const std::string& folder) override;
  bool probe(const std::string& folder) override;
  std::int64_t bytesOnDisk() const override;
  std::string lastError() const override { return error_; }

  // Whether the plan of `sql` reads through `index` without a sort of its
  // own; `plan` gets the plan's text.
  bool planUsesIndex(const char* sql, const char* index, std::string& plan);

  // SQLite's page cache in KiB (PRAGMA cache_size=-N).
  static const std::int64_t kCacheKib;

  static const char* const kScanSql;
  static const char* const kLookupSql;
  static const char* const kProbeSql;
  static const char* const kFoldersSql;
  static const char* const kSnapshotSql;

 private:
  bool exec(const char* sql);
  sqlite3_stmt* prepare(const char* sql);
  bool failed(const char* what);
  std::string path() const { return folder_ + "/bookmarks.db"; }

  std::string folder_;
  std::string journalMode_;
  std::string error_;
  sqlite3* db_ = nullptr;
  // Kept prepared across single adds and probes.
  sqlite3_stmt* probe_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
};

}  // namespace vellico::bench
