// What the B-tree and its cursors need from the open data file.
//
// The open file (`StoreFile`) implements this; tests use an in-memory one.
// Pages are reached only through `fetchPage`, which loads them through the
// page-image loader on a cache miss.
#pragma once

#include <cstdint>

#include "store/internal_error.h"

namespace vellico::store {

struct CachedPage;
class RecordNode;

class PageSource {
 public:
  virtual ~PageSource() = default;

  // The per-operation header check; false when it failed (the callers raise
  // their own internal error numbers for that).
  virtual bool checkHeader() = 0;
  // Ends the process after a failed header check in the middle of an
  // operation, reported by why it failed; `line` is the caller's check.
  [[noreturn]] virtual void headerCheckFailed(int line) { internalError(line); }
  // Ends the process: what was read from the file cannot be what the store
  // wrote (found by the check `line`).
  [[noreturn]] virtual void damaged(int line) { internalError(line); }
  // The resident page with its records in memory. A page marked changed
  // stays resident until the commit; an unchanged one survives at least the
  // next 18 fetches of other pages (the cache drops least recently used pages
  // first and always keeps 19), which is what lets a record found by one
  // search be removed by the next. A failed load ends in an internal error.
  virtual CachedPage* fetchPage(std::int32_t pageNumber) = 0;
  // A new resident page with the next temporary number: no records, size
  // bound 13, the given level, not yet marked changed.
  virtual CachedPage* newPage(std::uint8_t level) = 0;
  // Puts the page on the changed list (once).
  virtual void markPageChanged(CachedPage& page) = 0;
  // An emptied page goes away: its slot is given back, it leaves the changed
  // list and the cache, and the object is freed.
  virtual void freePage(CachedPage& page) = 0;
  // The file has changes to commit.
  virtual void setChanged() = 0;
  // Writes are refused (the callers raise their internal error numbers).
  virtual bool readerMode() const = 0;

  virtual std::int32_t rootPage() const = 0;
  virtual void setRootPage(std::int32_t page) = 0;
  // 0 only in a file that has never had a root page.
  virtual std::int32_t changeCount() const = 0;
  virtual void setChangeCount(std::int32_t count) = 0;

  // The empty-subtree node shared by all page trees of this file.
  virtual RecordNode* nilNode() = 0;
};

}  // namespace vellico::store
