#include "app/exchange/bookmark_export.h"

#include <QFile>
#include <algorithm>
#include <map>
#include <set>
#include <string>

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

CollectionReading readBookmarkCollection(repository::BookmarkRepository& repository) {
  CollectionReading reading;
  repository::Outcome<repository::Snapshot> loaded = repository.load();
  if (!loaded.ok()) {
    reading.error = loaded.result.message;
    return reading;
  }
  reading.snapshot = std::move(*loaded.value);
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

namespace {

// "www.example.com/page" has no scheme; "mailto:x" and "https://x" do.
// "host:8080/path" is a host with a port, not a scheme.
bool hasScheme(const QString& address) {
  qsizetype at = 0;
  while (at < address.size() &&
         (address[at].isLetterOrNumber() || address[at] == u'+' || address[at] == u'-' ||
          address[at] == u'.') &&
         address[at].unicode() < 0x80) {
    ++at;
  }
  if (at == 0 || at >= address.size() || address[at] != u':' || !address[0].isLetter()) {
    return false;
  }
  if (QStringView(address).mid(at + 1, 2) == u"//") return true;
  const QStringView scheme = QStringView(address).left(at);
  return !scheme.contains(u'.') && !(at + 1 < address.size() && address[at + 1].isDigit());
}

void appendDate(QByteArray& out, const char* name, const QDateTime& date) {
  if (!date.isValid()) return;
  out += ' ';
  out += name;
  out += "=\"" + QByteArray::number(date.toSecsSinceEpoch()) + '"';
}

void appendAttribute(QByteArray& out, const char* name, const QString& value) {
  if (value.isEmpty()) return;
  out += ' ';
  out += name;
  out += "=\"";
  appendEscapedText(out, value);
  out += '"';
}

// One parent's folders and bookmarks in their shared order.
struct Child {
  int place;
  const repository::Folder* folder;
  const repository::Bookmark* bookmark;
};

class HtmlWriter {
 public:
  explicit HtmlWriter(const repository::Snapshot& snapshot) {
    for (const repository::Folder& folder : snapshot.folders) {
      children_[folder.parent].push_back({folder.place, &folder, nullptr});
    }
    for (const repository::Bookmark& bookmark : snapshot.bookmarks) {
      // A bookmark of a folder the snapshot does not hold is written where
      // the Unfiled ones are rather than lost.
      const repository::FolderId folder =
          snapshot.folder(bookmark.folder) != nullptr ? bookmark.folder : repository::kNoFolder;
      children_[folder].push_back({bookmark.place, nullptr, &bookmark});
    }
    for (auto& [parent, list] : children_) {
      std::stable_sort(list.begin(), list.end(),
                       [](const Child& a, const Child& b) { return a.place < b.place; });
    }
  }

  QByteArray write() {
    out_ +=
        "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
        "<!-- This is an automatically generated file.\n"
        "     It will be read and overwritten.\n"
        "     DO NOT EDIT! -->\n"
        "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
        "<TITLE>Bookmarks</TITLE>\n"
        "<H1>Bookmarks</H1>\n"
        "<DL><p>\n";
    writeChildren(repository::kNoFolder, 1);
    out_ += "</DL><p>\n";
    return std::move(out_);
  }

 private:
  void writeChildren(repository::FolderId parent, int depth) {
    const auto found = children_.find(parent);
    if (found == children_.end()) return;
    // Guards against a loop in damaged data: a folder is written once.
    for (const Child& child : found->second) {
      if (child.bookmark != nullptr) {
        writeBookmark(*child.bookmark, depth);
      } else if (written_.insert(child.folder->id).second) {
        writeFolder(*child.folder, depth);
      }
    }
  }

  void writeFolder(const repository::Folder& folder, int depth) {
    indent(out_, depth);
    out_ += "<DT><H3";
    appendDate(out_, "ADD_DATE", folder.added);
    appendDate(out_, "LAST_MODIFIED", folder.changed);
    if (folder.parent == repository::kNoFolder) {
      if (folder.root == repository::RootKind::kToolbar)
        out_ += " PERSONAL_TOOLBAR_FOLDER=\"true\"";
      if (folder.root == repository::RootKind::kOther) out_ += " UNFILED_BOOKMARKS_FOLDER=\"true\"";
    }
    out_ += '>';
    appendEscapedText(out_, folder.name);
    out_ += "</H3>\n";
    indent(out_, depth);
    out_ += "<DL><p>\n";
    writeChildren(folder.id, depth + 1);
    indent(out_, depth);
    out_ += "</DL><p>\n";
  }

  void writeBookmark(const repository::Bookmark& bookmark, int depth) {
    indent(out_, depth);
    out_ += "<DT><A HREF=\"";
    const QString address = bookmark.address.trimmed();
    if (!hasScheme(address)) out_ += "http://";
    appendEscapedText(out_, address);
    out_ += '"';
    // The address as kept, so that an import by this program gives it back
    // as it was; browsers pass over attributes they do not know.
    if (!hasScheme(address)) appendAttribute(out_, "VELLICO_ADDRESS", address);
    appendDate(out_, "ADD_DATE", bookmark.added);
    appendDate(out_, "LAST_MODIFIED", bookmark.changed);
    appendAttribute(out_, "SHORTCUTURL", bookmark.keyword);
    appendAttribute(out_, "TAGS", bookmark.tags.join(QLatin1Char(',')));
    out_ += '>';
    appendEscapedText(out_, bookmark.title);
    out_ += "</A>\n";
    if (!bookmark.notes.isEmpty()) {
      indent(out_, depth);
      out_ += "<DD>";
      appendEscapedText(out_, bookmark.notes);
      out_ += '\n';
    }
  }

  std::map<repository::FolderId, std::vector<Child>> children_;
  std::set<repository::FolderId> written_;
  QByteArray out_;
};

}  // namespace

QByteArray writeNetscapeHtml(const repository::Snapshot& snapshot) {
  return HtmlWriter(snapshot).write();
}

ExportOutcome exportBookmarks(const QString& path, const ExportProgress& progress) {
  CollectionReading reading = readBookmarkCollection();
  if (!reading.snapshot) {
    ExportOutcome outcome;
    outcome.error = reading.error + QStringLiteral("; nothing was exported.");
    return outcome;
  }
  return exportBookmarks(*reading.snapshot, path, progress);
}

ExportOutcome exportBookmarks(const repository::Snapshot& snapshot, const QString& path,
                              const ExportProgress& progress) {
  ExportOutcome outcome;
  const std::size_t total = snapshot.bookmarks.size();
  outcome.counts.folders = static_cast<int>(snapshot.folders.size());
  if (progress) progress(0, total);
  const QByteArray html = writeNetscapeHtml(snapshot);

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
