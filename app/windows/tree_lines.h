// The tree's lines: one entry per visible line (the hint line, folders at
// their depth, their bookmarks, Unfiled), built from a snapshot, and the
// folders the user expanded, which a rebuild keeps expanded. While a find is
// set the lines show only the bookmarks that match, expanded under their
// folders, and an expansion then is not the user's to remember.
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

enum class LineKind : std::uint8_t { Hint, Folder, Unfiled, Bookmark };

// One line of the tree. Texts are held at their length: a find can list a
// hundred thousand lines.
struct RelTreeEntry {
  std::string display;
  std::int32_t normalFg = -1;
  std::int32_t normalBg = -1;
  std::int32_t selectedFg = -1;
  std::int32_t selectedBg = -1;
  std::int16_t icon = 0;    // 1 "closed.ico", 2 "opened.ico"
  std::int32_t level = 0;   // 0 hint; a folder's depth from 1, its bookmarks one more; -n collapsed
  std::int16_t loaded = 0;  // 1 while expanded
  LineKind kind = LineKind::Hint;
  std::uint32_t id = 0;  // the folder's or bookmark's id; 0 for the hint line and Unfiled
};

// An expanded folder (Unfiled: id 0), kept sorted by id.
struct LoadedEntry {
  std::uint32_t id = 0;
};

// Levels of the top-level lines.
inline constexpr std::int32_t kHintLevel = 0;
inline constexpr std::int32_t kFolderLevel = 1;
inline constexpr std::int32_t kBookmarkLevel = 2;

// The hint line at the top: eleven blanks and the text.
inline constexpr std::string_view kTreeHint = "           Right Click to Edit or Delete";

inline bool isFolderLine(const RelTreeEntry& entry) {
  return entry.kind == LineKind::Folder || entry.kind == LineKind::Unfiled;
}
inline bool isUnfiledLine(const RelTreeEntry& entry) {
  return entry.kind == LineKind::Unfiled;
}
inline bool isBookmarkLine(const RelTreeEntry& entry) {
  return entry.kind == LineKind::Bookmark;
}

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
  // After the expanded folder line `choice`: what it holds (only what leads
  // to a match when `matches` is not empty).
  void insertChildren(std::size_t choice, const TreeSnapshot& snapshot, std::size_t folder,
                      const std::vector<char>& matches);
  void removeChildren(std::size_t choice);

  // Keeps the folder with that id (0: Unfiled) expanded at the next fill.
  void rememberExpanded(std::uint32_t id);

  // The line of that kind and id; 0 for none.
  std::size_t find(LineKind kind, std::uint32_t id) const;

  const ui::MemoryList<RelTreeEntry>& entries() const { return lines_; }
  ui::MemoryList<RelTreeEntry>& entries() { return lines_; }
  const ui::MemoryList<LoadedEntry>& loadedEntries() const { return loaded_; }

 private:
  bool expanded(std::uint32_t id);
  // Whether folder `folder` holds a match anywhere below it.
  bool leadsToMatch(const TreeSnapshot& snapshot, std::size_t folder,
                    const std::vector<char>& matches) const;
  // Appends folder `folder`'s line and, when open, what it holds.
  void addFolder(const TreeSnapshot& snapshot, std::size_t folder,
                 const std::vector<char>& matches);
  // Inserts, after position `at`, what the folder holds; returns the
  // position of the last line inserted.
  std::size_t insertHeld(std::size_t at, const TreeSnapshot& snapshot, std::size_t folder,
                         const std::vector<char>& matches);
  RelTreeEntry folderLine(const TreeSnapshot& snapshot, std::size_t folder, bool open,
                          bool holdsAny) const;
  RelTreeEntry bookmarkLine(const TreeSnapshot& snapshot, std::uint32_t n,
                            std::int32_t level) const;

  ui::MemoryList<RelTreeEntry> lines_;
  ui::MemoryList<LoadedEntry> loaded_;
};

// How a folder's and a bookmark's line look: icon and colours, the text.
void lookAsFolder(RelTreeEntry& entry, std::string_view name);
void lookAsBookmark(RelTreeEntry& entry, std::string_view title);

}  // namespace vellico::app
