// The decoded pages resident for one open data file.
//
// Pages are found through a hash table by page number; pages filed under
// the same number (for a moment, while pages are renumbered) are chained,
// the last filed first. A large transaction keeps thousands of changed
// pages resident, so finding one must not walk them. Unchanged pages sit on the clean
// list, least recently used first, and may be dropped by trimming; changed
// pages sit on the changed list and stay, at the same address, until a
// commit writes them or the changes are discarded.
//
// Trimming, before every fetch: while more than 20 unchanged pages are
// resident, drop the least recently used one when more than 65,536 are, or
// when their records take more than 64 MiB. A read through a key visits data
// pages in an order unrelated to their numbers, and passes through hundreds
// of index pages above them; a cache of a few dozen pages read each of
// those index pages again and again, and one a little smaller than what a
// pass over the tree reads misses on every page, each miss freeing a page
// long out of the processor's cache. Data records of loaded pages are held
// packed, so the pages of 100,000 bookmarks (about 40 MiB) fit the budget.
// Changed pages are never trimmed.
#pragma once

#include <cstdint>
#include <vector>

#include "store/page/cached_page.h"

namespace vellico::store {

class PageSource;

class PageCache {
 public:
  static constexpr std::size_t kKeepClean = 20;
  static constexpr std::size_t kMostClean = 65536;
  static constexpr std::size_t kCleanBytesBudget = 64 * 1024 * 1024;

  explicit PageCache(PageSource& file) : file_(file) {}
  ~PageCache() { dropAll(); }
  PageCache(const PageCache&) = delete;
  PageCache& operator=(const PageCache&) = delete;

  // The resident page with this number, or nullptr.
  CachedPage* lookup(std::int32_t pageNumber) const;
  // Trims, then returns the entry for `pageNumber`, created without records
  // when absent, and records the access. The records may still need loading.
  CachedPage& access(std::int32_t pageNumber);
  // Notes what the records of a page just loaded take in memory.
  void noteLoaded(CachedPage& page, std::size_t bytes);
  // Moves the page to the changed list (once).
  void markChanged(CachedPage& page);
  // Files the page under another number.
  void rename(CachedPage& page, std::int32_t pageNumber);
  // Drops one page (its cursors detach, its records are freed).
  void drop(CachedPage& page);
  // Drops every page, changed ones included.
  void dropAll();
  void trim();

  // The changed pages, in the order they were marked.
  std::vector<CachedPage*> changedPages() const;
  std::size_t cleanCount() const { return cleanCount_; }
  std::size_t cleanBytes() const { return cleanBytes_; }
  std::size_t changedCount() const { return changedCount_; }
  std::size_t residentCount() const { return cleanCount_ + changedCount_; }

 private:
  struct List {
    CachedPage* first = nullptr;
    CachedPage* last = nullptr;
  };
  void link(CachedPage& page);
  void unlink(CachedPage& page);
  static void append(List& list, CachedPage& page);
  static void remove(List& list, CachedPage& page);
  void touch(CachedPage& page);

  // Page number -> the page filed last under it, by open addressing with
  // linear probing: one probe into a flat array finds most pages, where a
  // node-based map cost a cache miss per node on every access.
  struct Slot {
    std::int32_t pageNumber = 0;
    CachedPage* head = nullptr;  // nullptr: the slot is free
  };
  std::size_t home(std::int32_t pageNumber) const;
  static constexpr std::size_t kNoSlot = ~std::size_t{0};
  std::size_t findSlot(std::int32_t pageNumber) const;  // kNoSlot when absent
  CachedPage*& headFor(std::int32_t pageNumber);
  void eraseSlot(std::size_t at);
  void grow();

  PageSource& file_;
  std::vector<Slot> slots_ = std::vector<Slot>(64);  // size a power of two
  std::size_t usedSlots_ = 0;
  List clean_;
  List changed_;
  std::size_t cleanCount_ = 0;
  std::size_t cleanBytes_ = 0;  // noted for the unchanged pages
  std::size_t changedCount_ = 0;
  std::uint32_t clock_ = 0;
};

}  // namespace vellico::store
