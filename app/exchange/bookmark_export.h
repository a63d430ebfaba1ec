// Exporting the two tables as a Netscape bookmark HTML file (UTF-8), the
// format that Firefox, Chromium and the other browsers import. No window.
//
// Each folder becomes an H3 heading holding its bookmarks; titles and folder
// names are decoded (every character as the user sees it), notes become the
// bookmarks' descriptions, every text is escaped. Bookmarks without a folder
// come after the folders, outside any heading.
//
// REQUIRES: both tables are open. The record buffers are used as work space.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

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

// Folders in the order of the folder key, each with its bookmarks in the
// order they were added; last, when there are any, the bookmarks whose
// folder is blank. A bookmark whose folder names no folder record gets a
// heading of that name after the folders.
struct BookmarkCollection {
  std::vector<ExportFolder> folders;
};

struct CollectionReading {
  std::optional<BookmarkCollection> collection;
  QString error;
};

// Reads both tables, under one transaction's locks so that another copy's
// write does not land halfway through.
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
ExportOutcome exportBookmarks(const QString& path, const ExportProgress& progress = {});

// "Exported 12 bookmarks in 3 folders to FILE".
QString describeExportCounts(const ExportCounts& counts, const QString& path);

}  // namespace vellico::app
