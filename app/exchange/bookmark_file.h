// Reading the bookmark files that browsers write, into one flat list of
// bookmarks each with the folder that directly holds it.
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

namespace vellico::app {

enum class BookmarkFileFormat { kNetscapeHtml, kFirefoxJson, kChromiumJson };

// "Netscape bookmark HTML", "Firefox JSON backup", "Chromium bookmarks".
QString formatName(BookmarkFileFormat format);

struct ReadBookmark {
  QString folder;  // name of the folder that directly holds it; empty: none
  QString title;
  QString address;
  QString description;
  QStringList tags;
};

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
  // Every folder that directly holds a bookmark or holds nothing at all, in
  // the order of the file; a folder that only holds other folders is a
  // container and not listed. Names may repeat.
  QStringList folders;
  std::vector<ReadBookmark> bookmarks;  // in the order of the file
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
