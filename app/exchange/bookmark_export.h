// Exporting the bookmarks, read from the repository's snapshot, as a
// Netscape bookmark HTML file (UTF-8), the format that Firefox, Chromium and
// the other browsers import. No window.
//
// Each folder becomes an H3 heading holding its bookmarks, in the snapshot's
// order; titles and folder names are whole, notes become the bookmarks'
// descriptions, every text is escaped. Bookmarks without a folder come after
// the folders, outside any heading.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "repository/bookmark_values.h"

namespace vellico::repository {
class BookmarkRepository;
}  // namespace vellico::repository

namespace vellico::app {

struct ExportBookmark {
  QString title;
  QString address;
  QString notes;  // lines separated by "\n"
};

struct ExportFolder {
  QString name;  // empty: bookmarks that belong to no folder
  std::vector<ExportBookmark> bookmarks;
};

// Folders in the snapshot's order, each with its bookmarks; last, when there
// are any, the Unfiled bookmarks (a folder with an empty name).
struct BookmarkCollection {
  std::vector<ExportFolder> folders;
};

struct CollectionReading {
  std::optional<BookmarkCollection> collection;
  QString error;
};

// The collection of one snapshot.
BookmarkCollection collectionOf(const repository::Snapshot& snapshot);
// Reads a snapshot (under the tables' locks, so that another copy's write
// does not land halfway through), from `repository` or from a repository on
// the current directory's data files.
CollectionReading readBookmarkCollection(repository::BookmarkRepository& repository);
CollectionReading readBookmarkCollection();

// The file's bytes.
QByteArray writeNetscapeHtml(const BookmarkCollection& collection);

struct ExportCounts {
  int folders = 0;
  int bookmarks = 0;
};

// Called now and then with how many of `total` bookmarks are done.
using ExportProgress = std::function<void(std::size_t done, std::size_t total)>;

struct ExportOutcome {
  bool ok = false;
  QString error;  // what went wrong; an existing file at the path is left as it was
  ExportCounts counts;
};

// Reads the tables and writes the file at `path` in one step (the old file,
// if any, is replaced only once the new one is complete).
ExportOutcome exportBookmarks(repository::BookmarkRepository& repository, const QString& path,
                              const ExportProgress& progress = {});
ExportOutcome exportBookmarks(const QString& path, const ExportProgress& progress = {});
// Writes `collection` at `path` in one step.
ExportOutcome exportBookmarks(const BookmarkCollection& collection, const QString& path,
                              const ExportProgress& progress = {});

// "Exported 12 bookmarks in 3 folders to FILE".
QString describeExportCounts(const ExportCounts& counts, const QString& path);

}  // namespace vellico::app
