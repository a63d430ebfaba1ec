/*
 * Finds cached pages by number through hash chains and keeps each in one of two linked lists:
 * clean pages in order of use, changed pages in order of first change. Accessing a clean page
 * moves it to the young end of its list, and trimming deletes from the old end. Changed pages are
 * not trimmed. The cache owns its pages, so a dropped page's reference is dead.
 */
#include "store/page_cache.h"

namespace vellico::store {

CachedPage* PageCache::lookup(std::int32_t pageNumber) const {
  const auto found = chains_.find(pageNumber);
  return found == chains_.end() ? nullptr : found->second;
}

void PageCache::link(CachedPage& page) {
  // A new number starts with a null head; a page already under this number moves behind the new
  // one, which lookup then finds first.
  CachedPage*& head = chains_[page.pageNumber];
  page.hashNext = head;
  head = &page;
}

// Must run while pageNumber is still the number the page was linked under, hence the order in
// rename.
void PageCache::unlink(CachedPage& page) {
  const auto found = chains_.find(page.pageNumber);
  if (found == chains_.end()) return;
  for (CachedPage** at = &found->second; *at != nullptr; at = &(*at)->hashNext) {
    if (*at == &page) {
      *at = page.hashNext;
      page.hashNext = nullptr;
      break;
    }
  }
  if (found->second == nullptr) chains_.erase(found);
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

// REQUIRES: the page is in `list`, since a null neighbour is taken to mean that end of it.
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
  remove(clean_, page);
  append(clean_, page);
  page.lastUse = ++clock_;
}

CachedPage& PageCache::access(std::int32_t pageNumber) {
  // Trimming before the lookup keeps this access from evicting the page it returns; clean pages
  // returned earlier may go.
  trim();
  CachedPage* page = lookup(pageNumber);
  if (page == nullptr) {
    page = new CachedPage(file_, pageNumber);
    page->loadClock = clock_;
    link(*page);
    append(clean_, *page);
    ++cleanCount_;
    page->lastUse = ++clock_;
  }
  if (!page->changed) touch(*page);
  return *page;
}

void PageCache::markChanged(CachedPage& page) {
  if (page.changed) return;
  remove(clean_, page);
  --cleanCount_;
  append(changed_, page);
  ++changedCount_;
  page.changed = true;
}

void PageCache::rename(CachedPage& page, std::int32_t pageNumber) {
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
  }
  delete &page;
}

void PageCache::dropAll() {
  while (changed_.first != nullptr) drop(*changed_.first);
  while (clean_.first != nullptr) drop(*clean_.first);
}

void PageCache::trim() {
  while (cleanCount_ >= kKeepClean) {
    CachedPage& oldest = *clean_.first;
    const std::uint64_t idle = clock_ - oldest.lastUse;
    const std::uint64_t age = clock_ - oldest.loadClock;
    // With 200 clean pages and the oldest loaded 10,000 ticks ago, the bound is 200 ticks: idle
    // for 150 it stays, for 250 it goes. At kMostClean pages it goes regardless.
    if (cleanCount_ < kMostClean && idle < 4 * age / cleanCount_) return;
    drop(oldest);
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
