// Reading the bookmark files that browsers write, into the tree of folders
// and bookmarks they hold, ready for the repository's import.
//
// Formats, told apart by their content (never by the file name):
// - the Netscape bookmark HTML that every browser exports (parsed with an
//   HTML5 parser, as browsers read it);
// - Firefox's JSON backup (a "text/x-moz-place-container" root);
// - Chromium's "Bookmarks" file (an object with "roots").
// Anything else, and a file that is cut short or damaged, is refused with a
// message that says what is wrong; nothing is half read.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <optional>
#include <vector>

#include "repository/bookmark_values.h"

namespace vellico::app {

enum class BookmarkFileFormat { kNetscapeHtml, kFirefoxJson, kChromiumJson };

// "Netscape bookmark HTML", "Firefox JSON backup", "Chromium bookmarks".
QString formatName(BookmarkFileFormat format);

// The names of the browsers' own root folders, the same whichever format
// they come from: the toolbar (Firefox's "Bookmarks Toolbar", Chromium's
// "Bookmarks bar"), the other bookmarks (Firefox's "Other Bookmarks", once
// "Unsorted Bookmarks"; Chromium's "Other bookmarks") and the mobile ones.
// The menu is no folder of its own: what it holds is at the top level, as
// in every browser's HTML export. Empty: an ordinary folder.
QString rootFolderName(repository::RootKind root);

// What was left out while reading, by kind.
struct SkippedWhileReading {
  int separators = 0;
  int placeQueries = 0;    // "place:" entries (Firefox's smart folders)
  int scripts = 0;         // "javascript:" bookmarklets
  int dataAddresses = 0;   // "data:" addresses
  int withoutAddress = 0;  // a bookmark entry with no address at all
};

struct BookmarkFile {
  BookmarkFileFormat format = BookmarkFileFormat::kNetscapeHtml;
  // The folders and bookmarks as the file nests and orders them, with their
  // dates, tags, keywords and descriptions (as notes). A root that holds
  // nothing is left out; every other folder is kept, empty or not.
  repository::ImportBatch batch;
  SkippedWhileReading skipped;
};

struct BookmarkFileReading {
  std::optional<BookmarkFile> file;  // set when the file was read
  // Why not, otherwise: from parseBookmarkFile a phrase to follow the
  // file's name ("is cut short: ..."), from readBookmarkFile a whole sentence.
  QString error;
};

// What a file may cost before it is refused: far beyond what browsers write,
// and low enough that a hostile file is refused quickly and in little memory.
struct ReadingLimits {
  std::size_t maxBytes = std::size_t{256} << 20;  // the whole file
  std::size_t maxDepth = 1000;                    // elements, or JSON values, inside each other
  std::size_t maxAttributes = 256;                // on one HTML element, or keys of one JSON object
  std::size_t maxListEntries = 1000000;           // entries of one folder
  // Entries of the whole file (bookmarks, folders, separators): what the
  // reading holds in memory grows with them more than with the bytes, and a
  // million of them stays within 2 GB.
  std::size_t maxEntries = 1000000;
};

// Reads `content` (the whole file).
BookmarkFileReading parseBookmarkFile(const QByteArray& content, const ReadingLimits& limits = {});
// Reads the file at `path`; errors name the file.
BookmarkFileReading readBookmarkFile(const QString& path, const ReadingLimits& limits = {});
// Reads the open file `fd` to its end (standard input, say); errors name it `name`.
BookmarkFileReading readBookmarkInput(int fd, const QString& name,
                                      const ReadingLimits& limits = {});

}  // namespace vellico::app
