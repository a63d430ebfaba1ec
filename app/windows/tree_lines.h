// The tree's lines: one entry per visible line (the hint line, folders,
// their bookmarks, Unfiled), built from a snapshot, and the folders the user
// expanded, which a rebuild keeps expanded. While a find is set the lines
// show only the bookmarks that match, expanded under their folders, and an
// expansion then is not the user's to remember.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/windows/tree_snapshot.h"
#include "ui/memory_list.h"
#include "ui/window_description.h"

namespace vellico::app {

// One line of the tree. Texts are held at their length: a find can list a
// hundred thousand lines.
struct RelTreeEntry {
  std::string display;  // up to 200 characters
  std::int32_t normalFg = -1;
  std::int32_t normalBg = -1;
  std::int32_t selectedFg = -1;
  std::int32_t selectedBg = -1;
  std::int16_t icon = 0;    // 1 "closed.ico", 2 "opened.ico"
  std::int32_t level = 0;   // 0 hint, 1 folder, 2 bookmark; -n collapsed
  std::int16_t loaded = 0;  // 1 while expanded
  std::string position;     // empty for the hint line and Unfiled
};

// An expanded line, kept sorted by (level, position).
struct LoadedEntry {
  std::int32_t level = 0;
  std::string position;
};

inline constexpr std::int32_t kHintLevel = 0;
inline constexpr std::int32_t kFolderLevel = 1;
inline constexpr std::int32_t kBookmarkLevel = 2;

// The hint line at the top: eleven blanks and the text.
inline constexpr std::string_view kTreeHint = "           Right Click to Edit or Delete";

bool isFolderLine(const RelTreeEntry& entry);
// Unfiled is a folder line without a folder record.
bool isUnfiledLine(const RelTreeEntry& entry);
// How a folder's and a bookmark's line look: icon and colours, the text.
void lookAsFolder(RelTreeEntry& entry, std::string_view name);
void lookAsBookmark(RelTreeEntry& entry, std::string_view title);

class TreeLines {
 public:
  // The list as a tree control shows it.
  ui::ListBinding binding() const;

  // The lines anew from `snapshot`: the hint line, the folders (expanded as
  // remembered, or every folder with a match while `matches` is not empty),
  // and Unfiled when it has bookmarks.
  void fill(const TreeSnapshot& snapshot, const std::vector<char>& matches);
  // Only the hint line.
  void showHintOnly();

  // Marks line `choice` expanded or collapsed, remembering it unless
  // `remember` is false; false when it already was or there is no such line.
  bool expand(std::size_t choice, bool remember);
  bool collapse(std::size_t choice, bool remember);
  // After an expanded folder line: its bookmarks (only those marked in
  // `matches` when it is not empty). After a collapsed one: none.
  void insertBookmarks(std::size_t choice, const TreeSnapshot& snapshot, std::size_t folder,
                       const std::vector<char>& matches);
  void removeChildren(std::size_t choice);

  // Keeps the folder at `position` expanded at the next fill.
  void rememberExpanded(std::string_view position);

  // The line with that level (sign aside) and position; 0 for none.
  std::size_t find(std::int32_t level, std::string_view position) const;

  const ui::MemoryList<RelTreeEntry>& entries() const { return lines_; }
  ui::MemoryList<RelTreeEntry>& entries() { return lines_; }
  const ui::MemoryList<LoadedEntry>& loadedEntries() const { return loaded_; }

 private:
  bool expanded(std::string_view position);

  ui::MemoryList<RelTreeEntry> lines_;
  ui::MemoryList<LoadedEntry> loaded_;
};

}  // namespace vellico::app
