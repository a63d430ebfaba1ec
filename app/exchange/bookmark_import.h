// Importing a read bookmark file into the two tables, with no window: the
// program shows the progress in its progress window, the command line on
// standard error, both through the callback.
//
// One import is one batch of the repository (repository/bookmark_repository.h),
// one transaction over every table: everything is written or nothing is.
// Titles, folder names, notes and tags are kept whole. Folders merge by name,
// letter case aside, with each other and with folders already there;
// bookmarks outside any folder are Unfiled (no folder). A bookmark whose
// address is already in its folder is skipped, so importing the same file
// again adds nothing.
#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>
#include <functional>

#include "app/exchange/bookmark_file.h"

namespace vellico::repository {
class BookmarkRepository;
}  // namespace vellico::repository

namespace vellico::app {

struct ImportCounts {
  int added = 0;                // bookmarks written
  int foldersAdded = 0;         // folders written (the others merged with one there)
  int alreadyThere = 0;         // skipped: the address is already in that folder
  SkippedWhileReading skipped;  // skipped by kind while reading the file
  int addressTooLong = 0;       // skipped: longer than the address field once stored
  // Folders of the file that joined one of the same name (letter case
  // aside): one already there, or one the file made before; as shown.
  QStringList foldersMerged;
  QStringList tooLong;  // the titles (or addresses) of the ones too long
  // Texts cut to fit the fixed-width fields of FOLDER and VELLIC (kept whole
  // beside them).
  int titlesCut = 0;
  int notesCut = 0;
  int folderNamesCut = 0;
};

// Called now and then with how many of `total` bookmarks are done, last
// with done == total.
using ImportProgress = std::function<void(std::size_t done, std::size_t total)>;

struct ImportOutcome {
  bool ok = false;
  QString error;  // what went wrong; nothing was written
  ImportCounts counts;
};

ImportOutcome importBookmarks(repository::BookmarkRepository& repository, const BookmarkFile& file,
                              const ImportProgress& progress = {});
// The same through a repository on the current directory's data files.
ImportOutcome importBookmarks(const BookmarkFile& file, const ImportProgress& progress = {});

// Reads and imports the file at `path`.
ImportOutcome importBookmarkFile(const QString& path, const ImportProgress& progress = {});

// The counts as lines of text for the user, for example:
//   Added: 12 bookmarks, 3 new folders
//   Folders merged by name: News, Work
//   Skipped as already there: 2
//   Skipped by kind: 1 separator, 2 "javascript:" bookmarklets
//   Cut to fit the data files' fields, kept whole beside them: 1 title
QString describeImportCounts(const ImportCounts& counts);

}  // namespace vellico::app
