/*
 * Checks how MemoryList numbers its entries, moves its pointer and marks its changes. Every test
 * builds its own list of Loaded entries, and most compare the whole content at once through the
 * string that positions() makes of it. Positions start at 1, and 0 means no entry, both as the
 * result of a lookup and as the pointer of a cleared list.
 */
#include "ui/memory_list.h"

#include <gtest/gtest.h>

#include <string>

namespace vellico::ui {
namespace {

struct Loaded {
  int level;
  std::string position;
  int tag = 0;  // not part of the order: shows which of equal entries is which
};

bool byLevelAndPosition(const Loaded& a, const Loaded& b) {
  // The level decides first, so {1, "z"} comes before {2, "a"}. Two entries that differ only in
  // tag are equal here, as neither is less than the other.
  if (a.level != b.level) return a.level < b.level;
  return a.position < b.position;
}

std::string positions(MemoryList<Loaded>& list) {
  std::string out;
  for (std::size_t p = 1; p <= list.count(); ++p) {
    out += std::to_string(list.at(p).level) + list.at(p).position + " ";
  }
  return out;
}

TEST(MemoryList, PositionsCountFromOneAndPointerFollowsTheLastUse) {
  MemoryList<Loaded> list;
  list.add({1, "a"});
  list.add({1, "c"});
  EXPECT_EQ(list.pointer(), 2u);
  Loaded read{};
  ASSERT_TRUE(list.get(1, read));
  EXPECT_EQ(read.position, "a");
  EXPECT_EQ(list.pointer(), 1u);
  // Insert after the entry last read keeps consecutive insertions in order.
  list.insert(list.pointer() + 1, {2, "a1"});
  // The first insert moved the pointer from 1 to 2, so this one goes to 3. Had the pointer stayed
  // at 1, a2 would land before a1.
  list.insert(list.pointer() + 1, {2, "a2"});
  EXPECT_EQ(positions(list), "1a 2a1 2a2 1c ");
}

TEST(MemoryList, PutAndRemoveShiftTheFollowingEntries) {
  MemoryList<Loaded> list;
  for (const char* p : {"a", "b", "c", "d"}) list.add({1, p});
  ASSERT_TRUE(list.put(2, {1, "B"}));
  ASSERT_TRUE(list.remove(3));
  EXPECT_EQ(positions(list), "1a 1B 1d ");
  // Deleting while the next entry exists: the next one moves into its place.
  while (list.count() >= 2 && list.remove(2)) {
  }
  // The loop takes B and then d, both from position 2, and ends when one entry is left.
  EXPECT_EQ(positions(list), "1a ");
}

TEST(MemoryList, PositionsOutsideTheListChangeNothing) {
  MemoryList<Loaded> list;
  list.add({1, "a"});
  // Taken after the add, so that only refused calls lie between the two readings.
  std::uint64_t revision = list.revision();
  Loaded out{7, "untouched"};
  EXPECT_FALSE(list.get(0, out));
  EXPECT_FALSE(list.get(2, out));
  EXPECT_FALSE(list.put(2, {1, "x"}));
  EXPECT_FALSE(list.remove(0));
  EXPECT_FALSE(list.remove(5));
  EXPECT_EQ(out.position, "untouched");
  EXPECT_EQ(list.revision(), revision);
  EXPECT_EQ(positions(list), "1a ");
}

TEST(MemoryList, EveryChangeMovesTheRevision) {
  MemoryList<Loaded> list;
  std::uint64_t r0 = list.revision();
  list.add({1, "a"});
  std::uint64_t r1 = list.revision();
  Loaded read{};
  list.get(1, read);  // reading is not a change
  EXPECT_EQ(list.revision(), r1);
  list.put(1, {1, "b"});
  std::uint64_t r2 = list.revision();
  list.clear();
  EXPECT_LT(r0, r1);
  EXPECT_LT(r1, r2);
  EXPECT_LT(r2, list.revision());
  EXPECT_TRUE(list.empty());
  // Clearing leaves no entry to point at.
  EXPECT_EQ(list.pointer(), 0u);
}

TEST(MemoryList, SortedInsertAndLookup) {
  MemoryList<Loaded> list;
  struct Case {
    Loaded entry;
    std::size_t position;
  };
  // Each insert with the position it must land at.
  const Case inserts[] = {{{1, "m"}, 1}, {{2, "a"}, 2},    {{1, "b"}, 1},
                          {{1, "z"}, 3}, {{1, "m", 2}, 3}, {{0, ""}, 1}};
  // The order of the cases matters, as each position depends on the inserts before it. With b, m,
  // z and 2a in the list, the second m goes to 3, right behind the first; the entry of level 0
  // then pushes both to 3 and 4.
  for (const Case& c : inserts) {
    EXPECT_EQ(list.addSorted(c.entry, byLevelAndPosition), c.position) << c.entry.position;
  }
  EXPECT_EQ(positions(list), "0 1b 1m 1m 1z 2a ");
  // Equal entries keep their arrival order; lookup finds the first.
  EXPECT_EQ(list.at(3).tag, 0);
  EXPECT_EQ(list.at(4).tag, 2);
  EXPECT_EQ(list.findSorted({1, "m"}, byLevelAndPosition), 3u);
  EXPECT_EQ(list.pointer(), 3u);
  EXPECT_EQ(list.findSorted({2, "a"}, byLevelAndPosition), 6u);
  EXPECT_EQ(list.findSorted({1, "c"}, byLevelAndPosition), 0u);
  // Sorts behind the last entry, and still gives 0 rather than a position past the end.
  EXPECT_EQ(list.findSorted({3, "a"}, byLevelAndPosition), 0u);
  MemoryList<Loaded> none;
  EXPECT_EQ(none.findSorted({1, "a"}, byLevelAndPosition), 0u);
}

TEST(MemoryList, InsertOutsideClampsToTheEnds) {
  MemoryList<Loaded> list;
  list.insert(0, {1, "b"});
  // The list holds one entry, so 9 means append, just as 0 above meant the front.
  list.insert(9, {1, "c"});
  list.insert(1, {1, "a"});
  EXPECT_EQ(positions(list), "1a 1b 1c ");
}

}  // namespace
}  // namespace vellico::ui
