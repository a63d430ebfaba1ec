#include "store/file/page_cache.h"

#include <new>

#include "store/page/small_record_pool.h"

namespace vellico::store {

std::size_t PageCache::home(std::int32_t pageNumber) const {
  // Fibonacci hashing spreads consecutive and negative numbers alike.
  const std::uint64_t mixed = static_cast<std::uint32_t>(pageNumber) * 0x9E3779B97F4A7C15ULL;
  return static_cast<std::size_t>(mixed >> 32) & (slots_.size() - 1);
}

// The endless loop relies on the table having a free slot, which ends the search for an absent
// number.
std::size_t PageCache::findSlot(std::int32_t pageNumber) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = home(pageNumber);; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.head == nullptr) return kNoSlot;
    if (slot.pageNumber == pageNumber) return at;
  }
}

// The caller must store a page in the returned head at once: a new slot is already counted but
// still reads as free, and a later growth would leave the reference dangling. With 64 slots, the
// 33rd number gives 2 * 33 > 64 and doubles the table first.
CachedPage*& PageCache::headFor(std::int32_t pageNumber) {
  // At most half full, so probes stay short and a free slot always exists.
  if (2 * (usedSlots_ + 1) > slots_.size()) grow();
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = home(pageNumber);; at = (at + 1) & mask) {
    Slot& slot = slots_[at];
    if (slot.head == nullptr) {
      slot.pageNumber = pageNumber;
      ++usedSlots_;
      return slot.head;
    }
    if (slot.pageNumber == pageNumber) return slot.head;
  }
}

// Frees a slot (its chain is empty now) and moves later slots of the same
// probe sequence back, so that every lookup still meets its page before a
// free slot.
void PageCache::eraseSlot(std::size_t hole) {
  const std::size_t mask = slots_.size() - 1;
  slots_[hole].head = nullptr;
  --usedSlots_;
  for (std::size_t at = (hole + 1) & mask; slots_[at].head != nullptr; at = (at + 1) & mask) {
    // With 64 slots, hole 62 and at 1, an entry whose home is 63, 0 or 1 stays, while one with
    // home 61 or 62 moves back.
    const std::size_t want = home(slots_[at].pageNumber);
    // The entry may fill the hole when its home does not lie in (hole, at].
    const bool homeBetween = hole < at ? (want > hole && want <= at) : (want > hole || want <= at);
    if (homeBetween) continue;
    slots_[hole] = slots_[at];
    slots_[at].head = nullptr;
    hole = at;
  }
}

void PageCache::grow() {
  std::vector<Slot> old(slots_.size() * 2);
  old.swap(slots_);
  // Counting restarts because headFor counts each number again; the doubled table cannot grow
  // during this refill. Chains move whole, by their heads.
  usedSlots_ = 0;
  for (const Slot& slot : old) {
    if (slot.head != nullptr) headFor(slot.pageNumber) = slot.head;
  }
}

CachedPage* PageCache::lookup(std::int32_t pageNumber) const {
  const std::size_t at = findSlot(pageNumber);
  return at == kNoSlot ? nullptr : slots_[at].head;
}

void PageCache::link(CachedPage& page) {
  CachedPage*& head = headFor(page.pageNumber);
  page.hashNext = head;
  head = &page;
}

void PageCache::unlink(CachedPage& page) {
  const std::size_t found = findSlot(page.pageNumber);
  if (found == kNoSlot) return;
  Slot& slot = slots_[found];
  for (CachedPage** at = &slot.head; *at != nullptr; at = &(*at)->hashNext) {
    if (*at == &page) {
      *at = page.hashNext;
      page.hashNext = nullptr;
      break;
    }
  }
  if (slot.head == nullptr) eraseSlot(found);
}

void PageCache::append(List& list, CachedPage& page) {
  page.listPrevious = list.last;
  page.listNext = nullptr;
  if (list.last != nullptr) {
    list.last->listNext = &page;
  } else {
    list.first = &page;
  }
  list.last = &page;
}

void PageCache::remove(List& list, CachedPage& page) {
  if (page.listPrevious != nullptr) {
    page.listPrevious->listNext = page.listNext;
  } else {
    list.first = page.listNext;
  }
  if (page.listNext != nullptr) {
    page.listNext->listPrevious = page.listPrevious;
  } else {
    list.last = page.listPrevious;
  }
  page.listPrevious = page.listNext = nullptr;
}

void PageCache::touch(CachedPage& page) {
  // Fetched again at once (a sequence's leaf): it is the most recent already.
  if (clean_.last != &page) {
    remove(clean_, page);
    append(clean_, page);
  }
  page.lastUse = ++clock_;
}

CachedPage& PageCache::access(std::int32_t pageNumber) {
  // Trimming comes before the lookup, so it cannot free the entry about to be returned. It may
  // free other unchanged pages whose pointers a caller still holds.
  trim();
  CachedPage* page = lookup(pageNumber);
  if (page == nullptr) {
    // Entries are packed with the small records, not among the large data
    // records: every descent reads the entry of each page it passes.
    static_assert(sizeof(CachedPage) <= kSmallRecordBytes);
    page = ::new (allocateSmallRecord(sizeof(CachedPage))) CachedPage(file_, pageNumber);
    page->loadClock = clock_;
    link(*page);
    append(clean_, *page);
    ++cleanCount_;
    page->lastUse = ++clock_;
  }
  // Changed pages are left in place, which preserves the order in which they were marked.
  if (!page->changed) touch(*page);
  return *page;
}

void PageCache::noteLoaded(CachedPage& page, std::size_t bytes) {
  if (page.changed) return;
  // The old amount comes off first, so noting 300 and later 500 bytes adds 500 in total, not 800.
  cleanBytes_ -= page.heldBytes;
  page.heldBytes = bytes;
  cleanBytes_ += bytes;
}

void PageCache::markChanged(CachedPage& page) {
  if (page.changed) return;
  // Both lists use the same link fields, so the page must leave one before joining the other.
  remove(clean_, page);
  --cleanCount_;
  cleanBytes_ -= page.heldBytes;
  page.heldBytes = 0;
  append(changed_, page);
  ++changedCount_;
  page.changed = true;
}

void PageCache::rename(CachedPage& page, std::int32_t pageNumber) {
  // The slot is found by the page's current number, so unlinking must precede the change.
  unlink(page);
  page.pageNumber = pageNumber;
  link(page);
}

void PageCache::drop(CachedPage& page) {
  unlink(page);
  if (page.changed) {
    remove(changed_, page);
    --changedCount_;
  } else {
    remove(clean_, page);
    --cleanCount_;
    cleanBytes_ -= page.heldBytes;
  }
  page.~CachedPage();
  freeSmallRecord(&page, sizeof(CachedPage));
}

void PageCache::dropAll() {
  while (changed_.first != nullptr) drop(*changed_.first);
  while (clean_.first != nullptr) drop(*clean_.first);
}

void PageCache::trim() {
  // With 21 unchanged pages holding 70 MiB, one is dropped and the loop stops at 20, even if the
  // rest still exceed the budget.
  while (cleanCount_ > kKeepClean &&
         (cleanCount_ > kMostClean || cleanBytes_ > kCleanBytesBudget)) {
    drop(*clean_.first);
  }
}

std::vector<CachedPage*> PageCache::changedPages() const {
  std::vector<CachedPage*> pages;
  pages.reserve(changedCount_);
  for (CachedPage* page = changed_.first; page != nullptr; page = page->listNext) {
    pages.push_back(page);
  }
  return pages;
}

}  // namespace vellico::store
