// How `list` and `search` print bookmarks: one a line, folder, title and
// address separated by tabs; or, with --json, one JSON array of objects with
// the keys "folder", "title", "address" and "notes". Texts are decoded from
// their stored form to UTF-8 either way.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "app/cli/command_line_records.h"

namespace vellico::app {

class BookmarkPrinter {
 public:
  BookmarkPrinter(std::FILE* out, bool json) : out_(out), json_(json) {}

  void print(const StoredBookmark& bookmark);
  // Ends the output (closes the JSON array); true when all of it was written.
  bool finish();
  std::size_t count() const { return count_; }

 private:
  std::FILE* out_;
  bool json_;
  std::size_t count_ = 0;
};

// `text` as a JSON string, quotes included.
std::string jsonString(std::string_view text);

// `text` with every control character (tab, line end, ...) as a blank, so
// that it stays one field of one line.
std::string oneLineField(std::string_view text);

}  // namespace vellico::app
