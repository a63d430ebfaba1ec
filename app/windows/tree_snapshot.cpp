#include "app/windows/tree_snapshot.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>
#include <algorithm>
#include <limits>
#include <unordered_map>
#include <unordered_set>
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

// Bytes of old texts a snapshot keeps beyond those in use before it asks
// for a read.
constexpr std::size_t kLeftBehind = std::size_t{1} << 20;

// No number: a bookmark or folder the snapshot does not hold.
constexpr std::uint32_t kAbsent = std::numeric_limits<std::uint32_t>::max();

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
  const auto clear = [this] {
    folders_.clear();
    bookmarks_.clear();
    top_.clear();
    titles_.clear();
    details_.clear();
    findIndex_.clear();
    stamp_ = {};
    extras_.clear();
  };
  clear();
  // The folders first, then each bookmark turned into the kept form as it
  // comes: the repository's values of all of them are never held at once.
  std::unordered_map<repository::FolderId, std::uint32_t> numberOf;
  std::vector<std::string> findPaths;  // each folder's names, for finding
  std::uint32_t unfiled = 0;
  const auto foldersRead = [&](const repository::Snapshot& snapshot, std::size_t count) {
    stamp_ = snapshot.stamp;
    // Folders come parents first: each one's parent is numbered already.
    numberOf.reserve(snapshot.folders.size());
    const auto none = static_cast<std::uint32_t>(snapshot.folders.size() + 1);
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
    unfiled = static_cast<std::uint32_t>(folders_.size());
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
    bookmarks_.reserve(count);
    findIndex_.reserve(count);
  };

  // The snapshot lists bookmarks by folder and place already: each folder's
  // lie side by side.
  // Each comes in the kept form already: the field rule's bytes.
  const auto take = [&](const repository::BookmarkFields& read) {
    const auto found = numberOf.find(read.folder);
    const std::uint32_t folder =
        read.folder != repository::kNoFolder && found != numberOf.end() ? found->second : unfiled;
    if (!read.tags.isEmpty() || !read.keyword.isEmpty()) {
      extras_.emplace(read.id, std::make_pair(read.tags, read.keyword));
    }
    const std::string_view title = read.title;
    const std::string_view address = read.address;
    const std::string_view notes = read.notes;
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
  };
  const repository::Outcome<repository::Snapshot> loaded = repository.loadFields(foldersRead, take);
  if (!loaded.ok()) {
    clear();
    return loaded.result;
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
  const QCollator collator = userCollator();
  for (Folder& folder : folders_) orderFolder(folder, collator);
}

void TreeSnapshot::orderFolder(Folder& folder, const QCollator& collator) {
  std::sort(folder.bookmarks.begin(), folder.bookmarks.end());
  if (!byTitle_ || folder.bookmarks.size() < 2) return;
  std::vector<QCollatorSortKey> keys;
  keys.reserve(folder.bookmarks.size());
  for (const std::uint32_t n : folder.bookmarks) {
    keys.push_back(collator.sortKey(platform::decodeFieldText(titleOf(bookmarks_[n]))));
  }
  std::vector<std::uint32_t> at(folder.bookmarks.size());
  for (std::uint32_t i = 0; i < at.size(); ++i) at[i] = i;
  std::stable_sort(at.begin(), at.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return keys[a].compare(keys[b]) < 0; });
  std::vector<std::uint32_t> sorted;
  sorted.reserve(at.size());
  for (const std::uint32_t i : at) sorted.push_back(folder.bookmarks[i]);
  folder.bookmarks = std::move(sorted);
}

std::string TreeSnapshot::findPathOf(std::size_t folder) const {
  std::vector<std::size_t> down;
  for (std::size_t f = folder; f < folders_.size() && down.size() <= folders_.size();
       f = folders_[f].parent) {
    down.push_back(f);
  }
  std::string path;
  for (auto f = down.rbegin(); f != down.rend(); ++f) {
    if (!path.empty()) path.push_back(kNameSeparator);
    path += folders_[*f].name;
  }
  return path;
}

void TreeSnapshot::keepTexts(Bookmark& bookmark, const repository::Bookmark& values) {
  if (!values.tags.isEmpty() || !values.keyword.isEmpty()) {
    extras_[values.id] = std::make_pair(values.tags, values.keyword);
  } else {
    extras_.erase(values.id);
  }
  const std::string title = fieldTextOf(values.title);
  const std::string address = addressTextOf(values.address);
  const std::string notes = fieldTextOf(values.notes);
  const std::string shownAddress = platform::displayedAddressForFinding(address);
  bookmark.id = values.id;
  bookmark.found = static_cast<std::uint32_t>(
      findIndex_.add({title, address, notes, findPathOf(bookmark.folder), shownAddress}));
  // The old texts stay where they are, unused, until the next read: a
  // change costs only its own bytes.
  bookmark.titleAt = static_cast<std::uint32_t>(titles_.size());
  bookmark.titleLength = static_cast<std::uint32_t>(treeLineText(title).size());
  bookmark.addressAt = details_.size();
  bookmark.addressLength = static_cast<std::uint32_t>(address.size());
  bookmark.notesLength = static_cast<std::uint32_t>(notes.size());
  titles_.append(treeLineText(title));
  details_.append(address);
  details_.append(notes);
}

void TreeSnapshot::refindBookmark(std::uint32_t n) {
  Bookmark& bookmark = bookmarks_[n];
  findIndex_.forget(bookmark.found);
  const std::string_view title = titleOf(bookmark);
  const std::string_view address = addressOf(bookmark);
  const std::string shownAddress = platform::displayedAddressForFinding(address);
  bookmark.found = static_cast<std::uint32_t>(findIndex_.add(
      {title, address, notesOf(bookmark), findPathOf(bookmark.folder), shownAddress}));
}

bool TreeSnapshot::applyFolders(const repository::SnapshotChanges& changes) {
  const std::unordered_set<repository::FolderId> deleted(changes.deletedFolders.begin(),
                                                         changes.deletedFolders.end());
  std::unordered_map<repository::FolderId, const repository::Folder*> changed;
  for (const repository::Folder& folder : changes.folders) changed[folder.id] = &folder;
  std::unordered_set<repository::BookmarkId> accounted(changes.deletedBookmarks.begin(),
                                                       changes.deletedBookmarks.end());
  for (const repository::Bookmark& b : changes.bookmarks) accounted.insert(b.id);

  // Every folder as it is to be, in the order held, new ones last.
  struct Node {
    repository::FolderId id;
    repository::FolderId parent;
    std::string name;
    std::uint32_t old;  // its number now; kAbsent for a new one
  };
  std::vector<Node> nodes;
  nodes.reserve(unfiled() + changes.folders.size());
  std::unordered_set<repository::FolderId> held;
  for (std::uint32_t f = 0; f < unfiled(); ++f) {
    const Folder& folder = folders_[f];
    held.insert(folder.id);
    if (deleted.contains(folder.id)) {
      // What it held goes or moves in the same changes; where unsaid ones
      // would show is the repository's to say.
      for (const std::uint32_t n : folder.bookmarks) {
        if (!accounted.contains(bookmarks_[n].id)) return false;
      }
      for (const std::uint32_t inner : folder.folders) {
        const repository::FolderId id = folders_[inner].id;
        if (!deleted.contains(id) && !changed.contains(id)) return false;
      }
      continue;
    }
    Node node{folder.id,
              folder.parent < folders_.size() ? folders_[folder.parent].id : repository::kNoFolder,
              folder.name, f};
    if (const auto c = changed.find(folder.id); c != changed.end()) {
      node.parent = c->second->parent;
      node.name = fieldTextOf(c->second->shownName());
    }
    nodes.push_back(std::move(node));
  }
  std::vector<const repository::Folder*> added;
  for (const repository::Folder& folder : changes.folders) {
    if (!held.contains(folder.id) && !deleted.contains(folder.id)) added.push_back(&folder);
  }
  std::stable_sort(
      added.begin(), added.end(),
      [](const repository::Folder* a, const repository::Folder* b) { return a->place < b->place; });
  for (const repository::Folder* folder : added) {
    if (held.contains(folder->id)) return false;  // listed twice
    held.insert(folder->id);
    nodes.push_back(Node{folder->id, folder->parent, fieldTextOf(folder->shownName()), kAbsent});
  }

  // Parents first, each one's folders after it; a parent that is not there
  // puts a folder at the top level, as a read does.
  std::unordered_map<repository::FolderId, std::vector<std::uint32_t>> children;
  for (std::uint32_t i = 0; i < nodes.size(); ++i) {
    const repository::FolderId parent =
        held.contains(nodes[i].parent) ? nodes[i].parent : repository::kNoFolder;
    children[parent].push_back(i);
  }
  std::vector<std::uint32_t> walk;
  walk.reserve(nodes.size());
  std::vector<std::uint32_t> stack;
  const auto pushChildren = [&](repository::FolderId parent) {
    if (const auto list = children.find(parent); list != children.end()) {
      stack.insert(stack.end(), list->second.rbegin(), list->second.rend());
    }
  };
  pushChildren(repository::kNoFolder);
  while (!stack.empty() && walk.size() <= nodes.size()) {
    const std::uint32_t i = stack.back();
    stack.pop_back();
    walk.push_back(i);
    pushChildren(nodes[i].id);
  }
  // A loop: the repository never makes one; a read sorts it out.
  if (walk.size() != nodes.size()) return false;

  std::vector<std::string> oldPaths(folders_.size());
  for (std::size_t f = 0; f < folders_.size(); ++f) oldPaths[f] = findPathOf(f);
  std::vector<Folder> rebuilt;
  rebuilt.reserve(nodes.size() + 1);
  std::vector<std::uint32_t> renumbered(folders_.size(), kAbsent);
  std::unordered_map<repository::FolderId, std::uint32_t> numberOf;
  numberOf.reserve(nodes.size());
  const auto top = static_cast<std::uint32_t>(nodes.size() + 1);
  for (const std::uint32_t i : walk) {
    const Node& node = nodes[i];
    Folder folder;
    folder.id = node.id;
    folder.name = node.name;
    if (const auto parent = numberOf.find(node.parent); parent != numberOf.end()) {
      const Folder& above = rebuilt[parent->second];
      folder.parent = parent->second;
      folder.depth = above.depth + 1;
      folder.path =
          above.path + platform::encodeFieldText(QStringLiteral(" \u203A ")) + folder.name;
    } else {
      folder.parent = top;
      folder.path = folder.name;
    }
    if (node.old != kAbsent) {
      folder.bookmarks = std::move(folders_[node.old].bookmarks);
      renumbered[node.old] = static_cast<std::uint32_t>(rebuilt.size());
    }
    numberOf.emplace(node.id, static_cast<std::uint32_t>(rebuilt.size()));
    rebuilt.push_back(std::move(folder));
  }
  renumbered[unfiled()] = static_cast<std::uint32_t>(rebuilt.size());
  rebuilt.push_back(std::move(folders_[unfiled()]));
  rebuilt.back().folders.clear();
  rebuilt.back().parent = top;

  // A bookmark of a deleted folder goes or moves below; until then it is
  // in no folder.
  for (Bookmark& bookmark : bookmarks_) {
    bookmark.folder = renumbered[bookmark.folder] != kAbsent
                          ? renumbered[bookmark.folder]
                          : static_cast<std::uint32_t>(rebuilt.size());
  }
  std::vector<std::uint32_t> wasNumbered(rebuilt.size(), kAbsent);
  for (std::size_t f = 0; f < renumbered.size(); ++f) {
    if (renumbered[f] != kAbsent) wasNumbered[renumbered[f]] = static_cast<std::uint32_t>(f);
  }
  folders_ = std::move(rebuilt);
  top_.clear();
  for (std::uint32_t f = 0; f < folders_.size(); ++f) {
    if (folders_[f].parent == top) folders_[f].parent = static_cast<std::uint32_t>(folders_.size());
    if (folders_[f].parent < folders_.size()) {
      folders_[folders_[f].parent].folders.push_back(f);
    } else {
      top_.push_back(f);
    }
  }
  // A renamed or moved folder's name is found in every bookmark below it.
  for (std::uint32_t f = 0; f < folders_.size(); ++f) {
    if (wasNumbered[f] == kAbsent || findPathOf(f) == oldPaths[wasNumbered[f]]) continue;
    for (const std::uint32_t n : folders_[f].bookmarks) refindBookmark(n);
  }
  orderFolders();
  return true;
}

bool TreeSnapshot::apply(const repository::SnapshotChanges& changes) {
  if (changes.everything || folders_.empty()) return false;
  // The texts of changed and deleted bookmarks stay behind, unused, until
  // the next read: once they outweigh those in use, a read makes room.
  std::size_t inUse = 0;
  for (const Bookmark& bookmark : bookmarks_) {
    inUse += bookmark.titleLength + bookmark.addressLength + bookmark.notesLength;
  }
  if (titles_.size() + details_.size() > 2 * inUse + kLeftBehind) return false;
  if (changes.none()) {
    stamp_ = changes.stamp;
    return true;
  }
  if ((!changes.folders.empty() || !changes.deletedFolders.empty()) && !applyFolders(changes)) {
    return false;
  }
  std::unordered_map<repository::FolderId, std::uint32_t> numberOf;
  numberOf.reserve(folders_.size());
  for (std::uint32_t f = 0; f < unfiled(); ++f) numberOf.emplace(folders_[f].id, f);
  const auto folderNumber = [&](repository::FolderId id) {
    const auto found = numberOf.find(id);
    return id != repository::kNoFolder && found != numberOf.end()
               ? found->second
               : static_cast<std::uint32_t>(unfiled());
  };

  // Which of the changed and deleted bookmarks the snapshot holds now.
  std::unordered_map<repository::BookmarkId, std::uint32_t> held;
  held.reserve(changes.bookmarks.size() + changes.deletedBookmarks.size());
  for (const repository::Bookmark& b : changes.bookmarks) {
    // Each once, with its whole values: anything else is not a change set
    // this can follow.
    if (!held.emplace(b.id, kAbsent).second) return false;
  }
  for (const repository::BookmarkId id : changes.deletedBookmarks) held.emplace(id, kAbsent);
  for (std::uint32_t n = 0; n < bookmarks_.size(); ++n) {
    if (const auto found = held.find(bookmarks_[n].id); found != held.end()) found->second = n;
  }

  // Each folder's bookmarks that the changes touch, in stored order (the
  // order of their numbers), taken out and put in at the places listed.
  std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> stored;
  const auto storedOf = [&](std::uint32_t f) -> std::vector<std::uint32_t>& {
    const auto [at, made] = stored.try_emplace(f);
    if (made) {
      at->second = folders_[f].bookmarks;
      std::sort(at->second.begin(), at->second.end());
    }
    return at->second;
  };
  const auto takeOut = [&](std::uint32_t n) {
    const std::uint32_t f = bookmarks_[n].folder;
    if (f >= folders_.size()) return;  // its folder went
    std::vector<std::uint32_t>& list = storedOf(f);
    if (const auto at = std::find(list.begin(), list.end(), n); at != list.end()) list.erase(at);
  };
  std::vector<char> gone(bookmarks_.size(), 0);
  for (const repository::BookmarkId id : changes.deletedBookmarks) {
    const std::uint32_t n = held.at(id);
    if (n == kAbsent || gone[n] != 0) continue;
    takeOut(n);
    gone[n] = 1;
    findIndex_.forget(bookmarks_[n].found);
    extras_.erase(id);
  }
  // In the order listed, by folder and place, each at its place among the
  // folder's folders and bookmarks. The tree shows a folder's folders first
  // and cannot tell where among them a bookmark lies: in a folder with
  // folders a new one goes last, and a changed one stays where it is unless
  // it is now the last.
  for (const repository::Bookmark& values : changes.bookmarks) {
    std::uint32_t n = held.at(values.id);
    if (n != kAbsent && gone[n] != 0) continue;  // deleted as well
    const std::uint32_t folder = folderNumber(values.folder);
    std::vector<std::uint32_t>& list = storedOf(folder);
    // Unfiled shares its places with the top-level folders.
    const std::size_t inner =
        folder == unfiled() ? top_.size() - 1 : folders_[folder].folders.size();
    if (values.place < 0) return false;
    const auto place = static_cast<std::size_t>(values.place);
    std::size_t at = 0;
    if (n != kAbsent && bookmarks_[n].folder == folder) {
      const auto now =
          static_cast<std::size_t>(std::find(list.begin(), list.end(), n) - list.begin());
      if (now == list.size()) return false;
      if (inner == 0) {
        at = place;
      } else {
        at = place == inner + list.size() - 1 ? list.size() - 1 : now;
      }
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(now));
    } else {
      if (n != kAbsent) takeOut(n);
      if (inner == 0) {
        at = place;
      } else if (place == inner + list.size()) {
        at = list.size();
      } else {
        return false;
      }
    }
    if (at > list.size()) return false;
    if (n == kAbsent) {
      n = static_cast<std::uint32_t>(bookmarks_.size());
      bookmarks_.emplace_back();
      gone.push_back(0);
    } else {
      findIndex_.forget(bookmarks_[n].found);
    }
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), n);
    bookmarks_[n].folder = folder;
    keepTexts(bookmarks_[n], values);
  }

  // Numbered anew, folder by folder in stored order, as a read lays them
  // out: the numbers keep the stored order.
  std::vector<std::uint32_t> renumbered(bookmarks_.size(), kAbsent);
  std::vector<std::uint32_t> startOf(folders_.size() + 1, 0);
  for (std::uint32_t n = 0; n < bookmarks_.size(); ++n) {
    const std::uint32_t f = bookmarks_[n].folder;
    if (gone[n] == 0 && f < folders_.size() && !stored.contains(f)) ++startOf[f + 1];
  }
  for (const auto& [f, list] : stored) startOf[f + 1] = static_cast<std::uint32_t>(list.size());
  for (std::size_t f = 0; f < folders_.size(); ++f) startOf[f + 1] += startOf[f];
  std::vector<Bookmark> laidOut(startOf.back());
  for (std::uint32_t n = 0; n < bookmarks_.size(); ++n) {
    const std::uint32_t f = bookmarks_[n].folder;
    if (gone[n] != 0 || f >= folders_.size() || stored.contains(f)) continue;
    renumbered[n] = startOf[f]++;
    laidOut[renumbered[n]] = bookmarks_[n];
  }
  for (const auto& [f, list] : stored) {
    for (const std::uint32_t n : list) {
      renumbered[n] = startOf[f]++;
      laidOut[renumbered[n]] = bookmarks_[n];
    }
  }
  bookmarks_ = std::move(laidOut);
  const QCollator collator = userCollator();
  for (std::uint32_t f = 0; f < folders_.size(); ++f) {
    std::vector<std::uint32_t>& list = folders_[f].bookmarks;
    if (const auto touched = stored.find(f); touched != stored.end()) {
      list = std::move(touched->second);
      for (std::uint32_t& n : list) n = renumbered[n];
      if (byTitle_) orderFolder(folders_[f], collator);
      continue;
    }
    for (std::uint32_t& n : list) n = renumbered[n];
  }
  stamp_ = changes.stamp;
  return true;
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
