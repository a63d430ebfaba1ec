#include "store/file/size_class_slots.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

namespace vellico::store {
namespace {

// Pages by number, each with an identity and the class it was given, so a
// test sees every move and can check that no page is lost or overlapped.
class FakeSlotHost : public SlotHost {
 public:
  FileHeader header = FileHeader::newFile();
  std::map<std::int32_t, int> pages;  // page number -> identity
  std::map<int, int> classOfId;
  std::vector<std::pair<std::int32_t, std::int32_t>> moves;
  std::int32_t nextTemporary = -1;

  FileHeader& slotHeader() override { return header; }
  void movePage(std::int32_t from, std::int32_t to) override {
    if (from == to) return;
    auto it = pages.find(from);
    ASSERT_NE(it, pages.end()) << "moving a missing page " << from;
    ASSERT_EQ(pages.count(to), 0u) << "moving " << from << " onto page " << to;
    const int id = it->second;
    pages.erase(it);
    pages[to] = id;
    moves.emplace_back(from, to);
  }
  std::int32_t takeTemporaryPage() override { return nextTemporary--; }

  // Lays out blocks without gaps from (class, pages) pairs in class order.
  void layOut(const std::vector<std::pair<int, int>>& blocks) {
    std::int32_t at = 0;
    int id = 0;
    auto it = blocks.begin();
    for (int c = 1; c <= kSizeClasses; ++c) {
      header.blockStart[c] = at;
      if (it != blocks.end() && it->first == c) {
        for (int n = 0; n < it->second; ++n, at += c) {
          pages[at] = ++id;
          classOfId[id] = c;
        }
        ++it;
      }
      header.blockEnd[c] = at;
    }
  }
};

// Blocks ordered and not overlapping, block 1 at 0, every slot of every
// block holding a page of that class, and no page outside the blocks.
void expectSlotInvariants(const FakeSlotHost& host) {
  const FileHeader& h = host.header;
  EXPECT_EQ(h.blockStart[0], 0);
  EXPECT_EQ(h.blockEnd[0], 0);
  EXPECT_EQ(h.blockStart[1], 0);
  std::size_t slots = 0;
  for (int c = 1; c <= kSizeClasses; ++c) {
    ASSERT_LE(h.blockStart[c], h.blockEnd[c]) << "class " << c;
    ASSERT_LE(h.blockEnd[c - 1], h.blockStart[c]) << "class " << c;
    ASSERT_EQ((h.blockEnd[c] - h.blockStart[c]) % c, 0) << "class " << c;
    for (std::int32_t p = h.blockStart[c]; p < h.blockEnd[c]; p += c, ++slots) {
      auto it = host.pages.find(p);
      ASSERT_NE(it, host.pages.end()) << "hole at " << p << " in class " << c;
      EXPECT_EQ(host.classOfId.at(it->second), c) << "page " << p;
    }
  }
  std::size_t placed = 0;
  for (const auto& [page, id] : host.pages) placed += page >= 0 ? 1 : 0;
  EXPECT_EQ(placed, slots);
  if (!host.pages.empty()) {
    const auto& [last, id] = *host.pages.rbegin();
    EXPECT_LE(pageOffset(last) + kPageUnit * host.classOfId.at(id), h.dataEnd());
  }
}

TEST(SizeClassSlots, ClassOfFindsTheBlockAndGivesZeroForTemporaryNumbers) {
  FakeSlotHost host;
  host.layOut({{1, 2}, {3, 2}, {7, 1}});
  SizeClassSlots slots(host);
  const std::pair<std::int32_t, int> cases[] = {{0, 1},  {1, 1},  {2, 3},  {7, 3},   {8, 7},
                                                {14, 7}, {15, 0}, {-1, 0}, {-100, 0}};
  for (const auto& [page, cls] : cases) EXPECT_EQ(slots.classOf(page), cls) << page;
}

TEST(SizeClassSlots, FirstSlotOfANewFileIsPageZero) {
  FakeSlotHost host;
  SizeClassSlots slots(host);
  host.pages[-1] = 1;
  host.classOfId[1] = 1;
  EXPECT_EQ(slots.relocatePage(-1, 1), 0);
  expectSlotInvariants(host);
  EXPECT_EQ(host.header.blockEnd[1], 1);
  for (int c = 2; c <= kSizeClasses; ++c) EXPECT_EQ(host.header.blockStart[c], 1) << c;
  EXPECT_EQ(host.header.dataEnd(), 768u);
}

TEST(SizeClassSlots, AllocationWithoutGapsPushesHigherBlocksOnePageEach) {
  FakeSlotHost host;
  // class 1: pages 0,1; class 2: 2,4; class 3: 6 (one page); class 4: 9,13,17.
  host.layOut({{1, 2}, {2, 2}, {3, 1}, {4, 3}});
  SizeClassSlots slots(host);
  const std::int32_t page = slots.allocateSlot(2);
  host.pages[page] = 100;
  host.classOfId[100] = 2;

  EXPECT_EQ(page, 6);  // the old end of block 2
  // The one-page block 3 moved up by the two units still needed; block 4,
  // with several pages, moved its first page to its end.
  const std::vector<std::pair<std::int32_t, std::int32_t>> expected = {{9, 21}, {6, 8}};
  EXPECT_EQ(host.moves, expected);
  EXPECT_EQ(host.header.blockStart[3], 8);
  EXPECT_EQ(host.header.blockStart[4], 13);
  EXPECT_EQ(host.header.blockEnd[4], 25);
  expectSlotInvariants(host);
}

TEST(SizeClassSlots, AllocationPullsLowerBlocksDownWhenTheGapBelowSuffices) {
  struct Case {
    std::int32_t gap;  // free units between block 1 and block 2
    std::int32_t page, block2Start;
  };
  // Block 2 must move down by two of its slots (4 units); a gap of 3 is not
  // enough, so the allocation pushes up instead and lower blocks stay.
  const Case cases[] = {{4, 4, 1}, {5, 5, 2}, {3, 12, 4}};
  for (const Case& c : cases) {
    FakeSlotHost host;
    host.layOut({{1, 1}, {2, 1}, {3, 2}});
    std::map<std::int32_t, int> shifted;
    for (auto& [p, id] : host.pages) shifted[p == 0 ? 0 : p + c.gap] = id;
    host.pages = shifted;
    for (int k = 2; k <= kSizeClasses; ++k) {
      host.header.blockStart[k] += c.gap;
      host.header.blockEnd[k] += c.gap;
    }
    SizeClassSlots slots(host);
    const std::int32_t page = slots.allocateSlot(3);
    host.pages[page] = 100;
    host.classOfId[100] = 3;
    EXPECT_EQ(page, c.page) << "gap " << c.gap;
    EXPECT_EQ(host.header.blockStart[2], c.block2Start) << "gap " << c.gap;
    expectSlotInvariants(host);
  }
}

TEST(SizeClassSlots, FreeingAMiddlePageMovesTheLastPageIntoTheHole) {
  FakeSlotHost host;
  host.layOut({{1, 1}, {2, 4}});
  SizeClassSlots slots(host);
  host.pages.erase(3);  // the page at 3 no longer exists
  slots.freeSlot(3);
  const std::vector<std::pair<std::int32_t, std::int32_t>> expected = {{7, 3}};
  EXPECT_EQ(host.moves, expected);
  EXPECT_EQ(host.header.blockEnd[2], 7);
  expectSlotInvariants(host);

  host.moves.clear();
  host.pages.erase(5);  // the last page: nothing to move
  slots.freeSlot(5);
  EXPECT_TRUE(host.moves.empty());
  expectSlotInvariants(host);
}

TEST(SizeClassSlots, CompactionClosesGapsAndPlacesSinglePageBlocksRightAfterTheirNeighbour) {
  FakeSlotHost host;
  host.layOut({{1, 1}, {2, 3}, {5, 1}, {9, 2}});
  SizeClassSlots slots(host);
  // Free the first class-2 page and the first class-9 page: gaps appear
  // after a relocation elsewhere would have left them.
  host.pages.erase(1);
  slots.freeSlot(1);
  expectSlotInvariants(host);
  const std::int32_t gapBefore5 = host.header.blockStart[5] - host.header.blockEnd[2];
  EXPECT_EQ(gapBefore5, 2);
  slots.compactBlocks();
  expectSlotInvariants(host);
  EXPECT_EQ(host.header.blockStart[5], host.header.blockEnd[2]);
  // Block 9 (two pages) could move down only by whole slots of 9 units.
  EXPECT_LT(host.header.blockStart[9] - host.header.blockEnd[8], 9);
}

TEST(SizeClassSlots, RandomAllocateFreeRelocateCompactKeepsTheInvariants) {
  std::mt19937 rng(20261218);
  FakeSlotHost host;
  SizeClassSlots slots(host);
  int nextId = 0;
  for (int step = 0; step < 3000; ++step) {
    const int action = static_cast<int>(rng() % 10);
    if (action < 5 || host.pages.empty()) {
      // A new page gets a slot the way a commit gives it one.
      const int c = 1 + static_cast<int>(rng() % (rng() % 4 == 0 ? 59 : 6));
      const std::int32_t temporary = host.takeTemporaryPage();
      host.pages[temporary] = ++nextId;
      host.classOfId[nextId] = c;
      slots.relocatePage(temporary, c);
    } else {
      auto it = host.pages.begin();
      std::advance(it, static_cast<long>(rng() % host.pages.size()));
      const std::int32_t page = it->first;
      const int id = it->second;
      if (action < 7) {
        host.pages.erase(it);
        slots.freeSlot(page);
      } else if (action < 9) {
        const int c = 1 + static_cast<int>(rng() % 12);
        host.classOfId[id] = c;
        const std::int32_t moved = slots.relocatePage(page, c);
        EXPECT_EQ(host.pages.at(moved), id);
        EXPECT_EQ(slots.classOf(moved), c);
      } else {
        slots.compactBlocks();
      }
    }
    expectSlotInvariants(host);
    if (::testing::Test::HasFailure()) FAIL() << "after step " << step;
  }
}

// The allocation rule as it reads, recursion and all, on the same host
// interface: the reference for the exact moves and bounds.
class RecursiveSlots {
 public:
  explicit RecursiveSlots(FakeSlotHost& host) : host_(host), h_(host.header) {}

  std::int32_t allocateSlot(int c) {
    if (pullDown(c - 1, c)) {
      h_.blockStart[c] -= c;
      return h_.blockStart[c];
    }
    pushUp(c, c);
    const std::int32_t page = h_.blockEnd[c];
    h_.blockEnd[c] += c;
    return page;
  }
  void freeSlot(std::int32_t page) {
    const int c = SizeClassSlots(host_).classOf(page);
    if (c == 0) return;
    const std::int32_t last = h_.blockEnd[c] - c;
    if (last != page) host_.movePage(last, page);
    h_.blockEnd[c] -= c;
  }
  std::int32_t relocatePage(std::int32_t page, int c) {
    const int now = SizeClassSlots(host_).classOf(page);
    if (now == c) return page;
    if (now != 0) {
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

 private:
  std::int32_t gapAbove(int j) const { return h_.blockStart[j + 1] - h_.blockEnd[j]; }
  std::int32_t size(int c) const { return h_.blockEnd[c] - h_.blockStart[c]; }
  bool pullDown(int j, std::int32_t need) {
    if (j == 0) return false;
    const std::int32_t gap = gapAbove(j);
    if (gap >= need) return true;
    const std::int32_t m = (need - gap + j - 1) / j * j;
    if (!pullDown(j - 1, m)) return false;
    while (gapAbove(j) < need) {
      if (size(j) > 0) host_.movePage(h_.blockEnd[j] - j, h_.blockStart[j] - j);
      h_.blockStart[j] -= j;
      h_.blockEnd[j] -= j;
    }
    return true;
  }
  void pushUp(int j, std::int32_t need) {
    if (j == kSizeClasses) return;
    const int k = j + 1;
    const std::int32_t gap = gapAbove(j);
    if (gap >= need) return;
    if (size(k) <= k) {
      const std::int32_t shift = need - gap;
      pushUp(k, shift);
      if (size(k) > 0) host_.movePage(h_.blockStart[k], h_.blockStart[k] + shift);
      h_.blockStart[k] += shift;
      h_.blockEnd[k] += shift;
    } else {
      pushUp(k, k);
      host_.movePage(h_.blockStart[k], h_.blockEnd[k]);
      h_.blockStart[k] += k;
      h_.blockEnd[k] += k;
    }
  }

  FakeSlotHost& host_;
  FileHeader& h_;
};

// Random allocations, frees and relocations (which leave gaps for the
// pull-down) give exactly the moves, in the same order, and the same block
// bounds as the recursive rule.
TEST(SizeClassSlots, AllocationMatchesTheRecursiveRuleMoveForMove) {
  std::mt19937 rng(77);
  FakeSlotHost host;
  FakeSlotHost reference;
  SizeClassSlots slots(host);
  RecursiveSlots recursive(reference);
  int nextId = 0;
  for (int step = 0; step < 4000; ++step) {
    const int action = static_cast<int>(rng() % 10);
    if (action < 6 || host.pages.empty()) {
      const int c = 1 + static_cast<int>(rng() % (rng() % 3 == 0 ? 59 : 8));
      ++nextId;
      for (FakeSlotHost* h : {&host, &reference}) {
        const std::int32_t temporary = h->takeTemporaryPage();
        h->pages[temporary] = nextId;
        h->classOfId[nextId] = c;
      }
      slots.relocatePage(host.nextTemporary + 1, c);
      recursive.relocatePage(reference.nextTemporary + 1, c);
    } else {
      auto it = host.pages.begin();
      std::advance(it, static_cast<long>(rng() % host.pages.size()));
      const std::int32_t page = it->first;
      if (action < 8) {
        host.pages.erase(page);
        reference.pages.erase(page);
        slots.freeSlot(page);
        recursive.freeSlot(page);
      } else {
        const int c = 1 + static_cast<int>(rng() % 12);
        slots.relocatePage(page, c);
        recursive.relocatePage(page, c);
      }
    }
    ASSERT_EQ(host.moves, reference.moves) << "after step " << step;
    ASSERT_EQ(host.pages, reference.pages) << "after step " << step;
    for (int c = 0; c <= kSizeClasses; ++c) {
      ASSERT_EQ(host.header.blockStart[c], reference.header.blockStart[c]) << "class " << c;
      ASSERT_EQ(host.header.blockEnd[c], reference.header.blockEnd[c]) << "class " << c;
    }
  }
}

}  // namespace
}  // namespace vellico::store
