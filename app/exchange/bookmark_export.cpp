#include "app/exchange/bookmark_export.h"

#include <QFile>
#include <algorithm>
#include <map>
#include <string>

#include "app/exchange/exchange_tables.h"
#include "app/exchange/file_replacement.h"
#include "data/referential_integrity.h"
#include "data/table_declarations.h"
#include "repository/field_text.h"
#include "runtime/error_codes.h"
#include "runtime/error_state.h"
#include "runtime/fixed_text.h"
#include "store/operations.h"
#include "store/transaction_frame.h"

namespace vellico::app {
namespace {

using runtime::lastError;

// Notes are kept with CR LF line ends; a file has plain line feeds.
QString notesOf(std::string_view stored) {
  QString notes = platform::decodeFieldText(stored);
  notes.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  return notes;
}

// The reference that stands for the character `c` in HTML, or empty when it
// is written as it is. Line feeds and the other control characters become
// references so that each entry stays on its line and parsers keep them
// (they replace raw controls and read a raw CR as a line feed); so do
// noncharacters, which parsers replace as text but not as references. HTML
// reads the references 0x80-0x9F as Windows-1252 characters, so of the C1
// controls only the five 1252 leaves unassigned come back as they were.
QByteArray referenceFor(char32_t c) {
  switch (c) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '"':
      return "&quot;";
    default:
      if ((c < 0x20 && c != '\t') || (c >= 0x7F && c <= 0x9F)) {
        return "&#" + QByteArray::number(c) + ';';
      }
      if ((c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE) {
        return "&#x" + QByteArray::number(c, 16).toUpper() + ';';
      }
      return {};
  }
}

// `text` as UTF-8, escaped for HTML content and attribute values.
void appendEscapedText(QByteArray& out, const QString& text) {
  qsizetype start = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    const bool pair = c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
    const char32_t point = pair ? QChar::surrogateToUcs4(c, text[i + 1]) : c.unicode();
    const QByteArray reference = referenceFor(point);
    if (reference.isEmpty()) {
      if (pair) ++i;
      continue;
    }
    out += QStringView(text).mid(start, i - start).toUtf8();
    out += reference;
    if (pair) ++i;
    start = i + 1;
  }
  out += QStringView(text).mid(start).toUtf8();
}

void indent(QByteArray& out, int depth) {
  out += QByteArray(4 * depth, ' ');
}

}  // namespace

CollectionReading readBookmarkCollection() {
  CollectionReading reading;
  store::TableDeclaration* const tables[] = {&data::folderTable, &data::bookmarkTable};
  if (store::beginTransaction(data::kTransactionLockSeconds, tables) != 0) {
    reading.error = QStringLiteral(
                        "The bookmark files are busy (another copy of Vellico may be "
                        "writing to them): %1")
                        .arg(storeErrorText());
    store::rollbackTransaction();
    return reading;
  }
  BookmarkCollection collection;
  std::map<std::string, std::size_t> folderIndex;  // stored name -> place in the collection
  const auto failed = [&reading](const char* what) {
    reading.error = QStringLiteral("%1: %2").arg(QLatin1String(what), storeErrorText());
    store::rollbackTransaction();
    return reading;
  };

  store::SetKey(data::folKeyFolder);
  if (lastError() != 0) return failed("Cannot read the folders");
  for (;;) {
    store::Next(data::folderTable);
    if (lastError() == ErrorCode::kRecordNotAvailable) break;
    if (lastError() != 0) return failed("Cannot read the folders");
    const std::string name(data::folFolder().trimmed());
    folderIndex.emplace(name, collection.folders.size());
    collection.folders.push_back({platform::decodeFieldText(name), {}});
  }

  // In file order, which is the order they were added; each to the folder
  // whose name it holds exactly, as the tree shows it.
  std::vector<ExportFolder> orphans;  // blank folder first, then unknown names
  std::map<std::string, std::size_t> orphanIndex;
  store::SetFile(data::bookmarkTable);
  if (lastError() != 0) return failed("Cannot read the bookmarks");
  for (;;) {
    store::Next(data::bookmarkTable);
    if (lastError() == ErrorCode::kRecordNotAvailable) break;
    if (lastError() != 0) return failed("Cannot read the bookmarks");
    const std::string folder(data::velFolder().trimmed());
    ExportBookmark bookmark{platform::decodeFieldText(data::velTitle().text()),
                            platform::decodeAddress(data::velAddress().text()),
                            notesOf(data::velNotes().text())};
    if (const auto known = folderIndex.find(folder); known != folderIndex.end()) {
      collection.folders[known->second].bookmarks.push_back(std::move(bookmark));
      continue;
    }
    auto [place, added] = orphanIndex.emplace(folder, orphans.size());
    if (added) orphans.push_back({platform::decodeFieldText(folder), {}});
    orphans[place->second].bookmarks.push_back(std::move(bookmark));
  }
  store::rollbackTransaction();  // nothing was changed; this lets go of the locks

  // Folders that have no record yet hold bookmarks get their heading, and
  // the bookmarks of no folder come last.
  std::stable_sort(orphans.begin(), orphans.end(),
                   [](const ExportFolder& a, const ExportFolder& b) {
                     return !a.name.isEmpty() && b.name.isEmpty();
                   });
  for (ExportFolder& orphan : orphans) collection.folders.push_back(std::move(orphan));
  reading.collection = std::move(collection);
  return reading;
}

QByteArray writeNetscapeHtml(const BookmarkCollection& collection) {
  QByteArray out;
  out +=
      "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
      "<!-- This is an automatically generated file.\n"
      "     It will be read and overwritten.\n"
      "     DO NOT EDIT! -->\n"
      "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
      "<TITLE>Bookmarks</TITLE>\n"
      "<H1>Bookmarks</H1>\n"
      "<DL><p>\n";
  const auto writeBookmark = [&out](const ExportBookmark& bookmark, int depth) {
    indent(out, depth);
    out += "<DT><A HREF=\"";
    appendEscapedText(out, bookmark.address);
    out += "\">";
    appendEscapedText(out, bookmark.title);
    out += "</A>\n";
    if (!bookmark.notes.isEmpty()) {
      indent(out, depth);
      out += "<DD>";
      appendEscapedText(out, bookmark.notes);
      out += '\n';
    }
  };
  for (const ExportFolder& folder : collection.folders) {
    if (folder.name.isEmpty()) {
      for (const ExportBookmark& bookmark : folder.bookmarks) writeBookmark(bookmark, 1);
      continue;
    }
    indent(out, 1);
    out += "<DT><H3>";
    appendEscapedText(out, folder.name);
    out += "</H3>\n";
    indent(out, 1);
    out += "<DL><p>\n";
    for (const ExportBookmark& bookmark : folder.bookmarks) writeBookmark(bookmark, 2);
    indent(out, 1);
    out += "</DL><p>\n";
  }
  out += "</DL><p>\n";
  return out;
}

ExportOutcome exportBookmarks(const QString& path, const ExportProgress& progress) {
  ExportOutcome outcome;
  CollectionReading reading = readBookmarkCollection();
  if (!reading.collection) {
    outcome.error = reading.error + QStringLiteral("; nothing was exported.");
    return outcome;
  }
  std::size_t total = 0;
  for (const ExportFolder& folder : reading.collection->folders) {
    total += folder.bookmarks.size();
    if (!folder.name.isEmpty()) ++outcome.counts.folders;
  }
  if (progress) progress(0, total);
  const QByteArray html = writeNetscapeHtml(*reading.collection);

  const std::string failure = replaceFileWhole(
      QFile::encodeName(path).toStdString(),
      std::string_view(html.constData(), static_cast<std::size_t>(html.size())),
      [&progress, total](std::size_t written, std::size_t size) {
        if (progress) {
          progress(static_cast<std::size_t>(static_cast<double>(written) / size * total), total);
        }
      });
  if (!failure.empty()) {
    outcome.error = QStringLiteral("%1: %2; nothing was exported.")
                        .arg(path, QString::fromLocal8Bit(failure.c_str()));
    return outcome;
  }
  outcome.counts.bookmarks = static_cast<int>(total);
  outcome.ok = true;
  if (progress) progress(total, total);
  return outcome;
}

QString describeExportCounts(const ExportCounts& counts, const QString& path) {
  return QStringLiteral("Exported %1 %2 in %3 %4 to %5")
      .arg(counts.bookmarks)
      .arg(QLatin1String(counts.bookmarks == 1 ? "bookmark" : "bookmarks"))
      .arg(counts.folders)
      .arg(QLatin1String(counts.folders == 1 ? "folder" : "folders"), path);
}

}  // namespace vellico::app
