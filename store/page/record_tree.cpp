/*
 * Inserts, removes and looks up records in a size-balanced binary tree, and builds, splits or
 * hands over whole trees. Insertion recurses down by key and repairs sizes and shape on the way
 * back; removal follows parent links and moves a neighbour from the larger side into the gap,
 * without rotating. Lookups descend by key, except that floor can search a sorted array of key
 * prefixes. That array holds raw node pointers, so a method that changes the tree must drop it
 * through forgetProbes. The size arithmetic needs the shared nil node to have size 0.
 */
#include "store/page/record_tree.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "store/internal_error.h"

namespace vellico::store {

RecordNode* RecordTree::insert(RecordPtr record) {
  RecordNode* node = record.get();
  node->left = nil_;
  node->right = nil_;
  node->parent = nullptr;
  node->size = 1;
  // One descent both finds an equal key and places the node: the tree is
  // only changed on the way back up, after the equal key would have stopped it.
  root_ = insertBelow(root_, node);
  // Climbs along parent links, as in unlink and successor, end at a null parent, so the root must
  // carry one.
  root_->parent = nullptr;
  forgetProbes();
  return record.release();
}

// REQUIRES: node is a single-node tree. An equal key in the subtree is
// internal error 696, raised before anything is changed.
RecordNode* RecordTree::insertBelow(RecordNode* subtree, RecordNode* node) {
  if (subtree == nil_) return node;
  const int order = compareKeys(node->key(), subtree->key());
  if (order == 0) internalError(InternalCheck::kKeyAlreadyInPage);
  if (order > 0) {
    subtree->right = insertBelow(subtree->right, node);
    subtree->right->parent = subtree;
  } else {
    subtree->left = insertBelow(subtree->left, node);
    subtree->left->parent = subtree;
  }
  // Counted before the rotations below, which copy this size to the node that moves up.
  subtree->size += 1;
  const std::uint32_t leftSize = subtree->left->size;
  const std::uint32_t rightSize = subtree->right->size;
  // The first test also ensures that the right child is a real node before its links are followed.
  // Inserting key 2 below a lone key 1 gives 1 > 0 and 0 >= 0, so 2 becomes the root.
  if (rightSize > leftSize && subtree->right->right->size >= leftSize) return rotateLeft(subtree);
  if (leftSize > rightSize && subtree->left->left->size >= rightSize) return rotateRight(subtree);
  return subtree;
}

// Returns the subtree's new top, which the caller must store, as the parent's child link still
// names the old one. With sizes 5 for `node`, 1 for its left child and 3 for `up` (one record on
// each side), `up` ends with 5 and `node` with 1 + 1 + 1 = 3.
RecordNode* RecordTree::rotateLeft(RecordNode* node) {
  RecordNode* up = node->right;
  node->right = up->left;
  setParent(up->left, node);
  up->left = node;
  up->parent = node->parent;
  node->parent = up;
  up->size = node->size;
  node->size = node->left->size + node->right->size + 1;
  return up;
}

RecordNode* RecordTree::rotateRight(RecordNode* node) {
  RecordNode* up = node->left;
  node->left = up->right;
  setParent(up->right, node);
  up->right = node;
  up->parent = node->parent;
  node->parent = up;
  up->size = node->size;
  node->size = node->left->size + node->right->size + 1;
  return up;
}

// `newChild` may be the nil node, so its parent is set through setParent, which skips nil. The
// last branch takes for granted that `oldChild` is the right child.
void RecordTree::replaceChild(RecordNode* parent, RecordNode* oldChild, RecordNode* newChild) {
  if (parent == nullptr) {
    root_ = newChild;
  } else if (parent->left == oldChild) {
    parent->left = newChild;
  } else {
    parent->right = newChild;
  }
  setParent(newChild, parent);
}

bool RecordTree::unlink(RecordNode* node, RecordPtr& removed) {
  RecordNode* parent = node->parent;
  // A node without a parent must be the root; one already unlinked has a null parent too and is
  // refused here.
  if (parent == nullptr ? root_ != node : (parent->left != node && parent->right != node)) {
    return false;
  }
  RecordNode* left = node->left;
  RecordNode* right = node->right;
  RecordNode* replacement;
  // The larger side gives up its record nearest in key, the right side on a tie, so the gap is
  // filled from where more records remain.
  if (left->size > right->size) {
    if (right == nil_) {
      replacement = left;
    } else if (left->right == nil_) {
      replacement = left;
      left->right = right;
      right->parent = left;
    } else {
      // The nearest smaller key lies deeper: its left subtree takes its old place before its own
      // links are overwritten.
      replacement = rightmost(left);
      RecordNode* above = replacement->parent;
      above->right = replacement->left;
      setParent(replacement->left, above);
      // Has to run before `left` gets its new parent: the climb would otherwise pass through
      // `replacement` back to `above` and never reach `node`.
      for (RecordNode* step = above; step != node; step = step->parent) step->size -= 1;
      replacement->left = left;
      replacement->right = right;
      left->parent = replacement;
      right->parent = replacement;
    }
  } else {
    // A leaf takes this branch as well, with nil as its replacement.
    if (left == nil_) {
      replacement = right;
    } else if (right->left == nil_) {
      replacement = right;
      right->left = left;
      left->parent = right;
    } else {
      replacement = leftmost(right);
      RecordNode* above = replacement->parent;
      above->left = replacement->right;
      setParent(replacement->right, above);
      for (RecordNode* step = above; step != node; step = step->parent) step->size -= 1;
      replacement->left = left;
      replacement->right = right;
      left->parent = replacement;
      right->parent = replacement;
    }
  }
  forgetProbes();
  if (replacement != nil_) replacement->size = node->size - 1;
  replaceChild(parent, node, replacement);
  for (RecordNode* step = parent; step != nullptr; step = step->parent) step->size -= 1;
  // A detached node has null links, not nil ones, so it must not be passed to next or previous
  // until insert has set them again.
  node->left = nullptr;
  node->right = nullptr;
  node->parent = nullptr;
  node->size = 0;
  removed.reset(node);
  return true;
}

RecordPtr RecordTree::remove(RecordNode* node) {
  RecordNode* found = find(node->key());
  RecordPtr removed;
  // Comparing pointers rejects a node of another tree that has an equal key; unlink runs only
  // after that test passes.
  if (found != node || !unlink(node, removed)) internalError(InternalCheck::kRemovedNodeNotInPage);
  return removed;
}

// Uses its own stack instead of recursion, and reads both child links before the node is deleted.
void RecordTree::clear() {
  forgetProbes();
  if (root_ == nil_) return;
  std::vector<RecordNode*> pending{root_};
  root_ = nil_;
  while (!pending.empty()) {
    RecordNode* node = pending.back();
    pending.pop_back();
    if (node->left != nil_) pending.push_back(node->left);
    if (node->right != nil_) pending.push_back(node->right);
    delete node;
  }
}

void RecordTree::buildBalanced(std::vector<RecordPtr> records) {
  clear();
  root_ = buildRange(records, 0, records.size());
  // With no records the root is nil, which must not be written to, hence setParent. No keys are
  // compared during the build, so the input's order alone decides whether later descents find
  // them.
  setParent(root_, nullptr);
  forgetProbes();
}

RecordNode* RecordTree::buildRange(std::vector<RecordPtr>& records, std::size_t from,
                                   std::size_t to) {
  if (from >= to) return nil_;
  // Five records give root 2, with 1 (left child 0) on its left and 4 (left child 3) on its right.
  // An even count leaves the extra record on the left.
  const std::size_t middle = from + (to - from) / 2;
  RecordNode* node = records[middle].release();
  node->left = buildRange(records, from, middle);
  node->right = buildRange(records, middle + 1, to);
  setParent(node->left, node);
  setParent(node->right, node);
  node->size = static_cast<std::uint32_t>(to - from);
  return node;
}

void RecordTree::splitAtRoot(RecordTree& right) {
  if (root_ == nil_) return;
  forgetProbes();
  right.forgetProbes();
  RecordNode* middle = root_;
  RecordNode* leftHalf = middle->left;
  RecordNode* rightHalf = middle->right;
  right.root_ = rightHalf;
  right.setParent(rightHalf, nullptr);
  root_ = leftHalf;
  setParent(leftHalf, nullptr);
  // insertBelow needs a single-node tree, and the old links now belong to the two halves.
  middle->left = nil_;
  middle->right = nil_;
  middle->size = 1;
  // Halves of 2 and 3 become 3 and 3; halves of 3 and 3 become 3 and 4. The middle key lies
  // between the halves, so it cannot meet an equal one.
  RecordTree& target = leftHalf->size < rightHalf->size ? *this : right;
  target.root_ = target.insertBelow(target.root_, middle);
  target.root_->parent = nullptr;
}

// Only the root pointer changes hands, whatever the number of records.
void RecordTree::moveAllTo(RecordTree& other) {
  other.clear();
  other.root_ = root_;
  root_ = nil_;
  forgetProbes();
  other.forgetProbes();
}

namespace {

// Puts the first byte in the highest bits, so comparing two values as numbers compares their bytes
// in order on any machine.
std::uint64_t big64(const std::uint8_t* bytes) {
  std::uint64_t value = 0;
  for (int i = 0; i < 8; ++i) value = value << 8 | bytes[i];
  return value;
}

void prefixOf(std::span<const std::uint8_t> key, std::uint64_t& high, std::uint64_t& low) {
  std::uint8_t padded[16] = {};
  // The empty key (the file's first record) may have no bytes at all.
  if (!key.empty())
    std::memcpy(padded, key.data(), std::min<std::size_t>(key.size(), sizeof padded));
  high = big64(padded);
  low = big64(padded + 8);
}

}  // namespace

// The in-order visit leaves the array sorted without a sort. It fills mutable members from a const
// method, so concurrent floor calls on one tree need outside locking.
void RecordTree::buildProbes() const {
  probes_.clear();
  probes_.reserve(root_->size);
  forEach([&](const RecordNode& node) {
    Probe probe{0, 0, const_cast<RecordNode*>(&node)};
    prefixOf(node.key(), probe.high, probe.low);
    probes_.push_back(probe);
  });
}

// Zero-padded prefixes that differ order their keys as the keys do: where
// one key ended the other's byte is above the padding, or the keys differ
// there already. Equal prefixes leave the order to the whole keys.
RecordNode* RecordTree::probedFloor(std::span<const std::uint8_t> key) const {
  std::uint64_t high = 0;
  std::uint64_t low = 0;
  prefixOf(key, high, low);
  std::size_t from = 0;
  std::size_t to = probes_.size();
  // Entries before `from` are not above the key, those from `to` on are above it. For 25 in 10,
  // 20, 30 the search tests 20, then 30, and ends with `from` at 2, so the answer is entry 1, 20.
  while (from < to) {
    const std::size_t middle = from + (to - from) / 2;
    const Probe& probe = probes_[middle];
    int order = 0;
    if (probe.high != high) {
      order = probe.high < high ? -1 : 1;
    } else if (probe.low != low) {
      order = probe.low < low ? -1 : 1;
    } else {
      // Reached when the first 16 bytes agree, or when a shorter key differs only by trailing zero
      // bytes.
      order = compareKeys(probe.node->key(), key);
    }
    if (order <= 0) {
      from = middle + 1;
    } else {
      to = middle;
    }
  }
  return from == 0 ? nullptr : probes_[from - 1].node;
}

RecordNode* RecordTree::floor(std::span<const std::uint8_t> key) const {
  if (root_->size >= kProbedFrom) {
    // The eighth floor since the last change builds the array and already uses it; the count then
    // stands still.
    if (probes_.empty() && ++quietFloors_ >= kQuietFloors) buildProbes();
    if (!probes_.empty()) return probedFloor(key);
  }
  RecordNode* best = nullptr;
  for (RecordNode* node = root_; node != nil_;) {
    const int order = compareKeys(node->key(), key);
    if (order == 0) return node;
    if (order < 0) {
      // Each step to the right reaches only greater keys, so the last node kept here is the
      // greatest one below the key.
      best = node;
      node = node->right;
    } else {
      node = node->left;
    }
  }
  return best;
}

// An equal key sends the descent left, so its predecessor is found even when the key itself is
// present.
RecordNode* RecordTree::before(std::span<const std::uint8_t> key) const {
  RecordNode* best = nullptr;
  for (RecordNode* node = root_; node != nil_;) {
    if (compareKeys(node->key(), key) < 0) {
      best = node;
      node = node->right;
    } else {
      node = node->left;
    }
  }
  return best;
}

RecordNode* RecordTree::after(std::span<const std::uint8_t> key) const {
  RecordNode* best = nullptr;
  for (RecordNode* node = root_; node != nil_;) {
    if (compareKeys(node->key(), key) > 0) {
      best = node;
      node = node->left;
    } else {
      node = node->right;
    }
  }
  return best;
}

RecordNode* RecordTree::find(std::span<const std::uint8_t> key) const {
  for (RecordNode* node = root_; node != nil_;) {
    const int order = compareKeys(key, node->key());
    if (order == 0) return node;
    node = order < 0 ? node->left : node->right;
  }
  return nullptr;
}

// `node` must not be nil; callers test for that first.
RecordNode* RecordTree::leftmostOf(RecordNode* node, const RecordNode* nil) {
  while (node->left != nil) node = node->left;
  return node;
}

RecordNode* RecordTree::rightmostOf(RecordNode* node, const RecordNode* nil) {
  while (node->right != nil) node = node->right;
  return node;
}

RecordNode* RecordTree::first() const {
  return root_ == nil_ ? nullptr : leftmost(root_);
}

RecordNode* RecordTree::last() const {
  return root_ == nil_ ? nullptr : rightmost(root_);
}

// Without a right subtree, the next node is the first ancestor reached from its left side. forEach
// calls this after `visit`, so a visitor must not unlink the node it is given.
RecordNode* RecordTree::successor(const RecordNode* node, const RecordNode* nil) {
  if (node->right != nil) return leftmostOf(node->right, nil);
  RecordNode* parent = node->parent;
  while (parent != nullptr && parent->right == node) {
    node = parent;
    parent = parent->parent;
  }
  return parent;
}

// In the five-record tree of buildRange, record 3 has no left subtree: the climb passes 4, whose
// left child it is, and stops at 2.
RecordNode* RecordTree::predecessor(const RecordNode* node, const RecordNode* nil) {
  if (node->left != nil) return rightmostOf(node->left, nil);
  RecordNode* parent = node->parent;
  while (parent != nullptr && parent->left == node) {
    node = parent;
    parent = parent->parent;
  }
  return parent;
}

}  // namespace vellico::store
