// The store against an ordered map: random inserts, removals, lookups,
// cursor walks, inserts and removals through cursors and changes in place,
// with random key and data lengths up to the largest record a page holds
// alone, mixed with commits, rollbacks and reopenings. After every commit
// the whole file must pass the invariant check and hold exactly what the
// map holds.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <random>

#include "store/integrity/integrity_check.h"
#include "store/page/cursor.h"
#include "store/page/record_node.h"
#include "tests/store/integrity/fault_file_system.h"
#include "tests/store/integrity/store_session.h"
#include "tests/support/temp_folder.h"

#ifndef VELLICO_MODEL_OPERATIONS
#define VELLICO_MODEL_OPERATIONS 300000
#endif

namespace vellico::testing {
namespace {

using store::BTree;
using store::Cursor;
using store::RecordNode;

class ModelRun {
 public:
  ModelRun(std::uint32_t seed, std::string path) : random_(seed), path_(std::move(path)) {}

  void run(int operations) {
    // Creation opens the file for this opener alone; the program then opens
    // it shared, as every later opening here does.
    reopen(kCreateMode);
    reopen(kSharedMode);
    int untilCommit = nextCommitDistance();
    for (int step = 0; step < operations && !::testing::Test::HasFailure(); ++step) {
      const int pick = uniform(0, 99);
      if (pick < 36) {
        insert();
      } else if (pick < 60) {
        removeOne();
      } else if (pick < 70) {
        lookup();
      } else if (pick < 80) {
        walkForward();
      } else if (pick < 85) {
        walkBackward();
      } else if (pick < 90) {
        cursorRemove();
      } else if (pick < 94) {
        cursorInsertAfter();
      } else if (pick < 97) {
        cursorChangeInPlace();
      } else {
        cursorCheck();
      }
      if (--untilCommit == 0) {
        untilCommit = nextCommitDistance();
        endBatch();
      }
    }
    endBatch();
    file_->close();
    EXPECT_EQ(readContent(path_), model_);
  }

 private:
  int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  int nextCommitDistance() { return uniform(1, 400); }

  // Short keys from a small alphabet share prefixes and collide; some are
  // long; a few records come close to the limit. No key is empty or 0xFF.
  Bytes randomKey() {
    const int kind = uniform(0, 99);
    const int length = kind < 70   ? uniform(1, 12)
                       : kind < 97 ? uniform(13, 300)
                                   : uniform(301, 4000);
    Bytes key(static_cast<std::size_t>(length));
    for (auto& b : key) b = static_cast<std::uint8_t>('a' + uniform(0, 3));
    return key;
  }
  // The largest record a page can hold alone: the page header and the
  // record's own 5 bytes of size bound must fit under the split threshold.
  static constexpr std::size_t kLargestRecord = store::kSplitSizeBound - 13 - 5;

  Bytes randomData(std::size_t keyLength) {
    const std::size_t room = kLargestRecord - keyLength;
    const int kind = uniform(0, 99);
    std::size_t length = kind < 60 ? uniform(0, 40) : kind < 95 ? uniform(41, 1500) : room;
    length = std::min(length, room);
    Bytes data(length);
    // Runs of equal bytes give the page compression something to do.
    const std::uint8_t fill = static_cast<std::uint8_t>(uniform(0, 255));
    for (std::size_t i = 0; i < length; ++i) {
      data[i] = (i / 7) % 3 == 0 ? fill : static_cast<std::uint8_t>(uniform(0, 255));
    }
    return data;
  }
  // An existing key near a random one, or nothing when the model is empty.
  const Bytes* someKey() {
    if (model_.empty()) return nullptr;
    auto it = model_.lower_bound(randomKey());
    if (it == model_.end()) it = model_.begin();
    return &it->first;
  }

  void insert() {
    // Keep the file to a few thousand records.
    if (model_.size() > 3000) return removeOne();
    Bytes key = randomKey();
    Bytes data = randomData(key.size());
    if (model_.count(key)) {
      ASSERT_TRUE(erase(*file_, key));
      model_.erase(key);
    }
    put(*file_, key, data);
    model_.emplace(std::move(key), std::move(data));
  }

  void removeOne() {
    const Bytes* key = someKey();
    if (!key) return;
    const Bytes copy = *key;
    ASSERT_TRUE(erase(*file_, copy)) << "missing " << text(copy).substr(0, 40);
    model_.erase(copy);
  }

  void lookup() {
    const Bytes key = uniform(0, 1) ? randomKey() : (someKey() ? *someKey() : randomKey());
    const RecordNode* record = BTree(*file_).find(key);
    const auto it = model_.find(key);
    ASSERT_EQ(record != nullptr, it != model_.end()) << text(key).substr(0, 40);
    if (record) {
      EXPECT_EQ(Bytes(record->data().begin(), record->data().end()), it->second);
    }
  }

  void walkForward() {
    BTree tree(*file_);
    const Bytes start = randomKey();
    auto expected = model_.upper_bound(start);
    store::RecordPtr position = RecordNode::make(start, {});
    for (int i = uniform(1, 60); i > 0; --i) {
      const RecordNode* next = tree.findAfter(*position);
      if (expected == model_.end()) {
        ASSERT_EQ(next, nullptr);
        return;
      }
      ASSERT_NE(next, nullptr) << "expected " << text(expected->first).substr(0, 40);
      ASSERT_EQ(Bytes(next->key().begin(), next->key().end()), expected->first);
      ASSERT_EQ(Bytes(next->data().begin(), next->data().end()), expected->second);
      position = next->copyKey();
      ++expected;
    }
  }

  void walkBackward() {
    BTree tree(*file_);
    Bytes key = randomKey();
    auto expected = model_.lower_bound(key);
    for (int i = uniform(1, 10); i > 0; --i) {
      const RecordNode* before = tree.findBefore(key);
      if (expected == model_.begin()) {
        ASSERT_EQ(before, nullptr);
        return;
      }
      --expected;
      ASSERT_NE(before, nullptr);
      ASSERT_EQ(Bytes(before->key().begin(), before->key().end()), expected->first);
      key = expected->first;
    }
  }

  // Stands a cursor on a record, checks it, removes it through the cursor
  // and checks that the cursor moved to the record before it.
  void cursorRemove() {
    const Bytes* key = someKey();
    if (!key) return;
    const Bytes target = *key;
    Cursor cursor;
    cursor.init(*file_);
    cursor.setPosition(RecordNode::make(target, {}), false);
    RecordNode* current = cursor.current();
    ASSERT_NE(current, nullptr);
    ASSERT_EQ(Bytes(current->key().begin(), current->key().end()), target);
    auto it = model_.find(target);
    const bool hasPrevious = it != model_.begin();
    const Bytes previous = hasPrevious ? std::prev(it)->first : Bytes{};
    cursor.removeCurrent();
    model_.erase(it);
    const RecordNode* after = cursor.current();
    if (!hasPrevious) {
      EXPECT_EQ(after, nullptr) << "the cursor is on the empty record";
    } else {
      ASSERT_NE(after, nullptr);
      EXPECT_EQ(Bytes(after->key().begin(), after->key().end()), previous);
    }
  }

  // Adds the key right after the cursor's record through the cursor, as the
  // upper layer adds a record next to where it stands: the smallest key above
  // k is k followed by a zero byte, so the attached leaf takes it.
  void cursorInsertAfter() {
    const Bytes* key = someKey();
    if (!key || model_.size() > 3000) return;
    Bytes next = *key;
    next.push_back(0);
    if (next.size() >= kLargestRecord || model_.count(next)) return;
    Cursor cursor;
    cursor.init(*file_);
    cursor.setPosition(RecordNode::make(*key, {}), false);
    ASSERT_NE(cursor.current(), nullptr);
    Bytes data = randomData(next.size());
    file_->setChanged();
    cursor.insert(RecordNode::make(next, data));
    const RecordNode* current = cursor.current();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(Bytes(current->key().begin(), current->key().end()), next);
    model_.emplace(std::move(next), std::move(data));
  }

  // Overwrites the data of the cursor's record in place, same length.
  void cursorChangeInPlace() {
    const Bytes* key = someKey();
    if (!key) return;
    const Bytes target = *key;
    Cursor cursor;
    cursor.init(*file_);
    cursor.setPosition(RecordNode::make(target, {}), false);
    RecordNode* current = cursor.current();
    ASSERT_NE(current, nullptr);
    file_->setChanged();
    for (auto& b : current->mutableData()) b = static_cast<std::uint8_t>(b + 1);
    cursor.markChanged();
    for (auto& b : model_[target]) b = static_cast<std::uint8_t>(b + 1);
  }

  // Two cursors on neighbouring records survive inserts and removals made
  // elsewhere, and one whose record is removed through the other yields none.
  void cursorCheck() {
    const Bytes* key = someKey();
    if (!key) return;
    const Bytes target = *key;
    Cursor first;
    Cursor second;
    first.init(*file_);
    second.init(*file_);
    first.setPosition(RecordNode::make(target, {}), false);
    second.setPosition(RecordNode::make(target, {}), false);
    ASSERT_NE(first.current(), nullptr);
    ASSERT_NE(second.current(), nullptr);
    insert();
    const RecordNode* seen = second.current();
    if (model_.count(target)) {
      ASSERT_NE(seen, nullptr);
      EXPECT_EQ(Bytes(seen->key().begin(), seen->key().end()), target);
    }
    if (first.current() == nullptr) return;
    first.removeCurrent();
    model_.erase(target);
    EXPECT_EQ(second.current(), nullptr) << "a cursor points at a removed record";
  }

  void endBatch() {
    const int decision = uniform(0, 99);
    if (decision < 3) {
      file_->discardChanges();
      file_->endOperation();
      model_ = committed_;
      ASSERT_EQ(contentOf(*file_), model_) << "after a rollback";
      file_->endOperation();
      return;
    }
    ASSERT_EQ(file_->endOperation(), 0);
    committed_ = model_;
    const store::IntegrityReport report = store::checkIntegrity(path_);
    ASSERT_TRUE(report.ok()) << report.describe();
    ASSERT_EQ(report.records, model_.size());
    if (decision < 10) {
      reopen(kSharedMode);
      ASSERT_EQ(contentOf(*file_), model_) << differences(model_, contentOf(*file_));
      file_->endOperation();
    }
  }

  void reopen(std::uint32_t mode) {
    if (file_) file_->close();
    file_.reset();
    int error = 0;
    file_ = openStore(path_, mode, &error);
    ASSERT_EQ(error, 0);
    file_->beginWriting();
  }

  std::mt19937 random_;
  const std::string path_;
  std::unique_ptr<store::StoreFile> file_;
  Content model_;
  Content committed_;
};

TEST(StoreModel, RandomOperationsMatchAnOrderedMap) {
  for (const std::uint32_t seed : {20261218u, 7u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    FaultFileSystem fs;
    ScopedFileSystem installed(fs);
    ModelRun(seed, "MODEL.VDB").run(VELLICO_MODEL_OPERATIONS / 2);
  }
}

// A shorter run on a real file through the standard layer, every flush a
// real one.
TEST(StoreModel, RandomOperationsOnARealFileMatchAnOrderedMap) {
  TempFolder folder("vellico-model");
  ModelRun(99, folder.file("MODEL.VDB")).run(VELLICO_MODEL_OPERATIONS / 15);
}

}  // namespace
}  // namespace vellico::testing
