/*
 * Prints bookmarks either as tab-separated lines or as a JSON array written piece by piece while
 * they arrive. Each text becomes UTF-8 first and then passes through the escaping of the chosen
 * shape; both shapes catch the same control and reordering characters, JSON with an escape, the
 * plain line with a blank. The running count decides how the array opens, separates and closes, so
 * finish() belongs once, after the last print(). A folder's texts are worked out at its first
 * bookmark and kept for later ones.
 */
#include "app/cli/command_line_output.h"

namespace vellico::app {
namespace {

// The result of fwrite is dropped: a failure leaves the stream's error flag set, and finish()
// reads that.
void write(std::FILE* out, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), out);
}

// The length of the UTF-8 sequence at `at` when it is a character that can
// steer a terminal or reorder what it shows: a C1 control (U+0080 to
// U+009F, some terminals obey them as escapes) or a bidirectional embedding,
// override or isolate (U+202A to U+202E, U+2066 to U+2069); else 0.
std::size_t steeringCharacterAt(std::string_view text, std::size_t at) {
  // Without the cast, a signed char holding 0xC2 would be negative and never equal the constants
  // below.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  if (at + 1 < text.size() && byte(0) == 0xC2 && byte(1) >= 0x80 && byte(1) <= 0x9F) return 2;
  if (at + 2 < text.size() && byte(0) == 0xE2) {
    if (byte(1) == 0x80 && byte(2) >= 0xAA && byte(2) <= 0xAE) return 3;
    if (byte(1) == 0x81 && byte(2) >= 0xA6 && byte(2) <= 0xA9) return 3;
  }
  return 0;
}

// The code point of the two- or three-byte sequence `steeringCharacterAt`
// found.
unsigned codePointAt(std::string_view text, std::size_t at, std::size_t length) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  // Joins the payload bits: C2 9B gives (0x02 << 6) | 0x1B = 0x9B.
  if (length == 2) return ((byte(0) & 0x1Fu) << 6) | (byte(1) & 0x3Fu);
  // For E2 80 AE this is 0x2000 | 0 | 0x2E = 0x202E.
  return ((byte(0) & 0x0Fu) << 12) | ((byte(1) & 0x3Fu) << 6) | (byte(2) & 0x3Fu);
}

}  // namespace

std::string jsonString(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string json = "\"";
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    const auto byte = static_cast<unsigned char>(c);
    // Escaped, so that the text stays exact and a terminal showing the
    // output is not steered by it.
    if (const std::size_t length = steeringCharacterAt(text, at)) {
      const unsigned point = codePointAt(text, at, length);
      json += "\\u";
      // Four digits, highest first: 0x202E is written as 202e. Each code point found here is below
      // 0x10000, so no surrogate pair is needed.
      for (int shift = 12; shift >= 0; shift -= 4) json += kHex[(point >> shift) & 0xF];
      // The loop's own ++at steps over the last byte of the sequence.
      at += length - 1;
      continue;
    }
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
  std::string line;
  line.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    // A whole sequence becomes one blank, so the result can be shorter than the input but never
    // longer.
    if (const std::size_t length = steeringCharacterAt(text, at)) {
      line += ' ';
      at += length - 1;
    } else {
      line += byte < 0x20 || byte == 0x7F ? ' ' : text[at];
    }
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

// The cache is keyed by the id alone, so a folder keeps the texts of the snapshot it was first
// seen in. The reference returned stays valid while the map grows, since unordered_map does not
// move its elements. An id without a folder is kept too, with the unfiled caption and an empty
// path.
const BookmarkPrinter::FolderText& BookmarkPrinter::folderText(const repository::Snapshot& snapshot,
                                                               repository::FolderId id) {
  if (const auto found = folders_.find(id); found != folders_.end()) return found->second;
  FolderText text;
  const repository::Folder* own = snapshot.folder(id);
  text.name = own ? own->shownName() : QString::fromLatin1(repository::kUnfiledCaption);
  // Climbs from the folder to its outermost parent, prepending each name. The size test ends the
  // climb after at most kDeepest + 1 names, even if parents form a circle.
  for (const repository::Folder* folder = own;
       folder != nullptr && text.path.size() <= repository::Snapshot::kDeepest;
       folder = snapshot.folder(folder->parent))
    text.path.prepend(folder->shownName());
  return folders_.emplace(id, std::move(text)).first->second;
}

void BookmarkPrinter::print(const repository::Snapshot& snapshot,
                            const repository::Bookmark& bookmark) {
  const FolderText& folder = folderText(snapshot, bookmark.folder);
  const QStringList& path = folder.path;
  const std::string title = utf8(bookmark.title);
  const std::string address = utf8(bookmark.address);
  if (json_) {
    // The separator is written before a bookmark, not after it, so nobody needs to know whether
    // another one follows.
    write(out_, count_ == 0 ? "[\n  {" : ",\n  {");
    write(out_, "\"folder\": " + jsonString(utf8(folder.name)));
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
  // With nothing printed, the opening bracket was never written, so the whole empty array is
  // written here.
  if (json_) write(out_, count_ == 0 ? "[]\n" : "\n]\n");
  // The flush brings out errors in text still buffered; ferror also remembers a write that failed
  // earlier.
  return std::fflush(out_) == 0 && std::ferror(out_) == 0;
}

}  // namespace vellico::app
