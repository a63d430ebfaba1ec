/*
 * Checks the size-balanced record tree in two ways. Small fixed cases compare the exact shape
 * after inserting, removing, loading and splitting, while long random runs compare its searches
 * with a std::set holding the same keys. Records are owned through RecordPtr: they move into the
 * tree on insert and come back out on remove or unlink. The trees in a test share one nil node
 * that marks empty subtrees, so nodes can move between them with their links intact.
 */
#include "store/page/record_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/store/file/internal_error_probe.h"
#include "tests/store/page/tree_checks.h"

namespace vellico::store {
namespace {

using testing::bytesOf;
using testing::internalErrorOf;
using testing::recordOf;
using testing::textOf;
using testing::treeFault;

// The tree's shape as text: key(left,right), "-" for an empty subtree.
std::string shape(const RecordTree& tree, const RecordNode* node) {
  // Empty subtrees are known by the address of nil, not by a null pointer, so the tree passed in
  // must use the same nil as the node.
  if (node == tree.nil()) return "-";
  const std::string key = textOf(node->key());
  if (node->left == tree.nil() && node->right == tree.nil()) return key;
  return key + "(" + shape(tree, node->left) + "," + shape(tree, node->right) + ")";
}

std::string shape(const RecordTree& tree) {
  return shape(tree, tree.root());
}

void insertAll(RecordTree& tree, const std::string& keys) {
  // The order of the letters matters, because it decides which rotations happen.
  for (char key : keys) tree.insert(recordOf(std::string(1, key)));
}

std::vector<RecordPtr> sortedRecords(int count) {
  std::vector<RecordPtr> records;
  for (int i = 0; i < count; ++i)
    records.push_back(recordOf(std::string(1, static_cast<char>('A' + i))));
  return records;
}

// Only the sign of compareKeys is checked, and swapping the arguments must flip it. 0x7F before
// 0x80 would fail if bytes were compared as signed values.
TEST(KeyOrder, ComparesBytesUnsignedAndShorterPrefixFirst) {
  struct Case {
    std::vector<std::uint8_t> a, b;
    int expected;
  } cases[] = {
      {{}, {}, 0},          {{}, {0}, -1},
      {{1, 2}, {1, 2}, 0},  {{1, 2}, {1, 2, 0}, -1},
      {{0x7F}, {0x80}, -1}, {{0xFF}, {0x01, 0xFF}, 1},
  };
  for (const Case& c : cases) {
    const int order = compareKeys(c.a, c.b);
    EXPECT_EQ((order > 0) - (order < 0), c.expected);
    const int reverse = compareKeys(c.b, c.a);
    EXPECT_EQ((reverse > 0) - (reverse < 0), -c.expected);
  }
}

// Going back up from the new node, a child rises above its parent when its outer subtree is at
// least as large as the parent's other subtree. In "abcde" the parent b has a on its left and
// d(c,e) on its right; e counts 1 against 1 for a, so d becomes the root and b takes over c.
TEST(RecordTree, InsertRotatesByTheSizeRule) {
  struct Case {
    const char* keys;
    const char* shape;
  } cases[] = {
      {"ab", "b(a,-)"},
      {"abc", "b(a,c)"},
      {"abcd", "b(a,d(c,-))"},
      {"abcde", "d(b(a,c),e)"},
      {"edcba", "b(a,d(c,e))"},
      // A lone child is rotated up too, since its empty far side is "at least as large".
      {"dbfaceg", "e(c(b(a,-),d),g(f,-))"},
  };
  // Declared before the trees so that it outlives them; their links point at it until they are
  // destroyed.
  RecordNode nil;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    RecordTree tree(&nil);
    insertAll(tree, c.keys);
    EXPECT_EQ(shape(tree), c.shape);
    EXPECT_EQ(treeFault(tree), "");
  }
}

// Seven records load as D(B(A,C),F(E,G)). Without D both sides hold 3, so E, the leftmost on the
// right, takes the root. Six load as D(B(A,C),F(E,-)), where 3 against 2 makes C rise from the
// left instead.
TEST(RecordTree, RemovalTakesTheNeighbourFromTheHeavierSide) {
  struct Case {
    int count;  // records A, B, ... built perfectly balanced
    char removed;
    const char* shape;
  } cases[] = {
      // Equal sides: the right is the heavier; its leftmost node moves up.
      {7, 'D', "E(B(A,C),F(-,G))"},
      // The heavier child is itself the neighbour: it takes the place.
      {3, 'B', "C(A,-)"},
      // A strictly larger left side gives its rightmost node.
      {6, 'D', "C(B(A,-),F(E,-))"},
      // No lighter side: the heavier child moves up.
      {6, 'F', "D(B(A,C),E)"},
      {2, 'B', "A"},
      {7, 'A', "D(B(-,C),F(E,G))"},
  };
  RecordNode nil;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " without " + c.removed);
    RecordTree tree(&nil);
    tree.buildBalanced(sortedRecords(c.count));
    RecordNode* node = tree.find(bytesOf(std::string(1, c.removed)));
    ASSERT_NE(node, nullptr);
    // Removal hands ownership back: the same node returns, no longer live, and its key is still
    // readable.
    RecordPtr removed = tree.remove(node);
    EXPECT_EQ(removed.get(), node);
    EXPECT_FALSE(removed->live());
    EXPECT_EQ(shape(tree), c.shape);
    EXPECT_EQ(treeFault(tree), "");
  }
}

TEST(RecordTree, LoadedTreesArePerfectlyBalanced) {
  RecordNode nil;
  for (int count = 0; count <= 40; ++count) {
    SCOPED_TRACE(count);
    RecordTree tree(&nil);
    tree.buildBalanced(sortedRecords(count));
    EXPECT_EQ(tree.count(), static_cast<std::size_t>(count));
    EXPECT_EQ(treeFault(tree), "");
    // Every node: left subtree holds floor(n/2) of its n records.
    std::string fault;
    tree.forEach([&](const RecordNode& node) {
      if (node.left->size != node.size / 2) fault = textOf(node.key());
    });
    EXPECT_EQ(fault, "");
  }
  RecordTree seven(&nil);
  seven.buildBalanced(sortedRecords(7));
  EXPECT_EQ(shape(seven), "D(B(A,C),F(E,G))");
  RecordTree six(&nil);
  six.buildBalanced(sortedRecords(6));
  EXPECT_EQ(shape(six), "D(B(A,C),F(E,-))");
}

// Loading puts count/2 records left of the root, so the left side is never the smaller one here
// and the root goes right. With 2 records, B(A,-) splits into A and B.
TEST(RecordTree, SplitAtRootGivesTheMiddleToTheSmallerHalf) {
  struct Case {
    int count;
    std::size_t left;
    char firstRight;
  } cases[] = {
      {20, 10, 'K'},  // root K: 10 left, 9 right, K goes right
      {21, 10, 'K'},  // equal halves: the middle goes to the new page
      {2, 1, 'B'},
      {3, 1, 'B'},
  };
  RecordNode nil;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    RecordTree left(&nil);
    RecordTree right(&nil);
    left.buildBalanced(sortedRecords(c.count));
    left.splitAtRoot(right);
    EXPECT_EQ(left.count(), c.left);
    EXPECT_EQ(right.count(), static_cast<std::size_t>(c.count) - c.left);
    EXPECT_EQ(textOf(right.first()->key()), std::string(1, c.firstRight));
    EXPECT_EQ(treeFault(left), "");
    EXPECT_EQ(treeFault(right), "");
  }
}

TEST(RecordTree, DuplicateKeyIs696AndChangesNothing) {
  RecordNode nil;
  RecordTree tree(&nil);
  insertAll(tree, "dbf");
  EXPECT_EQ(internalErrorOf([&] { tree.insert(recordOf("b", "other data")); }), 696);
  // Inserting d, b, f already gives this shape: b rises over d, then f rises over d and over b.
  // The refused insert must leave both the links and the stored record alone.
  EXPECT_EQ(shape(tree), "f(b(-,d),-)");
}

TEST(RecordTree, RemovingAForeignNodeIs770) {
  RecordNode nil;
  RecordTree tree(&nil);
  insertAll(tree, "dbf");
  // Its key equals one in the tree, so only the node's identity can tell them apart. remove()
  // raises the error, while unlink() reports false and leaves the output null.
  RecordPtr stranger = recordOf("b");
  EXPECT_EQ(internalErrorOf([&] { tree.remove(stranger.get()); }), 770);
  EXPECT_EQ(tree.count(), 3u);
  RecordPtr unlinked;
  EXPECT_FALSE(tree.unlink(stranger.get(), unlinked));
  EXPECT_EQ(unlinked, nullptr);
}

// A large page that goes a few floors unchanged is searched through its
// sorted prefixes; keys that share their first 16 bytes, differ only by
// trailing zeros or end inside them, and every kind of change in between,
// must give the tree's own answers.
TEST(RecordTree, FloorsOfLargeQuietPagesAgreeWithAnOrderedSetThroughEveryChange) {
  std::mt19937 random(99);
  RecordNode nil;
  RecordTree tree(&nil);
  std::set<std::string> model;
  auto randomKey = [&] {
    // Rolls 0 to 3 take the 16-byte prefix, and 8 and 9 give keys of at most two bytes, the empty
    // key included. Tails mix zeros with a, b and c.
    const std::size_t roll = random() % 10;
    std::string key = roll < 4 ? std::string("0123456789abcdef") : std::string();
    const std::size_t tail = roll < 8 ? random() % 20 : random() % 3;
    for (std::size_t i = 0; i < tail; ++i) {
      key.push_back(static_cast<char>(random() % 4 == 0 ? '\0' : 'a' + random() % 3));
    }
    return key;
  };
  auto checkFloors = [&](int rounds) {
    for (int i = 0; i < rounds; ++i) {
      const std::string probe = randomKey();
      // The floor is the greatest key not above the probe, so it is the element just before
      // upper_bound, and there is none when that is begin(). std::string orders bytes as unsigned
      // with a shorter prefix first, just as compareKeys does.
      auto it = model.upper_bound(probe);
      RecordNode* floor = tree.floor(bytesOf(probe));
      ASSERT_EQ(floor == nullptr, it == model.begin()) << i;
      if (floor != nullptr) {
        ASSERT_EQ(textOf(floor->key()), *std::prev(it)) << i;
      }
    }
  };
  for (int step = 0; step < 600; ++step) {
    const int action = static_cast<int>(random() % 10);
    // Below 40 keys each step tries an insert, so the other changes always meet a page of some
    // size.
    if (action < 6 || model.size() < 40) {
      const std::string key = randomKey();
      if (model.insert(key).second) tree.insert(recordOf(key));
    } else if (action < 8) {
      auto it = model.lower_bound(randomKey());
      if (it == model.end()) continue;
      RecordPtr removed;
      if (action == 6) {
        ASSERT_TRUE(tree.unlink(tree.find(bytesOf(*it)), removed));
      } else {
        removed = tree.remove(tree.find(bytesOf(*it)));
      }
      // Erased last, because the iterator still supplies the key for the find above.
      model.erase(it);
    } else if (action == 8) {
      // Cut at the root and joined again: both halves change.
      RecordTree right(&nil);
      tree.splitAtRoot(right);
      ASSERT_NO_FATAL_FAILURE(checkFloors(0));
      std::vector<RecordPtr> all;
      for (RecordTree* half : {&tree, &right}) {
        // Unlinking the first node until none is left moves every record's ownership into the
        // list, so neither half still refers to a node when the tree is rebuilt.
        while (!half->empty()) {
          RecordPtr taken;
          ASSERT_TRUE(half->unlink(half->first(), taken));
          all.push_back(std::move(taken));
        }
      }
      std::sort(all.begin(), all.end(), [](const RecordPtr& a, const RecordPtr& b) {
        return compareKeys(a->key(), b->key()) < 0;
      });
      tree.buildBalanced(std::move(all));
    } else {
      RecordTree other(&nil);
      tree.moveAllTo(other);
      // The tree has been searched before it was emptied, so a result here would come from search
      // data that outlived its records.
      ASSERT_EQ(tree.floor(bytesOf("zzz")), nullptr);
      other.moveAllTo(tree);
    }
    ASSERT_EQ(tree.count(), model.size());
    ASSERT_NO_FATAL_FAILURE(checkFloors(12));
  }
}

TEST(RecordTree, RandomChangesAgreeWithAnOrderedSet) {
  std::mt19937 random(4242);
  RecordNode nil;
  RecordTree tree(&nil);
  std::set<std::string> model;
  // Only 6 + 36 + 216 = 258 keys are possible, so 4000 steps hit existing keys often and exercise
  // removal as much as insertion.
  auto randomKey = [&] {
    std::string key(1 + random() % 3, 'a');
    for (char& c : key) c = static_cast<char>('a' + random() % 6);
    return key;
  };
  for (int step = 0; step < 4000; ++step) {
    const std::string key = randomKey();
    RecordNode* found = tree.find(bytesOf(key));
    ASSERT_EQ(found != nullptr, model.count(key) == 1) << key;
    if (found == nullptr) {
      tree.insert(recordOf(key));
      model.insert(key);
    } else if (step % 3 != 0) {
      RecordPtr removed;
      // Unlinking by parent links and removal by key must agree.
      if (step % 2 == 0) {
        ASSERT_TRUE(tree.unlink(found, removed));
      } else {
        removed = tree.remove(found);
      }
      model.erase(key);
    }
    ASSERT_EQ(tree.count(), model.size());
    if (step % 50 == 0) {
      ASSERT_EQ(treeFault(tree), "") << "step " << step;
    }
    const std::string probe = randomKey();
    auto floorIt = model.upper_bound(probe);
    RecordNode* floor = tree.floor(bytesOf(probe));
    ASSERT_EQ(floor == nullptr, floorIt == model.begin());
    if (floor != nullptr) {
      ASSERT_EQ(textOf(floor->key()), *std::prev(floorIt));
    }
    // after() and before() are strict, unlike floor(). With keys a and c and the probe c, floor
    // gives c, before gives a and after gives null.
    auto afterIt = model.upper_bound(probe);
    RecordNode* after = tree.after(bytesOf(probe));
    ASSERT_EQ(after == nullptr, afterIt == model.end());
    if (after != nullptr) {
      ASSERT_EQ(textOf(after->key()), *afterIt);
    }
    auto beforeIt = model.lower_bound(probe);
    RecordNode* before = tree.before(bytesOf(probe));
    ASSERT_EQ(before == nullptr, beforeIt == model.begin());
    if (before != nullptr) {
      ASSERT_EQ(textOf(before->key()), *std::prev(beforeIt));
    }
  }
  std::vector<std::string> forward, backward;
  for (RecordNode* node = tree.first(); node != nullptr; node = tree.next(node)) {
    forward.push_back(textOf(node->key()));
  }
  for (RecordNode* node = tree.last(); node != nullptr; node = tree.previous(node)) {
    backward.insert(backward.begin(), textOf(node->key()));
  }
  EXPECT_EQ(forward, std::vector<std::string>(model.begin(), model.end()));
  EXPECT_EQ(backward, forward);
}

}  // namespace
}  // namespace vellico::store
