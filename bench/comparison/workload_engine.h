// What one engine does for each workload of the comparison. The store and
// SQLite each implement it over the same bookmark-shaped rows, so that the
// driver times the same work on both.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bench/comparison/bookmark_data.h"

namespace vellico::bench {

// What the main window holds after reading both tables: every folder with
// its position, every bookmark with its position and its four texts, blanks
// at the end taken off. Both engines fill the same shape, so that each pays
// for the same copies.
struct SnapshotFolder {
  std::string name;
  std::string position;
};
struct SnapshotBookmark {
  std::string position;
  std::string title;
  std::string folder;
  std::string address;
  std::string notes;
};
struct Snapshot {
  std::vector<SnapshotFolder> folders;
  std::vector<SnapshotBookmark> bookmarks;
};

// What a snapshot load saw, to check that both engines read the same.
struct SnapshotCounts {
  long folders = 0;
  long bookmarks = 0;
  long long textBytes = 0;
  bool operator==(const SnapshotCounts&) const = default;
};
inline SnapshotCounts countsOf(const Snapshot& snapshot) {
  SnapshotCounts counts;
  counts.folders = static_cast<long>(snapshot.folders.size());
  counts.bookmarks = static_cast<long>(snapshot.bookmarks.size());
  for (const SnapshotFolder& f : snapshot.folders) counts.textBytes += f.name.size();
  for (const SnapshotBookmark& b : snapshot.bookmarks)
    counts.textBytes += b.title.size() + b.folder.size() + b.address.size() + b.notes.size();
  return counts;
}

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
  // The same as a program reads a pass of records: for the store in a read
  // pass (one lock and header check per batch of reads); a single SELECT is
  // one read transaction already, so SQLite's is its scan.
  virtual long scanInPass() { return scan(); }
  // Random exact folder lookups; returns the number found.
  virtual long lookups(int count, int folders, std::uint64_t seed) = 0;
  // The reads of the main window's tree rebuild: every folder in key order,
  // then every bookmark in record order, into `snapshot` (emptied first).
  // False on a failed read.
  virtual bool snapshotLoad(Snapshot& snapshot) = 0;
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
