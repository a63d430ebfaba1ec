#include "store/file/size_class_slots.h"

#include "store/internal_error.h"

namespace vellico::store {

int SizeClassSlots::classOf(std::int32_t page) const {
  if (page < 0) return 0;
  const FileHeader& h = host_.slotHeader();
  for (int c = 1; c <= kSizeClasses; ++c) {
    if (page >= h.blockStart[c] && page < h.blockEnd[c]) return c;
  }
  return 0;
}

std::int32_t SizeClassSlots::gapAbove(int j) const {
  const FileHeader& h = host_.slotHeader();
  return h.blockStart[j + 1] - h.blockEnd[j];
}

std::int32_t SizeClassSlots::blockSize(int c) const {
  const FileHeader& h = host_.slotHeader();
  return h.blockEnd[c] - h.blockStart[c];
}

// Makes `need` units free between block j and block j + 1 by moving block j
// (and, recursively, the blocks below it) down.
bool SizeClassSlots::pullDown(int j, std::int32_t need) {
  if (j == 0) return false;
  const std::int32_t gap = gapAbove(j);
  if (gap >= need) return true;
  const std::int32_t missing = need - gap;
  const std::int32_t m = (missing + j - 1) / j * j;
  if (!pullDown(j - 1, m)) return false;
  FileHeader& h = host_.slotHeader();
  while (gapAbove(j) < need) {
    // An empty block just moves its bounds.
    if (blockSize(j) > 0) host_.movePage(h.blockEnd[j] - j, h.blockStart[j] - j);
    h.blockStart[j] -= j;
    h.blockEnd[j] -= j;
  }
  return true;
}

// Makes `need` units free between block j and block j + 1 by moving the
// blocks above j up. Each block that has to move asks the block above it for
// room first, so the chain is walked up to the first block with room enough
// (or the last class), and the blocks then move from the top down: the
// order in which the recursive rule moves them. Moves change no bounds of
// the blocks still below, so every gap is read before anything moves.
void SizeClassSlots::pushUp(int j, std::int32_t need) {
  struct Shift {
    int block;
    std::int32_t by;
    bool whole;  // the block holds at most one page: it moves as one
  };
  Shift shifts[kSizeClasses];
  int count = 0;
  FileHeader& h = host_.slotHeader();
  for (;;) {
    if (need > j) internalError(InternalCheck::kPushUpBeyondClass);
    if (j == kSizeClasses) break;
    const int k = j + 1;
    const std::int32_t gap = h.blockStart[k] - h.blockEnd[j];
    if (gap >= need) break;
    if (h.blockEnd[k] - h.blockStart[k] <= k) {
      shifts[count++] = {k, need - gap, true};
      need -= gap;
    } else {
      shifts[count++] = {k, k, false};
      need = k;
    }
    j = k;
  }
  while (count > 0) {
    const Shift& shift = shifts[--count];
    const int k = shift.block;
    if (!shift.whole) {
      host_.movePage(h.blockStart[k], h.blockEnd[k]);
    } else if (h.blockEnd[k] > h.blockStart[k]) {
      host_.movePage(h.blockStart[k], h.blockStart[k] + shift.by);
    }
    h.blockStart[k] += shift.by;
    h.blockEnd[k] += shift.by;
  }
}

std::int32_t SizeClassSlots::allocateSlot(int c) {
  FileHeader& h = host_.slotHeader();
  if (pullDown(c - 1, c)) {
    h.blockStart[c] -= c;
    return h.blockStart[c];
  }
  pushUp(c, c);
  const std::int32_t page = h.blockEnd[c];
  h.blockEnd[c] += c;
  return page;
}

void SizeClassSlots::freeSlot(std::int32_t page) {
  const int c = classOf(page);
  if (c == 0) return;
  FileHeader& h = host_.slotHeader();
  const std::int32_t last = h.blockEnd[c] - c;
  // The block's last page fills the hole, so blocks never contain holes.
  if (last != page) host_.movePage(last, page);
  h.blockEnd[c] -= c;
}

std::int32_t SizeClassSlots::relocatePage(std::int32_t page, int c) {
  if (classOf(page) == c) return page;
  if (classOf(page) != 0) {
    const std::int32_t temporary = host_.takeTemporaryPage();
    host_.movePage(page, temporary);
    freeSlot(page);
    page = temporary;
  }
  if (c != 0) {
    const std::int32_t slot = allocateSlot(c);
    host_.movePage(page, slot);
    page = slot;
  }
  return page;
}

void SizeClassSlots::compactBlocks() {
  FileHeader& h = host_.slotHeader();
  for (int c = 2; c <= kSizeClasses; ++c) {
    const std::int32_t size = blockSize(c);
    if (size <= c) {
      if (size > 0) host_.movePage(h.blockStart[c], h.blockEnd[c - 1]);
      h.blockStart[c] = h.blockEnd[c - 1];
      h.blockEnd[c] = h.blockStart[c] + size;
      continue;
    }
    while (h.blockStart[c] - h.blockEnd[c - 1] >= c) {
      host_.movePage(h.blockEnd[c] - c, h.blockStart[c] - c);
      h.blockStart[c] -= c;
      h.blockEnd[c] -= c;
    }
  }
}

}  // namespace vellico::store
