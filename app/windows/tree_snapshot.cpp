#include "app/windows/tree_snapshot.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>
#include <algorithm>
#include <unordered_map>
#include <utility>

#include "repository/address_display.h"
#include "repository/field_text.h"
#include "runtime/fixed_text.h"

namespace vellico::app {
namespace {

// Names and titles compare as the user's language sorts them, letter case
// aside: "Ärzte" sorts with A, not after Z.
QCollator userCollator() {
  // Without a language set (the C locale) the common order of the
  // languages is used, not the characters' numbers.
  QLocale locale;
  if (locale.language() == QLocale::C) locale = QLocale(QLocale::English);
  QCollator collator{locale};
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  collator.setNumericMode(true);
  return collator;
}

// Between the folder names of a bookmark's path in its find text: no word
// holds it, so no word is found across two names.
constexpr char kNameSeparator = '\x01';

// A whole text as a field text. Most texts are plain ASCII without an '&',
// which the rule keeps byte for byte: a rebuild turns every bookmark's
// texts, so those skip the rule's work.
std::string fieldTextOf(const QString& text) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(text.size()));
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u >= 0x80 || u == '&') return platform::encodeFieldText(text);
    bytes.push_back(static_cast<char>(u));
  }
  return bytes;
}

std::string addressTextOf(const QString& address) {
  for (const QChar c : address) {
    if (c.unicode() >= 0x80 || c.unicode() <= ' ') return platform::encodeAddress(address);
  }
  return address.toStdString();
}

}  // namespace

std::string_view treeLineText(std::string_view stored) {
  return runtime::trimTrailingBlanks(stored);
}

repository::Result TreeSnapshot::read(repository::BookmarkRepository& repository) {
  folders_.clear();
  bookmarks_.clear();
  top_.clear();
  titles_.clear();
  details_.clear();
  findIndex_.clear();
  stamp_ = {};
  extras_.clear();
  repository::Outcome<repository::Snapshot> loaded = repository.load();
  if (!loaded.ok()) return loaded.result;
  repository::Snapshot& snapshot = *loaded.value;
  stamp_ = snapshot.stamp;

  // Folders come parents first: each one's parent is numbered already.
  std::unordered_map<repository::FolderId, std::uint32_t> numberOf;
  numberOf.reserve(snapshot.folders.size());
  const auto none = static_cast<std::uint32_t>(snapshot.folders.size() + 1);
  std::vector<std::string> findPaths;  // each folder's names, for finding
  folders_.reserve(snapshot.folders.size() + 1);
  findPaths.reserve(snapshot.folders.size() + 1);
  for (const repository::Folder& read : snapshot.folders) {
    Folder folder;
    folder.id = read.id;
    folder.name = fieldTextOf(read.shownName());
    const auto parent = numberOf.find(read.parent);
    std::string findPath;
    if (read.parent != repository::kNoFolder && parent != numberOf.end()) {
      const Folder& above = folders_[parent->second];
      folder.parent = parent->second;
      folder.depth = above.depth + 1;
      folder.path =
          above.path + platform::encodeFieldText(QStringLiteral(" \u203A ")) + folder.name;
      findPath = findPaths[parent->second] + kNameSeparator + folder.name;
    } else {
      folder.parent = none;
      folder.path = folder.name;
      findPath = folder.name;
    }
    numberOf.emplace(read.id, static_cast<std::uint32_t>(folders_.size()));
    folders_.push_back(std::move(folder));
    findPaths.push_back(std::move(findPath));
  }
  const auto unfiled = static_cast<std::uint32_t>(folders_.size());
  Folder unfiledFolder;
  unfiledFolder.name = repository::kUnfiledCaption;
  unfiledFolder.path = unfiledFolder.name;
  unfiledFolder.parent = none;
  folders_.push_back(std::move(unfiledFolder));
  findPaths.emplace_back(repository::kUnfiledCaption);
  for (Folder& folder : folders_) {
    if (folder.parent == none) folder.parent = static_cast<std::uint32_t>(folders_.size());
  }
  for (std::uint32_t f = 0; f < folders_.size(); ++f) {
    if (folders_[f].parent < folders_.size()) {
      folders_[folders_[f].parent].folders.push_back(f);
    } else {
      top_.push_back(f);
    }
  }

  // The snapshot lists bookmarks by folder and place already: each folder's
  // lie side by side.
  bookmarks_.reserve(snapshot.bookmarks.size());
  findIndex_.reserve(snapshot.bookmarks.size());
  for (repository::Bookmark& read : snapshot.bookmarks) {
    const auto found = numberOf.find(read.folder);
    const std::uint32_t folder =
        read.folder != repository::kNoFolder && found != numberOf.end() ? found->second : unfiled;
    if (!read.tags.isEmpty() || !read.keyword.isEmpty()) {
      extras_.emplace(read.id, std::make_pair(read.tags, read.keyword));
    }
    const std::string title = fieldTextOf(read.title);
    const std::string address = addressTextOf(read.address);
    const std::string notes = fieldTextOf(read.notes);
    // An address is found as it is stored and as it is shown.
    const std::string shownAddress = platform::displayedAddressForFinding(address);
    const auto number = static_cast<std::uint32_t>(
        findIndex_.add({title, address, notes, findPaths[folder], shownAddress}));
    Bookmark bookmark;
    bookmark.id = read.id;
    bookmark.folder = folder;
    bookmark.found = number;
    bookmark.titleAt = static_cast<std::uint32_t>(titles_.size());
    bookmark.titleLength = static_cast<std::uint32_t>(treeLineText(title).size());
    bookmark.addressAt = details_.size();
    bookmark.addressLength = static_cast<std::uint32_t>(address.size());
    bookmark.notesLength = static_cast<std::uint32_t>(notes.size());
    titles_.append(treeLineText(title));
    details_.append(address);
    details_.append(notes);
    folders_[folder].bookmarks.push_back(static_cast<std::uint32_t>(bookmarks_.size()));
    bookmarks_.push_back(bookmark);
    // What is kept here is not kept twice: each bookmark's values go back as
    // the next one is turned.
    read = repository::Bookmark{};
  }
  orderFolders();
  order(byTitle_);
  return {};
}

void TreeSnapshot::orderFolders() {
  const QCollator collator = userCollator();
  std::vector<QCollatorSortKey> keys;
  keys.reserve(folders_.size());
  for (const Folder& folder : folders_) {
    keys.push_back(collator.sortKey(platform::decodeFieldText(folder.name)));
  }
  const auto byName = [&](std::uint32_t a, std::uint32_t b) {
    // Unfiled stays after the folders.
    if ((a == unfiled()) != (b == unfiled())) return b == unfiled();
    return keys[a].compare(keys[b]) < 0;
  };
  std::stable_sort(top_.begin(), top_.end(), byName);
  for (Folder& folder : folders_)
    std::stable_sort(folder.folders.begin(), folder.folders.end(), byName);
}

void TreeSnapshot::order(bool byTitle) {
  byTitle_ = byTitle;
  if (!byTitle_) {
    for (Folder& folder : folders_) std::sort(folder.bookmarks.begin(), folder.bookmarks.end());
    return;
  }
  const QCollator collator = userCollator();
  std::vector<QCollatorSortKey> keys;
  for (Folder& folder : folders_) {
    if (folder.bookmarks.size() < 2) continue;
    std::sort(folder.bookmarks.begin(), folder.bookmarks.end());
    keys.clear();
    for (const std::uint32_t n : folder.bookmarks) {
      keys.push_back(collator.sortKey(platform::decodeFieldText(titleOf(bookmarks_[n]))));
    }
    std::vector<std::uint32_t> at(folder.bookmarks.size());
    for (std::uint32_t i = 0; i < at.size(); ++i) at[i] = i;
    std::stable_sort(at.begin(), at.end(), [&](std::uint32_t a, std::uint32_t b) {
      return keys[a].compare(keys[b]) < 0;
    });
    std::vector<std::uint32_t> sorted;
    sorted.reserve(at.size());
    for (const std::uint32_t i : at) sorted.push_back(folder.bookmarks[i]);
    folder.bookmarks = std::move(sorted);
  }
}

std::size_t TreeSnapshot::folderWithId(repository::FolderId id) const {
  if (folders_.empty()) return 0;
  if (id == repository::kNoFolder) return unfiled();
  for (std::size_t f = 0; f < unfiled(); ++f) {
    if (folders_[f].id == id) return f;
  }
  return folders_.size();
}

const TreeSnapshot::Bookmark* TreeSnapshot::bookmarkWithId(repository::BookmarkId id) const {
  for (const Bookmark& bookmark : bookmarks_) {
    if (bookmark.id == id) return &bookmark;
  }
  return nullptr;
}

repository::Bookmark TreeSnapshot::valuesOf(const Bookmark& bookmark) const {
  repository::Bookmark values;
  values.id = bookmark.id;
  values.title = platform::decodeFieldText(titleOf(bookmark));
  values.address = platform::decodeAddress(addressOf(bookmark));
  values.notes = platform::decodeFieldText(notesOf(bookmark));
  values.folder = folders_[bookmark.folder].id;
  if (const auto extra = extras_.find(bookmark.id); extra != extras_.end()) {
    values.tags = extra->second.first;
    values.keyword = extra->second.second;
  }
  return values;
}

repository::Folder TreeSnapshot::folderValuesOf(std::size_t folder) const {
  repository::Folder values;
  const Folder& node = folders_[folder];
  values.id = node.id;
  values.name = platform::decodeFieldText(node.name);
  values.parent = node.parent < folders_.size() ? folders_[node.parent].id : repository::kNoFolder;
  return values;
}

std::size_t TreeSnapshot::bookmarksWithin(std::size_t folder) const {
  std::size_t count = folders_[folder].bookmarks.size();
  for (const std::uint32_t inner : folders_[folder].folders) count += bookmarksWithin(inner);
  return count;
}

std::vector<FolderChoice> TreeSnapshot::folderChoices() const {
  std::vector<FolderChoice> choices;
  choices.reserve(folders_.size());
  std::vector<std::uint32_t> stack(top_.rbegin(), top_.rend());
  while (!stack.empty()) {
    const std::uint32_t f = stack.back();
    stack.pop_back();
    if (f == unfiled()) continue;
    choices.push_back(FolderChoice{folders_[f].id, platform::decodeFieldText(folders_[f].path)});
    stack.insert(stack.end(), folders_[f].folders.rbegin(), folders_[f].folders.rend());
  }
  return choices;
}

bool TreeSnapshot::isWithin(std::size_t inner, std::size_t outer) const {
  for (std::size_t f = inner; f < folders_.size(); f = folders_[f].parent) {
    if (f == outer) return true;
  }
  return false;
}

std::vector<char> TreeSnapshot::matches(const FindWords& words) {
  std::vector<char> found;
  if (words.empty()) return found;
  found.assign(findIndex_.size(), 0);
  for (const std::size_t n : findIndex_.find(words)) found[n] = 1;
  return found;
}

}  // namespace vellico::app
