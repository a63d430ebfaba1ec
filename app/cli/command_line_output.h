// How `list` and `search` print bookmarks: one a line, the folder's path
// (whole names joined by " / "; "Unfiled" for the bookmarks without a
// folder), the whole title and the address separated by tabs; or, with
// --json, one JSON array of objects with the keys "folder" (its own folder's
// whole name, or "Unfiled"), "title", "address", "notes", "path" (the whole
// names, outermost first; empty for Unfiled), "tags" and "added" (ISO 8601,
// null when not known). Texts in UTF-8 either way. A folder that is itself
// named "Unfiled" shows as "Unfiled (folder)".
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <unordered_map>

#include "repository/bookmark_values.h"

namespace vellico::app {

class BookmarkPrinter {
 public:
  BookmarkPrinter(std::FILE* out, bool json) : out_(out), json_(json) {}

  // `snapshot` gives the folders: the same folders for every call.
  void print(const repository::Snapshot& snapshot, const repository::Bookmark& bookmark);
  // Ends the output (closes the JSON array); true when all of it was written.
  bool finish();
  std::size_t count() const { return count_; }

 private:
  std::FILE* out_;
  bool json_;
  std::size_t count_ = 0;
  // Each folder's path and shown name, found once.
  struct FolderText {
    QStringList path;
    QString name;
  };
  const FolderText& folderText(const repository::Snapshot& snapshot, repository::FolderId id);
  std::unordered_map<repository::FolderId, FolderText> folders_;
};

// `text` as a JSON string, quotes included; C1 controls and bidirectional
// overrides escaped.
std::string jsonString(std::string_view text);

// `text` with every control character (tab, line end, C1 controls, ...) and
// bidirectional override as a blank, so that it stays one field of one line
// and cannot steer the terminal or reorder what it shows.
std::string oneLineField(std::string_view text);

}  // namespace vellico::app
