#include "store/page/btree.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "store/page/cached_page.h"
#include "tests/store/file/internal_error_probe.h"
#include "tests/store/page/memory_page_source.h"
#include "tests/store/page/tree_checks.h"

namespace vellico::store {
namespace {

using testing::btreeFault;
using testing::bytesOf;
using testing::internalErrorOf;
using testing::MemoryPageSource;
using testing::recordOf;
using testing::textOf;
using testing::treeHeight;

std::string keyOf(int n, std::size_t width = 6) {
  std::string key = std::to_string(n);
  return std::string(width > key.size() ? width - key.size() : 0, '0') + key;
}

std::vector<std::string> leafKeys(MemoryPageSource& file) {
  std::vector<std::string> keys;
  EXPECT_EQ(btreeFault(file, &keys), "");
  return keys;
}

TEST(BTree, ANewFileIsOneLeafWithTheEmptyRecord) {
  MemoryPageSource file;
  BTree tree(file);
  RecordNode* empty = tree.find({});
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->recordLength(), 0);
  EXPECT_EQ(file.changeCount(), 1);
  EXPECT_EQ(file.rootPage(), -1);
  EXPECT_TRUE(file.changed);
  CachedPage* root = file.resident(-1);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->level, 0);
  EXPECT_EQ(root->sizeBound, 18);
  EXPECT_TRUE(root->changed);
  // The empty record is nobody's predecessor.
  EXPECT_EQ(tree.findBefore(bytesOf("a")), nullptr);
  EXPECT_EQ(tree.findAfter(*empty), nullptr);
  // After a commit the root comes back through its image.
  file.commit();
  EXPECT_EQ(file.images().at(-1).size(), 256u);
  EXPECT_NE(tree.find({}), nullptr);
  EXPECT_EQ(file.loads, 1);
  EXPECT_EQ(file.changeCount(), 1);
}

TEST(BTree, ANewFileInReaderModeReadsAsEmptyAndRefusesWrites) {
  MemoryPageSource file;
  file.reader = true;
  BTree tree(file);
  EXPECT_EQ(tree.find({}), nullptr);
  EXPECT_EQ(tree.findBefore(bytesOf("x")), nullptr);
  EXPECT_EQ(tree.findAfter(*recordOf("")), nullptr);
  EXPECT_EQ(file.changeCount(), 0);
  EXPECT_EQ(file.residentCount(), 0u);
  EXPECT_FALSE(file.changed);
  EXPECT_EQ(internalErrorOf([&] { tree.insert(recordOf("a")); }), 1199);
}

TEST(BTree, WritesInReaderModeAndFailedHeaderChecksAreInternalErrors) {
  MemoryPageSource file;
  BTree tree(file);
  tree.insert(recordOf("a", "1"));
  file.commit();
  file.reader = true;
  RecordNode* a = tree.find(bytesOf("a"));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(internalErrorOf([&] { tree.insert(recordOf("b")); }), 1199);
  EXPECT_EQ(internalErrorOf([&] { tree.remove(a); }), 1208);
  EXPECT_EQ(tree.find(bytesOf("a")), a);
  EXPECT_FALSE(file.changed);
  file.headerOk = false;
  EXPECT_EQ(internalErrorOf([&] { tree.find(bytesOf("a")); }), 1003);
}

TEST(BTree, DuplicateKeysAndOverlongRecords) {
  MemoryPageSource file;
  BTree tree(file);
  tree.insert(recordOf("key", "first"));
  EXPECT_EQ(internalErrorOf([&] { tree.insert(recordOf("key", "second")); }), 696);
  EXPECT_EQ(textOf(tree.find(bytesOf("key"))->data()), "first");
  EXPECT_EQ(leafKeys(file), (std::vector<std::string>{"", "key"}));
  EXPECT_EQ(internalErrorOf([] { RecordNode::create(10, kRecordLengthLimit - 10); }), 814);
  EXPECT_EQ(internalErrorOf([] { RecordNode::create(kRecordLengthLimit, 0); }), 814);
  EXPECT_EQ(internalErrorOf([] { RecordNode::create(10, kRecordLengthLimit - 11); }), 0);
}

struct SplitCase {
  const char* name;
  int records;             // real records besides the empty one
  std::size_t dataLength;  // each record: 4-byte key + data
  int rootLevel;
};

TEST(BTree, SplitRuleThresholds) {
  const SplitCase cases[] = {
      {"20 records, bound 3913", 19, 196, 0},
      {"21 records, bound 4118", 20, 196, 1},
      {"20 records, bound 14933", 19, 776, 0},
      {"3 records, bound 15228", 2, 7596, 1},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryPageSource file;
    BTree tree(file);
    for (int i = 0; i < c.records; ++i)
      tree.insert(recordOf(keyOf(i, 4), std::string(c.dataLength, 'd')));
    EXPECT_EQ(treeHeight(file), c.rootLevel);
    EXPECT_EQ(leafKeys(file).size(), static_cast<std::size_t>(c.records) + 1);
  }
}

TEST(BTree, ARecordTooLargeToShareAPageIs1369) {
  MemoryPageSource file;
  BTree tree(file);
  EXPECT_EQ(internalErrorOf([&] { tree.insert(recordOf("k", std::string(15080, 'x'))); }), 1369);
}

TEST(BTree, TheRootSplitsInPlaceAndRisesALevel) {
  MemoryPageSource file;
  BTree tree(file);
  for (int i = 0; i < 20; ++i) tree.insert(recordOf(keyOf(i, 4), std::string(196, 'd')));
  const std::int32_t rootNumber = file.rootPage();
  CachedPage* root = tree.fetchRoot();
  ASSERT_EQ(root->level, 1);
  EXPECT_EQ(root->pageNumber, rootNumber);
  ASSERT_EQ(root->records.count(), 2u);
  EXPECT_EQ(root->records.first()->keyLength(), 0);
  EXPECT_EQ(root->records.first()->recordLength(), 0);
  // The leaf of 21 records, built by inserts in ascending order, is cut at its root.
  CachedPage* left = file.fetchPage(root->records.first()->child);
  CachedPage* right = file.fetchPage(root->records.last()->child);
  EXPECT_EQ(left->records.count() + right->records.count(), 21u);
  EXPECT_EQ(textOf(root->records.last()->key()), textOf(right->records.first()->key()));
  EXPECT_EQ(btreeFault(file), "");
}

TEST(BTree, ALoadedPageSplitsWhereItsBalancedShapeSays) {
  // A committed leaf of 20 records (bound over 4096) comes back perfectly
  // balanced: its root is record 10. Adding a 21st record beyond the others
  // cuts it there: with equal halves the middle goes to the new page.
  MemoryPageSource file;
  BTree tree(file);
  for (int i = 1; i < 20; ++i) tree.insert(recordOf(keyOf(i, 4), std::string(246, 'd')));
  ASSERT_EQ(treeHeight(file), 0);
  file.commit();
  tree.insert(recordOf(keyOf(99, 4), std::string(246, 'd')));
  CachedPage* root = tree.fetchRoot();
  ASSERT_EQ(root->level, 1);
  CachedPage* right = file.fetchPage(root->records.last()->child);
  EXPECT_EQ(textOf(right->records.first()->key()), keyOf(10, 4));
  EXPECT_EQ(right->records.count(), 11u);
  EXPECT_EQ(btreeFault(file), "");
}

TEST(BTree, SearchesAtTheEnds) {
  MemoryPageSource file;
  BTree tree(file);
  for (int i = 0; i < 300; ++i) tree.insert(recordOf(keyOf(i * 2), std::string(100, 'v')));
  ASSERT_GE(treeHeight(file), 1);
  EXPECT_EQ(tree.findBefore(bytesOf(keyOf(0))), nullptr);
  EXPECT_EQ(textOf(tree.findBefore(bytesOf(keyOf(1)))->key()), keyOf(0));
  RecordNode* last = tree.find(bytesOf(keyOf(598)));
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(tree.findAfter(*last), nullptr);
  EXPECT_EQ(tree.findAfter(*last->copyKey()), nullptr);
  // A key copy that is not in the tree finds the next key, across pages too.
  for (int i = 0; i < 598; i += 38) {
    RecordNode* next = tree.findAfter(*recordOf(keyOf(i + 1)));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(textOf(next->key()), keyOf(i + 2));
  }
  EXPECT_EQ(tree.find(bytesOf(keyOf(3))), nullptr);
}

TEST(BTree, RemovalsRenewSeparatorsAndFreeEmptyPages) {
  MemoryPageSource file;
  BTree tree(file);
  for (int i = 0; i < 60; ++i) tree.insert(recordOf(keyOf(i), std::string(196, 'd')));
  file.commit();
  CachedPage* root = tree.fetchRoot();
  ASSERT_EQ(root->level, 1);
  ASSERT_GE(root->records.count(), 3u);
  // The second leaf's first record goes: its separator becomes the next key.
  RecordNode* second = root->records.next(root->records.first());
  const std::string oldFirst = textOf(second->key());
  CachedPage* leaf = file.fetchPage(second->child);
  const std::int32_t leafNumber = leaf->pageNumber;
  const std::string newFirst = textOf(leaf->records.next(leaf->records.first())->key());
  tree.remove(tree.find(bytesOf(oldFirst)));
  root = tree.fetchRoot();
  second = root->records.next(root->records.first());
  EXPECT_EQ(textOf(second->key()), newFirst);
  EXPECT_EQ(second->child, leafNumber);
  EXPECT_EQ(btreeFault(file), "");
  // Emptying that leaf frees it and drops its entry.
  const std::size_t entries = root->records.count();
  const int freedBefore = file.freedPages;
  std::vector<std::string> inLeaf;
  file.fetchPage(leafNumber)->records.forEach([&](const RecordNode& r) {
    inLeaf.push_back(textOf(r.key()));
  });
  for (const std::string& key : inLeaf) tree.remove(tree.find(bytesOf(key)));
  EXPECT_EQ(file.freedPages, freedBefore + 1);
  EXPECT_EQ(tree.fetchRoot()->records.count(), entries - 1);
  EXPECT_EQ(file.images().count(leafNumber), 0u);
  EXPECT_EQ(btreeFault(file), "");
  // Removing everything leaves the empty record; the tree keeps its height.
  for (std::string key : leafKeys(file)) {
    if (!key.empty()) tree.remove(tree.find(bytesOf(key)));
  }
  EXPECT_EQ(leafKeys(file), std::vector<std::string>{""});
  EXPECT_EQ(treeHeight(file), 1);
}

TEST(BTree, ReadingForwardSearchesFromTheRootOnlyAtTheEndOfALeaf) {
  MemoryPageSource file;
  BTree tree(file);
  for (int i = 0; i < 500; ++i) tree.insert(recordOf(keyOf(i), std::string(196, 'd')));
  file.commit();
  ASSERT_EQ(treeHeight(file), 1);
  const std::size_t leaves = tree.fetchRoot()->records.count();
  const int before = file.fetches;
  int records = 0;
  for (RecordNode* r = tree.findAfter(*tree.find({})); r != nullptr; r = tree.findAfter(*r)) {
    ++records;
  }
  EXPECT_EQ(records, 500);
  // Per leaf: the root and the leaf, the failed look into the leaf just
  // read and the next one; nothing per record.
  EXPECT_LE(file.fetches - before, static_cast<int>(4 * leaves + 4));
}

// Reading in order by "at or after just past the last key" (as a sequence
// does when it leaves its leaf): every record once, each in the leaf the
// search reports, and a crossing into the next leaf costs the fetches of
// the climb, not more searches from the root.
TEST(BTree, AtOrAfterReachesTheNextLeafFromThePathItCameDown) {
  MemoryPageSource file(MemoryPageSource::kFewestKept);
  BTree tree(file);
  constexpr int kRecords = 4000;
  for (int i = 0; i < kRecords; ++i) tree.insert(recordOf(keyOf(i), std::string(196, 'd')));
  file.commit();
  const int height = treeHeight(file);
  ASSERT_GE(height, 2);  // the climb must pass more than one level somewhere
  const int before = file.fetches;
  int records = 0;
  int leaves = 0;
  const CachedPage* lastLeaf = nullptr;
  std::string key;
  for (;;) {
    CachedPage* leaf = nullptr;
    RecordNode* found = tree.findAtOrAfter(bytesOf(key + '\0'), &leaf);
    if (found == nullptr) break;
    if (leaf != nullptr) {
      ASSERT_EQ(leaf->level, 0);
      ASSERT_EQ(leaf->records.find(found->key()), found);
    }
    const std::string next = textOf(found->key());
    ASSERT_EQ(next, keyOf(records));
    if (leaf != lastLeaf) ++leaves;
    lastLeaf = leaf;
    key = next;
    ++records;
  }
  EXPECT_EQ(records, kRecords);
  // One descent per record (the root and `height` pages below it), and per
  // leaf the next leaf and the index pages climbed down to it.
  EXPECT_LE(file.fetches - before, (height + 1) * (records + 1) + height * leaves);
}

TEST(BTree, AChildNotOneLevelBelowItsParentIsPageDamage) {
  MemoryPageSource file;
  BTree tree(file);
  for (int i = 0; i < 60; ++i) tree.insert(recordOf(keyOf(i), std::string(196, 'd')));
  file.commit();
  CachedPage* root = tree.fetchRoot();
  ASSERT_EQ(root->level, 1);
  // An entry naming the root itself would send every search round in circles.
  root->records.last()->child = root->pageNumber;
  EXPECT_EQ(internalErrorOf([&] { tree.find(bytesOf(keyOf(59))); }), 1607);
  EXPECT_EQ(internalErrorOf([&] { tree.findBefore(bytesOf(keyOf(60))); }), 1607);
  EXPECT_EQ(internalErrorOf([&] { tree.findAfter(*recordOf(keyOf(59))); }), 1607);
}

std::string randomKey(std::mt19937& random) {
  const std::size_t length = random() % 10 < 6 ? 1 + random() % 40 : 1000 + random() % 1500;
  std::string key(length, 'a');
  for (char& c : key) c = static_cast<char>('a' + random() % 4);
  // Common prefixes exercise sharing; a distinct tail keeps most keys new.
  return key;
}

std::string randomData(std::mt19937& random, std::size_t keyLength) {
  const std::size_t roll = random() % 100;
  std::size_t length = roll < 60 ? random() % 30 : roll < 98 ? random() % 800 : random() % 13000;
  length = std::min(length, 15076 - keyLength);
  std::string data(length, '\0');
  for (char& c : data) c = static_cast<char>(random() % 3 == 0 ? random() : 'r');
  return data;
}

TEST(BTree, RandomChangesAgreeWithAnOrderedMapAcrossCommitsAndASmallCache) {
  std::mt19937 random(777);
  MemoryPageSource file(MemoryPageSource::kFewestKept);
  BTree tree(file);
  std::map<std::string, std::string> model;
  model[""] = "";
  int greatestHeight = 0;
  auto checkAgainstModel = [&] {
    ASSERT_EQ(leafKeys(file).size(), model.size());
    // Forward through findAfter, backward through findBefore.
    std::vector<std::string> forward;
    for (RecordNode* r = tree.findAfter(*tree.find({})); r != nullptr; r = tree.findAfter(*r)) {
      forward.push_back(textOf(r->key()));
      ASSERT_EQ(textOf(r->data()), model.at(forward.back()));
    }
    ASSERT_EQ(forward.size() + 1, model.size());
    auto expected = std::next(model.begin());
    for (const std::string& key : forward) ASSERT_EQ(key, (expected++)->first);
    std::string key = forward.empty() ? std::string() : forward.back();
    std::size_t back = forward.size();
    while (back > 0) {
      RecordNode* before = tree.findBefore(bytesOf(key));
      --back;
      if (back == 0) {
        ASSERT_EQ(before, nullptr);
        break;
      }
      ASSERT_NE(before, nullptr);
      key = textOf(before->key());
      ASSERT_EQ(key, forward[back - 1]);
    }
  };
  for (int step = 0; step < 12000; ++step) {
    const int action = static_cast<int>(random() % 10);
    if (action < 6 || model.size() < 50) {
      const std::string key = randomKey(random);
      if (model.count(key) != 0) continue;
      const std::string data = randomData(random, key.size());
      tree.insert(recordOf(key, data));
      model[key] = data;
    } else if (action < 9) {
      auto it = model.lower_bound(randomKey(random));
      if (it == model.end() || it->first.empty()) continue;
      RecordNode* found = tree.find(bytesOf(it->first));
      ASSERT_NE(found, nullptr) << step;
      tree.remove(found);
      model.erase(it);
    } else {
      const std::string key = randomKey(random);
      RecordNode* found = tree.find(bytesOf(key));
      ASSERT_EQ(found != nullptr, model.count(key) == 1);
      auto after = model.upper_bound(key);
      RecordNode* next = tree.findAfter(*recordOf(key));
      ASSERT_EQ(next == nullptr, after == model.end());
      if (next != nullptr) {
        ASSERT_EQ(textOf(next->key()), after->first);
      }
      // At or after: the record itself when present; the leaf it reports holds it.
      CachedPage* leaf = nullptr;
      RecordNode* atOrAfter = tree.findAtOrAfter(bytesOf(key), &leaf);
      const auto expectedAt = model.lower_bound(key);
      ASSERT_EQ(atOrAfter == nullptr, expectedAt == model.end()) << step;
      if (atOrAfter != nullptr) {
        ASSERT_EQ(textOf(atOrAfter->key()), expectedAt->first) << step;
        if (leaf != nullptr) {
          ASSERT_EQ(leaf->level, 0);
          ASSERT_EQ(leaf->records.find(atOrAfter->key()), atOrAfter) << step;
        }
      }
      auto before = model.lower_bound(key);
      RecordNode* previous = tree.findBefore(bytesOf(key));
      const bool none = before == model.begin() || std::prev(before)->first.empty();
      ASSERT_EQ(previous == nullptr, none) << step;
      if (previous != nullptr) {
        ASSERT_EQ(textOf(previous->key()), std::prev(before)->first);
      }
    }
    if (step % 700 == 0) file.commit();
    if (step % 1500 == 1499) {
      greatestHeight = std::max(greatestHeight, treeHeight(file));
      ASSERT_NO_FATAL_FAILURE(checkAgainstModel()) << "step " << step;
    }
    // Grow first, then shrink back down to a handful of records.
    if (step == 7000) {
      greatestHeight = std::max(greatestHeight, treeHeight(file));
      while (model.size() > 5) {
        auto it = std::next(model.begin(), static_cast<long>(1 + random() % (model.size() - 1)));
        tree.remove(tree.find(bytesOf(it->first)));
        model.erase(it);
        if (model.size() % 400 == 0) file.commit();
      }
      ASSERT_NO_FATAL_FAILURE(checkAgainstModel());
    }
  }
  EXPECT_GE(greatestHeight, 3);
  file.commit();
  ASSERT_NO_FATAL_FAILURE(checkAgainstModel());
}

}  // namespace
}  // namespace vellico::store
