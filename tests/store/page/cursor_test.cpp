/*
 * Checks that cursors keep their place in a B-tree while records come, go and move between pages.
 * The tests run over a MemoryPageSource, whose commit and dropClean throw pages out of the cache,
 * and compare what current() returns with the key the cursor was left on. A cursor holds a
 * position key besides its page, so losing the page costs it only a reload. The last test runs
 * many cursors against a std::map that mirrors the tree.
 */
#include "store/page/cursor.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "store/page/btree.h"
#include "store/page/cached_page.h"
#include "tests/store/page/memory_page_source.h"
#include "tests/store/page/tree_checks.h"
#include "tests/store/file/internal_error_probe.h"

namespace vellico::store {
namespace {

using testing::btreeFault;
using testing::bytesOf;
using testing::internalErrorOf;
using testing::MemoryPageSource;
using testing::recordOf;
using testing::textOf;
using testing::treeHeight;

// Pads to six digits so that the byte order of the keys equals numeric order: 42 gives "000042",
// which sorts before "000100". The number must have at most six characters, because 6 - size() is
// unsigned and would wrap to a huge length.
std::string keyOf(int n) {
  std::string key = std::to_string(n);
  return std::string(6 - key.size(), '0') + key;
}

std::string currentKey(Cursor& cursor) {
  RecordNode* record = cursor.current();
  return record == nullptr ? "<none>" : textOf(record->key());
}

// A file of `count` records keyOf(0..count-1) with 200 bytes of data each,
// committed, so every page is clean and comes back through its image.
struct CursorFixture {
  explicit CursorFixture(int count, std::size_t keepClean = MemoryPageSource::kFewestKept)
      : file(keepClean), tree(file) {
    for (int i = 0; i < count; ++i) tree.insert(recordOf(keyOf(i), std::string(200, 'd')));
    file.commit();
  }

  // With false the record only supplies the key to stand on and is not added to the tree, so the
  // key may be missing there.
  void positionOn(Cursor& cursor, const std::string& key) {
    cursor.init(file);
    cursor.setPosition(recordOf(key), false);
  }

  // Has to be declared before tree, which is constructed from it and is destroyed first.
  MemoryPageSource file;
  BTree tree;
};

TEST(Cursor, OnTheEmptyKeyOfANewFileThereIsNoRecord) {
  MemoryPageSource file;
  Cursor cursor;
  cursor.init(file);
  EXPECT_EQ(cursor.current(), nullptr);  // no position at all
  // A record with no key and no data. The tree does hold such a record, yet current() reports none
  // while the cursor still attaches to the page, here the root.
  cursor.setPosition(RecordNode::create(0, 0), false);
  EXPECT_EQ(cursor.current(), nullptr);
  EXPECT_TRUE(cursor.attached());
  EXPECT_EQ(cursor.page()->pageNumber, file.rootPage());
}

TEST(Cursor, InsertingEndsOnTheNewRecordThroughSplits) {
  MemoryPageSource file(MemoryPageSource::kFewestKept);
  Cursor cursor;
  cursor.init(file);
  // Like appending records in key order: each insert goes into the attached leaf.
  cursor.setPosition(recordOf(keyOf(0), "first"), true);
  EXPECT_EQ(currentKey(cursor), keyOf(0));
  for (int i = 1; i < 400; ++i) {
    cursor.insert(recordOf(keyOf(i), std::string(150, 'x')));
    ASSERT_EQ(currentKey(cursor), keyOf(i));
    // Commit drops the leaf just changed, so the next insert starts without an attached page: this
    // happens after i = 97, 194, 291 and 388.
    if (i % 97 == 0) file.commit();
  }
  EXPECT_GE(treeHeight(file), 1);
  std::vector<std::string> keys;
  EXPECT_EQ(btreeFault(file, &keys), "");
  EXPECT_EQ(keys.size(), 401u);
  // Detached, the insert goes from the root.
  cursor.clear();
  cursor.insert(recordOf(keyOf(1000)));
  EXPECT_EQ(currentKey(cursor), keyOf(1000));
  EXPECT_EQ(btreeFault(file), "");
}

TEST(Cursor, InsertIntoTheAttachedLeafLeavesTheFileFlagToTheCaller) {
  CursorFixture f(5);
  Cursor cursor;
  f.positionOn(cursor, keyOf(2));
  ASSERT_EQ(currentKey(cursor), keyOf(2));
  ASSERT_FALSE(f.file.changed);
  cursor.insert(recordOf(keyOf(2) + "a"));
  EXPECT_FALSE(f.file.changed);
  // Without the page flag, commit would skip this leaf and the new record would never reach its
  // image.
  EXPECT_TRUE(cursor.page()->changed);
  EXPECT_EQ(currentKey(cursor), keyOf(2) + "a");
}

TEST(Cursor, RemoveCurrentMovesToThePreviousRecord) {
  CursorFixture f(80);
  ASSERT_EQ(treeHeight(f.file), 1);
  CachedPage* root = f.tree.fetchRoot();
  // The first record of the second leaf takes the general path.
  const std::string secondLeafFirst = textOf(root->records.next(root->records.first())->key());
  // stoi reads the padded key as decimal, so "000042" becomes 42, and the record before it has the
  // key of 41.
  const int firstOfSecond = std::stoi(secondLeafFirst);
  // The cases share one tree, so each starts from what the earlier ones left. Key 0 has only the
  // empty record before it, which is reported as no record.
  struct Case {
    std::string removed;
    std::string after;
  } cases[] = {
      {keyOf(5), keyOf(4)},                         // inside a leaf
      {secondLeafFirst, keyOf(firstOfSecond - 1)},  // first of a later leaf
      {keyOf(0), "<none>"},                         // first real record: the empty key
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.removed);
    Cursor cursor;
    f.positionOn(cursor, c.removed);
    ASSERT_EQ(currentKey(cursor), c.removed);
    cursor.removeCurrent();
    EXPECT_EQ(currentKey(cursor), c.after);
    EXPECT_EQ(f.tree.find(bytesOf(c.removed)), nullptr);
    EXPECT_EQ(btreeFault(f.file), "");
  }
  EXPECT_TRUE(f.file.changed);
}

TEST(Cursor, AnotherCursorOnARemovedRecordNeverSeesTheFreedRecord) {
  CursorFixture f(60);
  CachedPage* root = f.tree.fetchRoot();
  ASSERT_GE(root->level, 1);
  const std::string secondLeafFirst = textOf(root->records.next(root->records.first())->key());
  struct Case {
    const char* name;
    std::string removed;
    std::string neighbour;
  } cases[] = {
      {"short path", keyOf(6), keyOf(7)},
      {"general path", secondLeafFirst, keyOf(std::stoi(secondLeafFirst) + 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Cursor remover;
    Cursor bystander;
    Cursor neighbour;
    f.positionOn(remover, c.removed);
    f.positionOn(bystander, c.removed);
    f.positionOn(neighbour, c.neighbour);
    ASSERT_EQ(currentKey(bystander), c.removed);
    ASSERT_EQ(currentKey(neighbour), c.neighbour);
    ASSERT_EQ(currentKey(remover), c.removed);
    remover.removeCurrent();
    // The bystander keeps the removed key as its position and finds nothing there.
    EXPECT_EQ(bystander.current(), nullptr);
    EXPECT_EQ(textOf(bystander.positionKey()), c.removed);
    EXPECT_EQ(currentKey(neighbour), c.neighbour);
    // The record coming back is seen again.
    f.tree.insert(recordOf(c.removed, "again"));
    EXPECT_EQ(currentKey(bystander), c.removed);
    EXPECT_EQ(textOf(bystander.current()->data()), "again");
  }
}

TEST(Cursor, APageLeavingTheCacheDetachesItsCursors) {
  CursorFixture f(200);
  Cursor cursor;
  f.positionOn(cursor, keyOf(150));
  ASSERT_EQ(currentKey(cursor), keyOf(150));
  ASSERT_TRUE(cursor.attached());
  f.file.dropClean();
  EXPECT_FALSE(cursor.attached());
  EXPECT_EQ(textOf(cursor.positionKey()), keyOf(150));
  const int loads = f.file.loads;
  EXPECT_EQ(currentKey(cursor), keyOf(150));
  EXPECT_GT(f.file.loads, loads);
}

TEST(Cursor, AnAttachedCursorFetchesNoPage) {
  CursorFixture f(200);
  Cursor cursor;
  f.positionOn(cursor, keyOf(120));
  ASSERT_EQ(currentKey(cursor), keyOf(120));
  const int fetches = f.file.fetches;
  const int checks = f.file.headerChecks;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(currentKey(cursor), keyOf(120));
  cursor.markChanged();
  EXPECT_EQ(f.file.fetches, fetches);
  // Each fetch of the record still checks the header, to see other processes' commits.
  EXPECT_EQ(f.file.headerChecks, checks + 5);
}

TEST(Cursor, MisuseAndFailedHeaderChecksAreInternalErrors) {
  CursorFixture f(40);
  CachedPage* root = f.tree.fetchRoot();
  ASSERT_GE(root->level, 1);
  const std::string secondLeafFirst = textOf(root->records.next(root->records.first())->key());
  Cursor inLeaf;
  Cursor firstOfLeaf;
  f.positionOn(inLeaf, keyOf(1));
  f.positionOn(firstOfLeaf, secondLeafFirst);
  ASSERT_NE(inLeaf.current(), nullptr);
  ASSERT_NE(firstOfLeaf.current(), nullptr);
  f.file.reader = true;
  // The error number shows the path taken: inside a leaf removeCurrent fails like markChanged with
  // 327, while the first record of a leaf goes the general way and gives 1208.
  EXPECT_EQ(internalErrorOf([&] { inLeaf.insert(recordOf(keyOf(1) + "x")); }), 221);
  EXPECT_EQ(internalErrorOf([&] { inLeaf.markChanged(); }), 327);
  EXPECT_EQ(internalErrorOf([&] { inLeaf.removeCurrent(); }), 327);
  EXPECT_EQ(internalErrorOf([&] { firstOfLeaf.removeCurrent(); }), 1208);
  EXPECT_EQ(currentKey(inLeaf), keyOf(1));
  EXPECT_EQ(currentKey(firstOfLeaf), secondLeafFirst);
  EXPECT_FALSE(inLeaf.page()->changed);
  f.file.reader = false;
  inLeaf.markChanged();
  EXPECT_TRUE(inLeaf.page()->changed);
  f.file.headerOk = false;
  EXPECT_EQ(internalErrorOf([&] { inLeaf.current(); }), 246);
  EXPECT_EQ(internalErrorOf([&] { inLeaf.insert(recordOf(keyOf(1) + "x")); }), 222);
}

// Plays 6000 random steps on the tree and the model alike. The fixed seed makes the generator
// repeat its sequence in each run.
TEST(Cursor, ManyCursorsSurviveRandomSplitsRemovalsCommitsAndDrops) {
  std::mt19937 random(31337);
  MemoryPageSource file(MemoryPageSource::kFewestKept);
  BTree tree(file);
  std::map<std::string, std::string> model{{"", ""}};  // the empty record is always there
  auto randomKey = [&] { return keyOf(static_cast<int>(random() % 3000)); };
  auto dataFor = [&] {
    return std::string(random() % 400, static_cast<char>('a' + random() % 26));
  };
  for (int i = 0; i < 300; ++i) {
    const std::string key = randomKey();
    if (model.count(key) != 0) continue;
    model[key] = dataFor();
    tree.insert(recordOf(key, model[key]));
  }
  constexpr int kCursors = 24;
  std::vector<std::unique_ptr<Cursor>> cursors;
  // positions[i] is the key that cursors[i] should stand on. Each step that moves a cursor has to
  // update it, or expectAll compares with the wrong record.
  std::vector<std::string> positions;
  for (int i = 0; i < kCursors; ++i) {
    cursors.push_back(std::make_unique<Cursor>());
    cursors.back()->init(file);
    positions.push_back(
        std::next(model.begin(), static_cast<long>(random() % model.size()))->first);
    cursors.back()->setPosition(recordOf(positions.back()), false);
  }
  // A cursor must give nullptr when its key is gone from the model or is the empty key, and
  // otherwise exactly the model's record.
  auto expectAll = [&](int step) {
    for (int i = 0; i < kCursors; ++i) {
      RecordNode* record = cursors[i]->current();
      const auto it = model.find(positions[i]);
      if (it == model.end() || positions[i].empty()) {
        ASSERT_EQ(record, nullptr) << "step " << step << " cursor " << i;
      } else {
        ASSERT_NE(record, nullptr) << "step " << step << " cursor " << i;
        ASSERT_EQ(textOf(record->key()), it->first);
        ASSERT_EQ(textOf(record->data()), it->second);
      }
    }
  };
  for (int step = 0; step < 6000; ++step) {
    // Out of twelve values, 0-4 insert, 5-7 remove through a cursor, 8 removes through the tree, 9
    // inserts through a cursor, 10 repositions one, and 11 commits or drops clean pages.
    const int action = static_cast<int>(random() % 12);
    const int which = static_cast<int>(random() % kCursors);
    if (action < 5) {
      const std::string key = randomKey();
      if (model.count(key) != 0) continue;
      model[key] = dataFor();
      tree.insert(recordOf(key, model[key]));
    } else if (action < 8) {
      // Remove through one cursor; it moves to the record before.
      Cursor& cursor = *cursors[which];
      RecordNode* record = cursor.current();
      if (record == nullptr) continue;
      const std::string key = textOf(record->key());
      cursor.removeCurrent();
      auto it = model.find(key);
      // Must be read before the erase invalidates the iterator. A predecessor exists because the
      // empty key sorts first and current() never returns it.
      positions[which] = std::prev(it)->first;
      model.erase(it);
    } else if (action < 9) {
      // Often the record under some cursor, which must not be left dangling.
      auto it = model.lower_bound(random() % 2 == 0 ? positions[which] : randomKey());
      // The search finds the next key when the position itself is gone. The empty record is
      // skipped because the model expects the tree to keep it.
      if (it == model.end() || it->first.empty()) continue;
      tree.remove(tree.find(bytesOf(it->first)));
      model.erase(it);
    } else if (action < 10) {
      // Insert through a cursor just after its record, inside its leaf.
      Cursor& cursor = *cursors[which];
      RecordNode* record = cursor.current();
      if (record == nullptr) continue;
      // The added '+' sorts right after the key and before the next number: "000042", "000042+",
      // "000043".
      const std::string key = textOf(record->key()) + "+";
      if (model.count(key) != 0) continue;
      model[key] = dataFor();
      cursor.insert(recordOf(key, model[key]));
      positions[which] = key;
    } else if (action < 11) {
      cursors[which]->setPosition(recordOf(randomKey()), false);
      positions[which] = textOf(cursors[which]->positionKey());
    } else if (step % 2 == 0) {
      file.commit();
    } else {
      file.dropClean();
    }
    if (step % 25 == 0) {
      // ASSERT only leaves the lambda, so the failure has to be passed on here. Checking rarely
      // also matters: each read may attach a cursor again, and the gaps let several changes hit it
      // unread.
      ASSERT_NO_FATAL_FAILURE(expectAll(step));
    }
  }
  ASSERT_NO_FATAL_FAILURE(expectAll(-1));
  std::vector<std::string> keys;
  EXPECT_EQ(btreeFault(file, &keys), "");
  EXPECT_EQ(keys.size(), model.size());
  EXPECT_GE(treeHeight(file), 1);
}

}  // namespace
}  // namespace vellico::store
