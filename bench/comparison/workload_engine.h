// What one engine does for each workload of the comparison. The store and
// SQLite each implement it over the same bookmark-shaped rows, so that the
// driver times the same work on both.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bench/comparison/bookmark_data.h"

namespace vellico::bench {

// What a tree build saw, to check that both engines read the same.
struct TreeCounts {
  long folders = 0;
  long expandable = 0;
  long bookmarksListed = 0;
  bool operator==(const TreeCounts&) const = default;
};

class WorkloadEngine {
 public:
  virtual ~WorkloadEngine() = default;
  // Creates the empty tables in the engine's folder and opens them.
  virtual bool create() = 0;
  virtual bool open() = 0;
  virtual void close() = 0;
  // `folders` folders, then the bookmarks over them, in one transaction.
  // The rows are made beforehand so that only the engine's work is timed.
  virtual bool bulkInsert(const std::vector<Bookmark>& bookmarks, int folders) = 0;
  // `count` bookmarks from index `first` on, each committed on its own.
  // Returns how many went in.
  virtual int durableInserts(int first, int count, int folders) = 0;
  // Every bookmark in folder order, each record loaded whole; returns the
  // number read.
  virtual long scan() = 0;
  // Random exact folder lookups; returns the number found.
  virtual long lookups(int count, int folders, std::uint64_t seed) = 0;
  // The reads of a tree build: every folder in key order, a probe of each
  // folder's first bookmark, all bookmarks of the first `expanded` folders.
  virtual TreeCounts treeLoad(int expanded) = 0;
  // One bookmark, committed on its own.
  virtual bool addBookmark(const Bookmark& bookmark) = 0;
  // Bookmarks whose folder is exactly `folder`, read through the folder key.
  virtual long countInFolder(const std::string& folder) = 0;
  // Reads the first bookmark at or after `folder` in folder order, as the
  // tree's probe does; false on a failed read (the end is not a failure).
  virtual bool probe(const std::string& folder) = 0;
  // Bytes on disk of the engine's files.
  virtual std::int64_t bytesOnDisk() const = 0;
  // The last failure, for the report.
  virtual std::string lastError() const = 0;
};

}  // namespace vellico::bench
