#include "repository/changed_items.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "data/table_declarations.h"
#include "repository/field_text.h"
#include "repository/stored_values.h"
#include "repository/whole_items.h"
#include "repository/whole_table.h"
#include "runtime/error_codes.h"
#include "runtime/error_state.h"
#include "runtime/fixed_text.h"
#include "runtime/locale_tables.h"
#include "store/operations.h"
#include "store/read_pass.h"

namespace vellico::repository {
namespace {

using runtime::lastError;

// Beyond this many bookmarks beside the changed ones, reading everything
// once costs about as much as placing them.
constexpr std::size_t kMostSiblings = 20000;

// The values are made exactly as load() makes them: the same texts, the
// same fallbacks for stale or missing items, the same order among siblings.

bool isGone(int error) {
  return error == ErrorCode::kRecordNotAvailable || error == ErrorCode::kRecordNotFound;
}

struct FolderRow {
  Folder value;
  std::string stored;  // FOL:FOLDER, trimmed
  std::uint64_t order = 0;
  FolderId placedUnder = kNoFolder;  // the parent its place counts among
};

// Every folder, as load() reads them. Returns the store's error code.
int readFolders(std::vector<FolderRow>& rows, std::unordered_map<FolderId, std::size_t>& indexOf,
                std::unordered_map<std::string, FolderId>& byStoredName) {
  WholeItems items;
  if (const int error = readAllWholeItems(items, true); error != 0) return error;
  {
    const store::ReadPass pass(data::folderTable);
    store::SetFile(data::folderTable);
    for (;;) {
      store::Next(data::folderTable);
      if (lastError() == ErrorCode::kRecordNotAvailable) break;
      if (lastError() != 0) return lastError();
      FolderRow row;
      Folder& folder = row.value;
      folder.id = static_cast<FolderId>(store::Pointer(data::folderTable));
      row.stored = std::string(data::folFolder().trimmed());
      folder.name = platform::decodeFieldText(row.stored);
      byStoredName.emplace(folded(row.stored), folder.id);
      row.order = takeFolderItem(folder, items.folders);
      indexOf[folder.id] = rows.size();
      rows.push_back(std::move(row));
    }
  }
  runtime::errorState().clear();

  // A parent that is gone puts the folder at the top; so does a loop in bad
  // data, for the first of its folders in file order. The place still
  // counts among the parent it names, as load() counts it.
  std::unordered_map<FolderId, std::vector<std::size_t>> children;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    Folder& folder = rows[i].value;
    if (!indexOf.contains(folder.parent)) folder.parent = kNoFolder;
    rows[i].placedUnder = folder.parent;
    children[folder.parent].push_back(i);
  }
  std::vector<char> reached(rows.size(), 0);
  const auto walk = [&](FolderId top) {
    std::vector<FolderId> stack{top};
    while (!stack.empty()) {
      const FolderId id = stack.back();
      stack.pop_back();
      auto list = children.find(id);
      if (list == children.end()) continue;
      for (const std::size_t child : list->second) {
        if (reached[child]) continue;
        reached[child] = 1;
        stack.push_back(rows[child].value.id);
      }
    }
  };
  walk(kNoFolder);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (reached[i]) continue;
    rows[i].value.parent = kNoFolder;
    reached[i] = 1;
    walk(rows[i].value.id);
  }
  return 0;
}

// The bookmark at record `id` as load() makes it; nothing when it is gone.
// Returns the store's error code.
int readBookmark(BookmarkId id, const std::unordered_map<std::string, FolderId>& byStoredName,
                 std::optional<Bookmark>& bookmark, std::uint64_t& order) {
  store::GetByPointer(data::bookmarkTable, static_cast<std::int32_t>(id));
  if (isGone(lastError())) {
    runtime::errorState().clear();
    return 0;
  }
  if (lastError() != 0) return lastError();
  Bookmark value;
  value.id = id;
  const std::string_view storedFolder = data::velFolder().trimmed();
  if (!storedFolder.empty()) {
    if (auto found = byStoredName.find(folded(storedFolder)); found != byStoredName.end())
      value.folder = found->second;
  }
  value.address = platform::decodeAddress(data::velAddress().text());
  const QString storedTitle = platform::decodeFieldText(data::velTitle().text());
  const QString storedNotesText = shownNotes(data::velNotes().text());
  int error = 0;
  const std::optional<WholeItem> item = readWholeItem(kWholeBookmarkKind, id, error);
  if (error != 0) return error;
  runtime::errorState().clear();
  // The buffer still holds the record: nothing above read into it.
  const bool current = item && bookmarkRecordMatches(item->check, item->flags);
  value.title =
      current && (item->flags & kWholeNameInRecord) == 0 ? fromUtf8(part(*item, 0)) : storedTitle;
  value.notes = current && (item->flags & kWholeNotesInRecord) == 0 ? fromUtf8(part(*item, 1))
                                                                    : storedNotesText;
  value.onlyStoredFields = item && !current;
  // One that an older copy made comes first among its siblings, in record
  // order.
  order = id;
  if (item) {
    order = kWithPlace + item->place;
    value.keyword = fromUtf8(part(*item, 2));
    value.tags = tagsOf(part(*item, 3));
    value.added = shownDate(item->added);
    value.changed = shownDate(item->changed);
  }
  bookmark = std::move(value);
  return 0;
}

// One of a parent's children, ordered as load() orders them.
struct Child {
  std::uint64_t order;
  bool isFolder;
  std::uint32_t id;
  const QString* name;  // folders only
};

bool comesBefore(const Child& a, const Child& b) {
  if (a.order != b.order) return a.order < b.order;
  if (a.isFolder != b.isFolder) return a.isFolder;
  if (a.isFolder) {
    const int byName = a.name->compare(*b.name, Qt::CaseInsensitive);
    if (byName != 0) return byName < 0;
  }
  return a.id < b.id;
}

// The bookmarks filed under the stored folder name `stored` (blank:
// Unfiled), through VEL:KeyFolder. Returns the store's error code.
int bookmarksFiledUnder(const std::string& stored, std::vector<BookmarkId>& ids) {
  const store::ReadPass pass(data::bookmarkTable);
  data::velFolder() = stored;
  const std::string wanted = folded(stored);
  store::SetKeyAtValue(data::velKeyFolder, data::velKeyFolder);
  if (lastError() != 0) return lastError();
  for (;;) {
    store::Next(data::bookmarkTable);
    if (lastError() == ErrorCode::kRecordNotAvailable) break;
    if (lastError() != 0) return lastError();
    if (folded(data::velFolder().text()) != wanted) break;
    ids.push_back(static_cast<BookmarkId>(store::Pointer(data::bookmarkTable)));
    if (ids.size() > kMostSiblings) break;
  }
  runtime::errorState().clear();
  return 0;
}

// The order of each bookmark in `ids`, from its item's place. Returns the
// store's error code.
int bookmarkOrders(const std::vector<BookmarkId>& ids, std::vector<std::uint64_t>& orders) {
  const store::ReadPass pass(wholeTable);
  for (const BookmarkId id : ids) {
    int error = 0;
    const std::optional<WholeItem> item = readWholeItem(kWholeBookmarkKind, id, error);
    if (error != 0) return error;
    orders.push_back(item ? kWithPlace + item->place : id);
  }
  // A bookmark without an item leaves "not found" behind.
  runtime::errorState().clear();
  return 0;
}

}  // namespace

ChangedItemsRead readChangedItems(const TouchedSince& since, SnapshotChanges& changes) {
  const std::vector<TouchedItem>& touched = since.items;
  if (touched.empty()) return ChangedItemsRead::kDone;
  std::vector<FolderRow> rows;
  std::unordered_map<FolderId, std::size_t> indexOf;
  std::unordered_map<std::string, FolderId> byStoredName;
  if (readFolders(rows, indexOf, byStoredName) != 0) return ChangedItemsRead::kFailed;

  // The changed ones, with the parent whose children they are placed among.
  struct Placed {
    bool isFolder;
    std::size_t index;  // into rows, or into `bookmarks`
    FolderId under;
    std::uint64_t order;
    bool keptPlace;
  };
  std::vector<Placed> placed;
  std::vector<Bookmark> bookmarks;
  for (const TouchedItem& item : touched) {
    if (item.kind == kWholeFolderKind) {
      auto found = indexOf.find(item.link);
      if (found == indexOf.end()) {
        changes.deletedFolders.push_back(item.link);
        continue;
      }
      const FolderRow& row = rows[found->second];
      placed.push_back({true, found->second, row.placedUnder, row.order, item.keptPlace});
    } else if (item.kind == kWholeBookmarkKind) {
      std::optional<Bookmark> bookmark;
      std::uint64_t order = 0;
      if (readBookmark(item.link, byStoredName, bookmark, order) != 0)
        return ChangedItemsRead::kFailed;
      if (!bookmark) {
        changes.deletedBookmarks.push_back(item.link);
        continue;
      }
      placed.push_back({false, bookmarks.size(), bookmark->folder, order, item.keptPlace});
      bookmarks.push_back(std::move(*bookmark));
    }
  }

  // Each parent's children in order, read once per parent. A folder's
  // bookmarks are found through VEL:KeyFolder; the Unfiled ones, which that
  // key leaves out, are only counted, and their places are not known: the
  // top level's children are placed only when all those come before them.
  std::unordered_map<FolderId, std::vector<Child>> siblings;
  std::size_t unfiledUnknown = 0;
  std::size_t siblingsRead = 0;
  for (const Placed& item : placed) {
    if (siblings.contains(item.under)) continue;
    std::vector<Child>& list = siblings[item.under];
    for (const FolderRow& row : rows)
      if (row.placedUnder == item.under)
        list.push_back({row.order, true, row.value.id, &row.value.name});
    if (item.under == kNoFolder) {
      runtime::errorState().clear();
      const std::int32_t all = store::Records(data::bookmarkTable);
      if (lastError() != 0) return ChangedItemsRead::kFailed;
      const std::int32_t filed = store::KeyRecords(data::velKeyFolder);
      if (lastError() != 0) return ChangedItemsRead::kFailed;
      std::size_t blankListed = 0;
      for (const Bookmark& bookmark : bookmarks)
        if (bookmark.folder == kNoFolder) ++blankListed;
      for (const Placed& other : placed) {
        if (other.isFolder || other.under != kNoFolder) continue;
        list.push_back({other.order, false, bookmarks[other.index].id, nullptr});
      }
      // Listed ones filed under a name no folder has are not among the
      // blank ones counted; too few known is caught below.
      const std::size_t blank = all > filed ? static_cast<std::size_t>(all - filed) : 0;
      unfiledUnknown = blank > blankListed ? blank - blankListed : 0;
    } else {
      const std::string stored = rows[indexOf.at(item.under)].stored;
      std::vector<BookmarkId> ids;
      if (bookmarksFiledUnder(stored, ids) != 0) return ChangedItemsRead::kFailed;
      siblingsRead += ids.size();
      if (siblingsRead > kMostSiblings) return ChangedItemsRead::kTooMany;
      std::vector<std::uint64_t> orders;
      if (bookmarkOrders(ids, orders) != 0) return ChangedItemsRead::kFailed;
      for (std::size_t i = 0; i < ids.size(); ++i)
        list.push_back({orders[i], false, ids[i], nullptr});
    }
    std::sort(list.begin(), list.end(), comesBefore);
  }
  // Placed since the stamp: after every item that was not touched since.
  // One that kept its place stands where it stood among those; any other at
  // the top level cannot be placed without reading all of Unfiled.
  const std::uint64_t placedSince = kWithPlace + since.placesBefore;
  const auto unknownPlace = [&](const Placed& item) {
    return item.under == kNoFolder && unfiledUnknown > 0 && item.order < placedSince;
  };
  for (const Placed& item : placed)
    if (unknownPlace(item) && !item.keptPlace) return ChangedItemsRead::kTooMany;
  const auto placeOf = [&](const Placed& item) {
    if (unknownPlace(item)) return SnapshotChanges::kKeptPlace;
    const std::vector<Child>& list = siblings.at(item.under);
    const Child self{item.order, item.isFolder,
                     item.isFolder ? rows[item.index].value.id : bookmarks[item.index].id,
                     item.isFolder ? &rows[item.index].value.name : nullptr};
    const auto before = std::lower_bound(list.begin(), list.end(), self, comesBefore);
    return static_cast<int>(before - list.begin()) +
           static_cast<int>(item.under == kNoFolder ? unfiledUnknown : 0);
  };

  // Folders outer ones first, then by parent and place; bookmarks by folder
  // and place: applied in this order, each can go straight to its place.
  const auto depthOf = [&](FolderId id) {
    int depth = 0;
    for (auto at = indexOf.find(id); at != indexOf.end() && depth <= Snapshot::kDeepest;
         at = indexOf.find(rows[at->second].value.parent))
      ++depth;
    return depth;
  };
  std::vector<std::pair<int, Folder>> folders;
  for (const Placed& item : placed) {
    if (item.isFolder) {
      Folder folder = rows[item.index].value;
      folder.place = placeOf(item);
      folders.emplace_back(depthOf(folder.id), std::move(folder));
    } else {
      bookmarks[item.index].place = placeOf(item);
    }
  }
  std::sort(folders.begin(), folders.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    if (a.second.parent != b.second.parent) return a.second.parent < b.second.parent;
    return a.second.place < b.second.place;
  });
  for (auto& [depth, folder] : folders) changes.folders.push_back(std::move(folder));
  std::sort(bookmarks.begin(), bookmarks.end(), [](const Bookmark& a, const Bookmark& b) {
    if (a.folder != b.folder) return a.folder < b.folder;
    return a.place < b.place;
  });
  changes.bookmarks = std::move(bookmarks);
  std::sort(changes.deletedFolders.begin(), changes.deletedFolders.end());
  std::sort(changes.deletedBookmarks.begin(), changes.deletedBookmarks.end());
  return ChangedItemsRead::kDone;
}

}  // namespace vellico::repository
