#include "app/windows/tree_lines.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace vellico::app {
namespace {

constexpr std::int32_t kBookmarkColour = 255;  // bookmark titles are red

bool loadedLess(const LoadedEntry& a, const LoadedEntry& b) {
  if (a.level != b.level) return a.level < b.level;
  return a.position < b.position;
}

// All of a line but its text, which the view reads from the entry: a find
// can list a hundred thousand lines.
ui::ListRow lookOf(const RelTreeEntry& entry) {
  ui::ListRow row;
  row.normalFg = entry.normalFg;
  row.normalBg = entry.normalBg;
  row.selectedFg = entry.selectedFg;
  row.selectedBg = entry.selectedBg;
  row.icon = entry.icon;
  row.level = entry.level;
  return row;
}

RelTreeEntry hintLine() {
  RelTreeEntry hint;
  hint.display = kTreeHint;
  return hint;
}

}  // namespace

bool isFolderLine(const RelTreeEntry& entry) {
  return std::abs(entry.level) == kFolderLevel;
}

bool isUnfiledLine(const RelTreeEntry& entry) {
  return isFolderLine(entry) && entry.position.empty();
}

void lookAsFolder(RelTreeEntry& entry, std::string_view name) {
  entry.display = treeLineText(name);
  entry.normalFg = -1;
  entry.normalBg = -1;
  entry.selectedFg = -1;
  entry.selectedBg = -1;
  entry.icon = 1;
}

void lookAsBookmark(RelTreeEntry& entry, std::string_view title) {
  entry.display = treeLineText(title);
  entry.normalFg = kBookmarkColour;
  entry.normalBg = -1;
  entry.selectedFg = -1;
  entry.selectedBg = -1;
  entry.icon = 2;
}

ui::ListBinding TreeLines::binding() const {
  return ui::bindListKeepingTexts(
      lines_, lookOf, [](const RelTreeEntry& entry) -> std::string_view { return entry.display; });
}

void TreeLines::showHintOnly() {
  lines_.clear();
  lines_.add(hintLine());
}

bool TreeLines::expanded(std::string_view position) {
  return loaded_.findSorted(LoadedEntry{kFolderLevel, std::string(position)}, loadedLess) != 0;
}

void TreeLines::rememberExpanded(std::string_view position) {
  loaded_.addSorted(LoadedEntry{kFolderLevel, std::string(position)}, loadedLess);
}

void TreeLines::fill(const TreeSnapshot& snapshot, const std::vector<char>& matches) {
  showHintOnly();
  if (snapshot.empty()) return;
  const bool finding = !matches.empty();
  const auto& folders = snapshot.folders();
  const auto& bookmarks = snapshot.bookmarks();
  lines_.reserve(1 + folders.size() + (finding ? bookmarks.size() : 0));
  for (std::size_t f = 0; f < folders.size(); ++f) {
    const TreeSnapshot::Folder& folder = folders[f];
    bool open = false;
    if (finding) {
      const bool any =
          std::any_of(folder.bookmarks.begin(), folder.bookmarks.end(),
                      [&](std::uint32_t n) { return matches[bookmarks[n].found] != 0; });
      if (!any) continue;
      open = true;
    } else {
      if (f == snapshot.unfiled() && folder.bookmarks.empty()) continue;
      open = expanded(folder.position);
    }
    RelTreeEntry line;
    line.position = folder.position;
    line.loaded = open ? 1 : 0;
    line.level = open || folder.bookmarks.empty() ? kFolderLevel : -kFolderLevel;
    lookAsFolder(line, folder.name);
    lines_.add(line);
    if (open) insertBookmarks(lines_.count(), snapshot, f, matches);
  }
}

void TreeLines::insertBookmarks(std::size_t choice, const TreeSnapshot& snapshot,
                                std::size_t folder, const std::vector<char>& matches) {
  const bool finding = !matches.empty();
  std::size_t at = choice;
  for (const std::uint32_t n : snapshot.folders()[folder].bookmarks) {
    const TreeSnapshot::Bookmark& bookmark = snapshot.bookmarks()[n];
    if (finding && matches[bookmark.found] == 0) continue;
    // Built in place and moved in: a find can list every bookmark.
    RelTreeEntry entry;
    entry.position = bookmark.position;
    entry.level = kBookmarkLevel;
    entry.display = snapshot.titleOf(bookmark);
    entry.normalFg = kBookmarkColour;
    entry.icon = 2;
    lines_.insert(++at, std::move(entry));
  }
}

bool TreeLines::expand(std::size_t choice, bool remember) {
  RelTreeEntry line;
  if (!lines_.get(choice, line) || line.loaded == 1) return false;
  line.level = std::abs(line.level);
  line.loaded = 1;
  if (remember) loaded_.addSorted(LoadedEntry{line.level, line.position}, loadedLess);
  lines_.put(choice, line);
  return true;
}

bool TreeLines::collapse(std::size_t choice, bool remember) {
  RelTreeEntry line;
  if (!lines_.get(choice, line) || line.loaded == 0) return false;
  line.level = -std::abs(line.level);
  line.loaded = 0;
  if (remember) {
    const LoadedEntry key{std::abs(line.level), line.position};
    if (const std::size_t found = loaded_.findSorted(key, loadedLess); found != 0) {
      loaded_.remove(found);
    }
  }
  lines_.put(choice, line);
  return true;
}

void TreeLines::removeChildren(std::size_t choice) {
  if (choice == 0 || choice > lines_.count()) return;
  const std::int32_t level = std::abs(lines_.at(choice).level);
  const std::size_t next = choice + 1;
  while (next <= lines_.count() && std::abs(lines_.at(next).level) > level) lines_.remove(next);
}

std::size_t TreeLines::find(std::int32_t level, std::string_view position) const {
  for (std::size_t p = 1; p <= lines_.count(); ++p) {
    const RelTreeEntry& entry = lines_.at(p);
    if (std::abs(entry.level) == std::abs(level) && entry.position == position) return p;
  }
  return 0;
}

}  // namespace vellico::app
