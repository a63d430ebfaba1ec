#include "app/windows/tree_lines.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace vellico::app {
namespace {

constexpr std::int32_t kBookmarkColour = 255;  // bookmark titles are red

bool loadedLess(const LoadedEntry& a, const LoadedEntry& b) {
  return a.id < b.id;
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

bool TreeLines::expanded(std::uint32_t id) {
  return loaded_.findSorted(LoadedEntry{id}, loadedLess) != 0;
}

void TreeLines::rememberExpanded(std::uint32_t id) {
  if (!expanded(id)) loaded_.addSorted(LoadedEntry{id}, loadedLess);
}

bool TreeLines::leadsToMatch(const TreeSnapshot& snapshot, std::size_t folder,
                             const std::vector<char>& matches) const {
  const TreeSnapshot::Folder& node = snapshot.folders()[folder];
  if (std::any_of(node.bookmarks.begin(), node.bookmarks.end(),
                  [&](std::uint32_t n) { return matches[snapshot.bookmarks()[n].found] != 0; })) {
    return true;
  }
  return std::any_of(node.folders.begin(), node.folders.end(),
                     [&](std::uint32_t f) { return leadsToMatch(snapshot, f, matches); });
}

RelTreeEntry TreeLines::folderLine(const TreeSnapshot& snapshot, std::size_t folder, bool open,
                                   bool holdsAny) const {
  const TreeSnapshot::Folder& node = snapshot.folders()[folder];
  RelTreeEntry line;
  line.kind = folder == snapshot.unfiled() ? LineKind::Unfiled : LineKind::Folder;
  line.id = node.id;
  line.loaded = open ? 1 : 0;
  const auto depth = static_cast<std::int32_t>(node.depth);
  line.level = open || !holdsAny ? depth : -depth;
  lookAsFolder(line, node.name);
  return line;
}

RelTreeEntry TreeLines::bookmarkLine(const TreeSnapshot& snapshot, std::uint32_t n,
                                     std::int32_t level) const {
  const TreeSnapshot::Bookmark& bookmark = snapshot.bookmarks()[n];
  RelTreeEntry entry;
  entry.kind = LineKind::Bookmark;
  entry.id = bookmark.id;
  entry.level = level;
  entry.display = snapshot.titleOf(bookmark);
  entry.normalFg = kBookmarkColour;
  entry.icon = 2;
  return entry;
}

void TreeLines::addFolder(const TreeSnapshot& snapshot, std::size_t folder,
                          const std::vector<char>& matches) {
  const bool finding = !matches.empty();
  const TreeSnapshot::Folder& node = snapshot.folders()[folder];
  const bool holdsAny = !node.bookmarks.empty() || !node.folders.empty();
  bool open = false;
  if (finding) {
    if (!leadsToMatch(snapshot, folder, matches)) return;
    open = true;
  } else {
    if (folder == snapshot.unfiled() && node.bookmarks.empty()) return;
    open = expanded(node.id);
  }
  lines_.add(folderLine(snapshot, folder, open, holdsAny));
  if (!open) return;
  for (const std::uint32_t inner : node.folders) addFolder(snapshot, inner, matches);
  const auto level = static_cast<std::int32_t>(node.depth) + 1;
  for (const std::uint32_t n : node.bookmarks) {
    if (finding && matches[snapshot.bookmarks()[n].found] == 0) continue;
    // Built in place and moved in: a find can list every bookmark.
    lines_.add(bookmarkLine(snapshot, n, level));
  }
}

void TreeLines::fill(const TreeSnapshot& snapshot, const std::vector<char>& matches) {
  showHintOnly();
  if (snapshot.empty()) return;
  const bool finding = !matches.empty();
  lines_.reserve(1 + snapshot.folders().size() + (finding ? snapshot.bookmarks().size() : 0));
  for (const std::uint32_t folder : snapshot.topFolders()) addFolder(snapshot, folder, matches);
}

std::size_t TreeLines::insertHeld(std::size_t at, const TreeSnapshot& snapshot, std::size_t folder,
                                  const std::vector<char>& matches) {
  const bool finding = !matches.empty();
  const TreeSnapshot::Folder& node = snapshot.folders()[folder];
  for (const std::uint32_t inner : node.folders) {
    const TreeSnapshot::Folder& child = snapshot.folders()[inner];
    if (finding && !leadsToMatch(snapshot, inner, matches)) continue;
    const bool holdsAny = !child.bookmarks.empty() || !child.folders.empty();
    const bool open = finding || expanded(child.id);
    lines_.insert(++at, folderLine(snapshot, inner, open, holdsAny));
    if (open) at = insertHeld(at, snapshot, inner, matches);
  }
  const auto level = static_cast<std::int32_t>(node.depth) + 1;
  for (const std::uint32_t n : node.bookmarks) {
    if (finding && matches[snapshot.bookmarks()[n].found] == 0) continue;
    lines_.insert(++at, bookmarkLine(snapshot, n, level));
  }
  return at;
}

void TreeLines::insertChildren(std::size_t choice, const TreeSnapshot& snapshot, std::size_t folder,
                               const std::vector<char>& matches) {
  insertHeld(choice, snapshot, folder, matches);
}

bool TreeLines::expand(std::size_t choice, bool remember) {
  RelTreeEntry line;
  if (!lines_.get(choice, line) || line.loaded == 1) return false;
  line.level = std::abs(line.level);
  line.loaded = 1;
  if (remember && isFolderLine(line)) rememberExpanded(line.id);
  lines_.put(choice, line);
  return true;
}

bool TreeLines::collapse(std::size_t choice, bool remember) {
  RelTreeEntry line;
  if (!lines_.get(choice, line) || line.loaded == 0) return false;
  line.level = -std::abs(line.level);
  line.loaded = 0;
  if (remember && isFolderLine(line)) {
    if (const std::size_t found = loaded_.findSorted(LoadedEntry{line.id}, loadedLess);
        found != 0) {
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

std::size_t TreeLines::find(LineKind kind, std::uint32_t id) const {
  for (std::size_t p = 1; p <= lines_.count(); ++p) {
    const RelTreeEntry& entry = lines_.at(p);
    if (entry.kind == kind && entry.id == id) return p;
  }
  return 0;
}

}  // namespace vellico::app
