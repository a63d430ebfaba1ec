#include "app/exchange/bookmark_export.h"

#include <QFile>
#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>

#include "app/exchange/file_replacement.h"
#include "repository/bookmark_repository.h"

namespace vellico::app {
namespace {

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

BookmarkCollection collectionOf(const repository::Snapshot& snapshot) {
  BookmarkCollection collection;
  std::unordered_map<repository::FolderId, std::size_t> indexOf;
  for (const repository::Folder& folder : snapshot.folders) {
    indexOf[folder.id] = collection.folders.size();
    collection.folders.push_back({folder.shownName(), {}});
  }
  ExportFolder unfiled;
  for (const repository::Bookmark& bookmark : snapshot.bookmarks) {
    ExportBookmark exported{bookmark.title, bookmark.address, bookmark.notes};
    const auto known = indexOf.find(bookmark.folder);
    if (known == indexOf.end()) {
      unfiled.bookmarks.push_back(std::move(exported));
    } else {
      collection.folders[known->second].bookmarks.push_back(std::move(exported));
    }
  }
  if (!unfiled.bookmarks.empty()) collection.folders.push_back(std::move(unfiled));
  return collection;
}

CollectionReading readBookmarkCollection(repository::BookmarkRepository& repository) {
  CollectionReading reading;
  repository::Outcome<repository::Snapshot> loaded = repository.load();
  if (!loaded.ok()) {
    reading.error = loaded.result.message;
    return reading;
  }
  reading.collection = collectionOf(*loaded.value);
  return reading;
}

CollectionReading readBookmarkCollection() {
  auto opened = repository::BookmarkRepository::open({}, repository::OpenMode::kReadWriteCreate);
  if (!opened.ok()) {
    CollectionReading reading;
    reading.error = opened.result.message;
    return reading;
  }
  return readBookmarkCollection(**opened.value);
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
  auto opened = repository::BookmarkRepository::open({}, repository::OpenMode::kReadWriteCreate);
  if (!opened.ok()) {
    ExportOutcome outcome;
    outcome.error = opened.result.message + QStringLiteral("; nothing was exported.");
    return outcome;
  }
  return exportBookmarks(**opened.value, path, progress);
}

ExportOutcome exportBookmarks(repository::BookmarkRepository& repository, const QString& path,
                              const ExportProgress& progress) {
  CollectionReading reading = readBookmarkCollection(repository);
  if (!reading.collection) {
    ExportOutcome outcome;
    outcome.error = reading.error + QStringLiteral("; nothing was exported.");
    return outcome;
  }
  return exportBookmarks(*reading.collection, path, progress);
}

ExportOutcome exportBookmarks(const BookmarkCollection& collection, const QString& path,
                              const ExportProgress& progress) {
  ExportOutcome outcome;
  std::size_t total = 0;
  for (const ExportFolder& folder : collection.folders) {
    total += folder.bookmarks.size();
    if (!folder.name.isEmpty()) ++outcome.counts.folders;
  }
  if (progress) progress(0, total);
  const QByteArray html = writeNetscapeHtml(collection);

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
