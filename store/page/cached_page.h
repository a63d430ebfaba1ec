// A page resident in the open file's cache: its records as a tree, and the
// bookkeeping the cache, the B-tree and the commit need.
//
// The cache (hash chains, clean/changed lists, trimming) belongs to the open
// file; the B-tree reads and writes records, level, size bound and the
// cursor list. A page that is marked changed stays resident, at the same
// address, until a commit writes it or the changes are discarded, so the
// B-tree may keep pointers to changed pages across further page fetches.
#pragma once

#include <cstdint>
#include <vector>

#include "store/page/record_tree.h"

namespace vellico::store {

class Cursor;
class PageSource;

// Header of a page image (13 bytes); an empty page's size bound.
inline constexpr std::int32_t kPageHeaderSize = 13;

struct CachedPage {
  CachedPage(PageSource& file, std::int32_t pageNumber);
  // Detaches the cursors still attached, so none points into a freed page.
  ~CachedPage();
  CachedPage(const CachedPage&) = delete;
  CachedPage& operator=(const CachedPage&) = delete;

  RecordTree records;
  PageSource* file;
  std::int32_t pageNumber;             // below 0: temporary, no slot in the file yet
  std::vector<std::uint8_t> image;     // serialized image, kept between the commit's phases
  CachedPage* hashNext = nullptr;      // next page filed under the same number
  CachedPage* listPrevious = nullptr;  // clean list (least recently used first) or changed list
  CachedPage* listNext = nullptr;
  std::uint32_t lastUse = 0;                 // access clock at the last fetch
  std::uint32_t loadClock = 0;               // access clock when the entry was made
  std::int32_t sizeBound = kPageHeaderSize;  // upper bound of the expanded image length
  std::size_t heldBytes = 0;                 // memory of the records when loaded (unchanged pages)
  bool changed = false;
  bool recordsLoaded = false;  // the records are in memory
  // Unique to this entry among all pages ever made in the process: a page
  // dropped and loaded again, even at the same address, is another one.
  std::uint64_t identity;
  // The parent entry whose key range this page's keys were last found in,
  // and the identity of the page that entry was in. A descent that comes
  // through the same entry of the same loaded parent again needs no new
  // check: nothing but this process's own changes touched either since.
  const RecordNode* checkedEntry = nullptr;
  std::uint64_t checkedParent = 0;
  std::uint8_t level = 0;     // 0 for a leaf, height above the leaves otherwise
  Cursor* cursors = nullptr;  // first cursor attached to this page
};

}  // namespace vellico::store
