// Importing a read bookmark file into the two tables, with no window: the
// program shows the progress in its progress window, the command line on
// standard error, both through the callback.
//
// One import is one transaction over both tables: everything is written or
// nothing is. Folders merge by name as the folder key compares (letter case
// ignored), with each other and with folders already there; bookmarks outside
// any folder go to the folder "Unfiled". A bookmark whose address is already
// in its folder is skipped, so importing the same file again adds nothing.
//
// REQUIRES: both tables are open (through `data::checkOpen` in the program, through
// ExchangeTables elsewhere). The record buffers are used as work space.
#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>
#include <functional>

#include "app/exchange/bookmark_file.h"

namespace vellico::app {

// The folder of bookmarks that no folder of the file holds.
inline constexpr char kUnfiledFolder[] = "Unfiled";

struct ImportCounts {
  int added = 0;                // bookmarks written
  int foldersAdded = 0;         // folders written (the others merged with one there)
  int alreadyThere = 0;         // skipped: the address is already in that folder
  SkippedWhileReading skipped;  // skipped by kind while reading the file
  int addressTooLong = 0;       // skipped: longer than the address field once stored
  int cut = 0;                  // bookmarks and folders whose texts were cut to their fields
  int cutTitles = 0;            // of them: titles (kept whole in the notes)
  int cutFolderNames = 0;       // folder names
  int cutNotes = 0;             // notes
  // Folders of the file that joined one of the same name (letter case
  // aside): one already there, or one the file made before; as shown.
  QStringList foldersMerged;
  QStringList tooLong;  // the titles (or addresses) of the ones too long
};

// Called now and then with how many of `total` bookmarks are done, last
// with done == total.
using ImportProgress = std::function<void(std::size_t done, std::size_t total)>;

struct ImportOutcome {
  bool ok = false;
  QString error;  // what went wrong; nothing was written
  ImportCounts counts;
};

ImportOutcome importBookmarks(const BookmarkFile& file, const ImportProgress& progress = {});

// Reads and imports the file at `path`.
ImportOutcome importBookmarkFile(const QString& path, const ImportProgress& progress = {});

// The counts as lines of text for the user, for example:
//   Added: 12 bookmarks, 3 new folders
//   Folders merged by name: News, Work
//   Skipped as already there: 2
//   Skipped by kind: 1 separator, 2 "javascript:" bookmarklets
//   Cut to fit: 2 (1 title, 1 folder name)
QString describeImportCounts(const ImportCounts& counts);

}  // namespace vellico::app
