// The page slots of a data file, grouped by size class into blocks.
//
// A page of class c (1..59) occupies c consecutive 256-byte units. The slots
// of one class form one block, page numbers blockStart[c] .. blockEnd[c) of
// the header, each slot c units long. Invariants kept by every operation:
//   - blocks lie in increasing class order and never overlap
//     (blockEnd[c] <= blockStart[c + 1]); a gap between blocks is unused;
//   - a block has no holes: every slot in it holds a page;
//   - entry 0 of both arrays stays 0; block 1 always starts at page 0.
// Temporary (negative) page numbers have class 0: no slot yet.
//
// Allocation first pulls lower blocks down to open room just below block c,
// else pushes higher blocks up (one page moving per block) to open room just
// above it. Pages are only ever renumbered here; the commit writes them.
#pragma once

#include <cstdint>

#include "store/file/file_header.h"

namespace vellico::store {

// What slot allocation needs from the open file.
class SlotHost {
 public:
  virtual ~SlotHost() = default;
  virtual FileHeader& slotHeader() = 0;
  // Renumbers a page and fixes the reference to it (root or parent entry).
  virtual void movePage(std::int32_t from, std::int32_t to) = 0;
  // The next temporary page number (below zero).
  virtual std::int32_t takeTemporaryPage() = 0;
};

class SizeClassSlots {
 public:
  explicit SizeClassSlots(SlotHost& host) : host_(host) {}

  // Class of the block holding `page`; 0 for a temporary number or none.
  int classOf(std::int32_t page) const;
  // Reserves one slot of class `c` and returns its page number.
  std::int32_t allocateSlot(int c);
  // Gives back the slot of a page that no longer exists.
  void freeSlot(std::int32_t page);
  // Makes the page's slot match class `c` (0: no slot); returns its new number.
  std::int32_t relocatePage(std::int32_t page, int c);
  // Closes the gaps between blocks that can hold a slot of the class above.
  void compactBlocks();

 private:
  bool pullDown(int j, std::int32_t need);
  void pushUp(int j, std::int32_t need);
  std::int32_t gapAbove(int j) const;
  std::int32_t blockSize(int c) const;

  SlotHost& host_;
};

}  // namespace vellico::store
