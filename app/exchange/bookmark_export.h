// Exporting the repository's snapshot as a Netscape bookmark HTML file
// (UTF-8), the format that Firefox, Chromium and the other browsers import.
// No window.
//
// Each folder becomes an H3 heading holding its folders and bookmarks;
// titles and folder names are decoded (every character as the user sees
// it), notes become the bookmarks' descriptions, every text is escaped.
// Bookmarks without a folder are at the top, outside any heading.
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

struct CollectionReading {
  std::optional<repository::Snapshot> snapshot;
  QString error;
};

// The snapshot of `repository`, or of a repository on the current
// directory's data files, read under the tables' locks so that another
// copy's write does not land halfway through.
CollectionReading readBookmarkCollection(repository::BookmarkRepository& repository);
CollectionReading readBookmarkCollection();

// The file's bytes, as Firefox and Chromium write them: each folder an H3
// heading (with ADD_DATE and LAST_MODIFIED when known) and its list, in the
// snapshot's nesting and order; the toolbar marked PERSONAL_TOOLBAR_FOLDER
// and the other bookmarks UNFILED_BOOKMARKS_FOLDER, so that each browser
// puts them where they were; each bookmark an A with its dates, SHORTCUTURL
// (the keyword) and TAGS, and a DD with the notes; the Unfiled bookmarks at
// the top, where a browser's menu is. An address without a scheme
// ("www.example.com/page", as the capture keeps it) is written with
// "http://", which browsers need to keep it, and with VELLICO_ADDRESS holding
// the address as kept, which this program's import gives back.
QByteArray writeNetscapeHtml(const repository::Snapshot& snapshot);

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

// Reads the snapshot and writes the file at `path` in one step (the old
// file, if any, is replaced only once the new one is complete).
ExportOutcome exportBookmarks(const QString& path, const ExportProgress& progress = {});
// Writes `snapshot` at `path` in one step.
ExportOutcome exportBookmarks(const repository::Snapshot& snapshot, const QString& path,
                              const ExportProgress& progress = {});

// "Exported 12 bookmarks in 3 folders to FILE".
QString describeExportCounts(const ExportCounts& counts, const QString& path);

}  // namespace vellico::app
