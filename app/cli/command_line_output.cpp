#include "app/cli/command_line_output.h"

namespace vellico::app {
namespace {

void write(std::FILE* out, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), out);
}

}  // namespace

std::string jsonString(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string json = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        json += "\\\"";
        break;
      case '\\':
        json += "\\\\";
        break;
      case '\n':
        json += "\\n";
        break;
      case '\r':
        json += "\\r";
        break;
      case '\t':
        json += "\\t";
        break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          json += "\\u00";
          json += kHex[byte >> 4];
          json += kHex[byte & 0xF];
        } else {
          json += c;
        }
    }
  }
  json += '"';
  return json;
}

std::string oneLineField(std::string_view text) {
  std::string line(text);
  for (char& c : line) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = ' ';
  }
  return line;
}

namespace {

std::string utf8(const QString& text) {
  return text.toUtf8().toStdString();
}

std::string jsonArray(const QStringList& texts) {
  std::string json = "[";
  for (qsizetype i = 0; i < texts.size(); ++i) {
    if (i > 0) json += ", ";
    json += jsonString(utf8(texts[i]));
  }
  return json + "]";
}

}  // namespace

void BookmarkPrinter::print(const repository::Snapshot& snapshot,
                            const repository::Bookmark& bookmark) {
  QStringList path;
  for (const repository::Folder* folder = snapshot.folder(bookmark.folder);
       folder != nullptr && path.size() <= repository::Snapshot::kDeepest;
       folder = snapshot.folder(folder->parent))
    path.prepend(folder->shownName());
  const std::string title = utf8(bookmark.title);
  const std::string address = utf8(bookmark.address);
  if (json_) {
    const repository::Folder* folder = snapshot.folder(bookmark.folder);
    write(out_, count_ == 0 ? "[\n  {" : ",\n  {");
    write(out_, "\"folder\": " + jsonString(folder ? utf8(folder->shownName())
                                                   : std::string(repository::kUnfiledCaption)));
    write(out_, ", \"title\": " + jsonString(title));
    write(out_, ", \"address\": " + jsonString(address));
    write(out_, ", \"notes\": " + jsonString(utf8(bookmark.notes)));
    write(out_, ", \"path\": " + jsonArray(path));
    write(out_, ", \"tags\": " + jsonArray(bookmark.tags));
    write(out_, ", \"added\": " +
                    (bookmark.added.isValid()
                         ? jsonString(utf8(bookmark.added.toUTC().toString(Qt::ISODate)))
                         : std::string("null")) +
                    "}");
  } else {
    const QString shownPath = path.isEmpty() ? QLatin1String(repository::kUnfiledCaption)
                                             : path.join(QStringLiteral(" / "));
    write(out_, oneLineField(utf8(shownPath)) + '\t' + oneLineField(title) + '\t' +
                    oneLineField(address) + '\n');
  }
  ++count_;
}

bool BookmarkPrinter::finish() {
  if (json_) write(out_, count_ == 0 ? "[]\n" : "\n]\n");
  return std::fflush(out_) == 0 && std::ferror(out_) == 0;
}

}  // namespace vellico::app
