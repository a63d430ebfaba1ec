#include "app/cli/command_line_output.h"

#include "app/cli/command_line_text.h"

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

void BookmarkPrinter::print(const StoredBookmark& bookmark) {
  const std::string folder = shownField(bookmark.folder);
  const std::string title = shownField(bookmark.title);
  const std::string address = shownAddress(bookmark.address);
  if (json_) {
    write(out_, count_ == 0 ? "[\n  {" : ",\n  {");
    write(out_, "\"folder\": " + jsonString(folder));
    write(out_, ", \"title\": " + jsonString(title));
    write(out_, ", \"address\": " + jsonString(address));
    write(out_, ", \"notes\": " + jsonString(shownNotes(bookmark.notes)) + "}");
  } else {
    write(out_,
          oneLineField(folder) + '\t' + oneLineField(title) + '\t' + oneLineField(address) + '\n');
  }
  ++count_;
}

bool BookmarkPrinter::finish() {
  if (json_) write(out_, count_ == 0 ? "[]\n" : "\n]\n");
  return std::fflush(out_) == 0 && std::ferror(out_) == 0;
}

}  // namespace vellico::app
