#include "store/page/btree.h"

#include <array>
#include <utility>

#include "store/internal_error.h"
#include "store/page/cached_page.h"
#include "store/page/cursor.h"
#include "store/page/page_source.h"

namespace vellico::store {
namespace {

// The entry to follow for `key` in an index page: the floor entry, or the
// first one when every key lies above (only in a damaged tree, since every
// index page starts with the empty key).
RecordNode* entryFor(const CachedPage& page, std::span<const std::uint8_t> key) {
  RecordNode* entry = page.records.floor(key);
  return entry != nullptr ? entry : page.records.first();
}

}  // namespace

std::int32_t recomputeSizeBound(const CachedPage& page) {
  std::int32_t bound = kPageHeaderSize;
  page.records.forEach(
      [&](const RecordNode& record) { bound += sizeBoundCost(record, page.level); });
  return bound;
}

CachedPage* BTree::fetchRoot() {
  if (!file_.checkHeader()) file_.headerCheckFailed(InternalCheck::kHeaderFailedOnRootFetch);
  if (file_.changeCount() != 0) return file_.fetchPage(file_.rootPage());
  // A file that never had a root: reading it shows nothing, writing creates it.
  if (file_.readerMode()) return nullptr;
  file_.setChangeCount(1);
  CachedPage* root = file_.newPage(0);
  file_.setRootPage(root->pageNumber);
  RecordNode* empty = root->records.insert(RecordNode::create(0, 0));
  root->sizeBound += sizeBoundCost(*empty, 0);
  file_.markPageChanged(*root);
  file_.setChanged();
  return root;
}

CachedPage* BTree::fetchChild(const CachedPage& parent, const RecordNode& entry) {
  // The parent stays resident across the fetch (see PageSource::fetchPage).
  const std::uint8_t parentLevel = parent.level;
  const std::uint64_t parentIdentity = parent.identity;
  CachedPage* child = file_.fetchPage(entry.child);
  // Levels fall by exactly one; anything else is a damaged page, and
  // following it could walk in circles.
  if (child->level + 1 != parentLevel) file_.damaged(InternalCheck::kDamagedPageRecords);
  // Its keys lie from its entry's key up to the next entry's: a page reached
  // from two entries, or from the wrong one, would give wrong answers. What
  // was read once through this entry needs no second look: a scan through a
  // key descends through the same index pages for every record.
  if (child->checkedEntry == &entry && child->checkedParent == parentIdentity) return child;
  if (const RecordNode* first = child->records.first()) {
    const RecordNode* next = RecordTree::successor(&entry, file_.nilNode());
    if (compareKeys(first->key(), entry.key()) < 0 ||
        (next != nullptr && compareKeys(child->records.last()->key(), next->key()) >= 0)) {
      file_.damaged(InternalCheck::kPageOutsideItsEntry);
    }
  }
  child->checkedEntry = &entry;
  child->checkedParent = parentIdentity;
  return child;
}

CachedPage* BTree::descend(std::span<const std::uint8_t> key, std::uint8_t level) {
  CachedPage* page = fetchRoot();
  while (page != nullptr && page->level > level) {
    RecordNode* entry = entryFor(*page, key);
    if (entry == nullptr) return nullptr;
    page = fetchChild(*page, *entry);
  }
  return page;
}

RecordNode* BTree::find(std::span<const std::uint8_t> key, CachedPage** leaf) {
  CachedPage* page = descend(key, 0);
  if (leaf != nullptr) *leaf = page;
  if (page == nullptr) return nullptr;
  return page->records.find(key);
}

RecordNode* BTree::findBefore(std::span<const std::uint8_t> key) {
  CachedPage* page = fetchRoot();
  while (page != nullptr && page->level > 0) {
    RecordNode* entry = page->records.before(key);
    if (entry == nullptr) return nullptr;
    page = fetchChild(*page, *entry);
  }
  if (page == nullptr) return nullptr;
  RecordNode* record = page->records.before(key);
  if (record == nullptr || record->keyLength() == 0) return nullptr;
  return record;
}

RecordNode* BTree::findAfter(const RecordNode& record) {
  if (record.live()) {
    if (RecordNode* next = RecordTree::successor(&record, file_.nilNode())) return next;
  }
  // Only the key is used from here on: fetching pages may drop the record's page.
  const RecordPtr key = record.copyKey();
  CachedPage* root = fetchRoot();
  if (root == nullptr) return nullptr;
  return searchAfter(root, key->key());
}

RecordNode* BTree::findAtOrAfter(std::span<const std::uint8_t> key, CachedPage** leaf) {
  if (leaf != nullptr) *leaf = nullptr;
  // One descent that remembers the entry it took at each level. Reading in
  // order crosses into the next leaf every few records; that leaf is found
  // from the nearest page above with an entry after the one taken, instead
  // of by two more searches from the root. The pages on the path stay
  // resident meanwhile: a fetch drops none of the last 18 used.
  struct Step {
    CachedPage* page;
    RecordNode* entry;
  };
  std::array<Step, 32> path;
  std::size_t depth = 0;
  CachedPage* page = fetchRoot();
  while (page != nullptr && page->level > 0) {
    RecordNode* entry = entryFor(*page, key);
    if (entry == nullptr) return nullptr;
    if (depth == path.size()) return findAtOrAfterBySearch(key, leaf);  // never so deep
    path[depth++] = {page, entry};
    page = fetchChild(*page, *entry);
  }
  if (page == nullptr) return nullptr;
  // Most often the record is in this leaf: the key itself, or after its floor.
  RecordNode* floor = page->records.floor(key);
  RecordNode* found = floor == nullptr                      ? page->records.first()
                      : compareKeys(floor->key(), key) == 0 ? floor
                                                            : page->records.next(floor);
  if (found != nullptr) {
    if (leaf != nullptr) *leaf = page;
    return found;
  }
  while (depth > 0) {
    const Step step = path[--depth];
    const RecordNode* next = RecordTree::successor(step.entry, file_.nilNode());
    if (next == nullptr) continue;
    CachedPage* child = fetchChild(*step.page, *next);
    while (child->level > 0 && !child->records.empty()) {
      child = fetchChild(*child, *child->records.first());
    }
    RecordNode* first = child->records.first();
    // Empty pages are freed at once; should one be met, the general search
    // steps over it.
    if (first == nullptr || child->level > 0) return findAtOrAfterBySearch(key, leaf);
    if (leaf != nullptr) *leaf = child;
    return first;
  }
  return nullptr;
}

RecordNode* BTree::findAtOrAfterBySearch(std::span<const std::uint8_t> key, CachedPage** leaf) {
  CachedPage* page = nullptr;
  if (RecordNode* exact = find(key, &page)) {
    if (leaf != nullptr) *leaf = page;
    return exact;
  }
  if (page == nullptr) return nullptr;
  RecordNode* floor = page->records.floor(key);
  RecordNode* next = floor != nullptr ? page->records.next(floor) : page->records.first();
  if (next != nullptr) {
    if (leaf != nullptr) *leaf = page;
    return next;
  }
  const RecordPtr probe = RecordNode::make(key, {});
  return findAfter(*probe);
}

RecordNode* BTree::searchAfter(CachedPage* page, std::span<const std::uint8_t> key) {
  if (page->level == 0) return page->records.after(key);
  const std::int32_t number = page->pageNumber;
  if (RecordNode* entry = page->records.floor(key)) {
    if (RecordNode* found = searchAfter(fetchChild(*page, *entry), key)) return found;
    page = file_.fetchPage(number);
  }
  RecordNode* entry = page->records.after(key);
  if (entry == nullptr) return nullptr;
  return searchAfter(fetchChild(*page, *entry), key);
}

void BTree::insert(RecordPtr record) {
  if (file_.readerMode()) internalError(InternalCheck::kInsertRefused);
  file_.setChanged();
  insertAt(std::move(record), 0);
}

void BTree::insert(RecordPtr record, CachedPage& leaf) {
  if (file_.readerMode()) internalError(InternalCheck::kInsertRefused);
  file_.setChanged();
  insertInto(leaf, std::move(record));
}

void BTree::insertAt(RecordPtr record, std::uint8_t level) {
  CachedPage* page = descend(record->key(), level);
  if (page == nullptr) internalError(InternalCheck::kInsertRefused);
  insertInto(*page, std::move(record));
}

void BTree::insertInto(CachedPage& page, RecordPtr record) {
  RecordNode* node = page.records.insert(std::move(record));
  file_.markPageChanged(page);
  page.sizeBound += sizeBoundCost(*node, page.level);
  applySplitRule(page);
}

void BTree::applySplitRule(CachedPage& page) {
  const std::size_t count = page.records.count();
  const bool overLimit = page.sizeBound > kSplitSizeBound;
  const bool tooMany = page.sizeBound > kSplitSizeBoundMany && count > kSplitRecordCount;
  if (!overLimit && !tooMany) return;
  if (count <= 1) internalError(InternalCheck::kSingleRecordOverfullPage);
  split(page);
}

// REQUIRES: `page` holds two or more records.
void BTree::split(CachedPage& page) {
  Cursor::detachAll(page);
  CachedPage* fresh = file_.newPage(page.level);
  file_.markPageChanged(page);
  file_.markPageChanged(*fresh);
  if (page.pageNumber == file_.rootPage()) {
    // The root keeps its number: its records move down into the new page
    // and it rises one level above it.
    page.records.moveAllTo(fresh->records);
    fresh->sizeBound = page.sizeBound;
    page.level += 1;
    page.sizeBound = recomputeSizeBound(page);
    RecordPtr separator = fresh->records.first()->copyKey();
    separator->child = fresh->pageNumber;
    insertAt(std::move(separator), page.level);
    split(*fresh);
    return;
  }
  page.records.splitAtRoot(fresh->records);
  page.sizeBound = recomputeSizeBound(page);
  fresh->sizeBound = recomputeSizeBound(*fresh);
  RecordPtr separator = fresh->records.first()->copyKey();
  separator->child = fresh->pageNumber;
  insertAt(std::move(separator), static_cast<std::uint8_t>(page.level + 1));
  // Both halves are changed pages, so they stay resident across the fetches above.
  applySplitRule(page);
  applySplitRule(*fresh);
}

void BTree::remove(RecordNode* record) {
  if (file_.readerMode()) internalError(InternalCheck::kRemoveInReaderMode);
  file_.setChanged();
  // Pages are reached by key from here on; the record itself is only
  // compared by identity at its leaf.
  const RecordPtr key = record->copyKey();
  CachedPage* leaf = descend(key->key(), 0);
  if (leaf == nullptr) internalError(InternalCheck::kRemovedNodeNotInPage);
  removeFromPage(*leaf, record);
  // Fix the index levels bottom up: drop entries of emptied children, and
  // renew separators whose child now starts with a higher key.
  for (int level = 1; level <= fetchRoot()->level; ++level) {
    CachedPage* parent = descend(key->key(), static_cast<std::uint8_t>(level));
    RecordNode* entry = entryFor(*parent, key->key());
    if (entry == nullptr) break;
    // A fetch cannot drop the parent just fetched (see PageSource::fetchPage).
    CachedPage* child = fetchChild(*parent, *entry);
    if (child->records.empty()) {
      file_.freePage(*child);
      removeFromPage(*parent, entry);
    } else if (compareKeys(child->records.first()->key(), entry->key()) > 0) {
      RecordPtr separator = child->records.first()->copyKey();
      separator->child = child->pageNumber;
      removeFromPage(*parent, entry);
      insertAt(std::move(separator), static_cast<std::uint8_t>(level));
    } else {
      break;  // this level is unchanged, so the ones above are too
    }
  }
}

void BTree::removeFromPage(CachedPage& page, RecordNode* node) {
  // Cursors keep key copies, never pointers to the freed record.
  Cursor::detachAll(page);
  RecordPtr removed = page.records.remove(node);
  file_.markPageChanged(page);
  page.sizeBound -= sizeBoundCost(*removed, page.level);
}

}  // namespace vellico::store
