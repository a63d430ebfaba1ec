// The records of one resident page: a binary search tree in key order in
// which every node knows the size of its subtree.
//
// Balance comes from the sizes alone. On the way back up from an insertion
// each node compares its subtrees: when the right one is larger and the
// right child's own right subtree is at least as large as the left subtree,
// the right child rotates up (and mirrored for the left). A page read from
// disk is built perfectly balanced instead: of n records the one at index
// n/2 is the root. Page splits cut the tree at its root, so these shapes
// decide where pages split and must not change.
//
// The tree owns its nodes. Empty subtrees point at the file's nil node,
// which the tree never writes to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "store/page/record_node.h"

namespace vellico::store {

class RecordTree {
 public:
  explicit RecordTree(RecordNode* nil) : nil_(nil), root_(nil) {}
  ~RecordTree() { clear(); }
  RecordTree(const RecordTree&) = delete;
  RecordTree& operator=(const RecordTree&) = delete;

  RecordNode* nil() const { return nil_; }
  RecordNode* root() const { return root_; }
  std::size_t count() const { return root_->size; }
  bool empty() const { return root_ == nil_; }

  // Takes ownership of `record`. A key already in the tree is internal error
  // 696 and leaves the tree unchanged.
  RecordNode* insert(RecordPtr record);
  // Unlinks `node` by its parent links; false, with the tree unchanged, when
  // the node's parent does not point back at it. The caller gets ownership.
  bool unlink(RecordNode* node, RecordPtr& removed);
  // Unlinks the node found by descending with `node`'s key, which must be this
  // very node; otherwise internal error 770.
  RecordPtr remove(RecordNode* node);
  // Frees every node.
  void clear();

  // Replaces the content by `records`, which must be in strictly ascending
  // key order, as a perfectly balanced tree.
  void buildBalanced(std::vector<RecordPtr> records);
  // Cuts the tree at its root: the root's right subtree goes to `right`
  // (which must be empty), the left stays, and the root node itself joins the
  // half with fewer records (`right` on a tie).
  void splitAtRoot(RecordTree& right);
  // Moves every node to `other` (which must be empty and share the nil node).
  void moveAllTo(RecordTree& other);

  // Greatest key not above `key`, or nullptr.
  RecordNode* floor(std::span<const std::uint8_t> key) const;
  // Greatest key below `key`, or nullptr.
  RecordNode* before(std::span<const std::uint8_t> key) const;
  // Smallest key above `key`, or nullptr.
  RecordNode* after(std::span<const std::uint8_t> key) const;
  // Exactly `key`, or nullptr.
  RecordNode* find(std::span<const std::uint8_t> key) const;
  RecordNode* first() const;
  RecordNode* last() const;
  // In-order neighbours of a node of this tree, or nullptr.
  RecordNode* next(const RecordNode* node) const { return successor(node, nil_); }
  RecordNode* previous(const RecordNode* node) const { return predecessor(node, nil_); }
  // The same for a live node of any tree whose nil node is `nil`.
  static RecordNode* successor(const RecordNode* node, const RecordNode* nil);
  static RecordNode* predecessor(const RecordNode* node, const RecordNode* nil);

  // Calls `visit` for every node in key order.
  template <typename Visit>
  void forEach(Visit&& visit) const {
    for (RecordNode* node = first(); node != nullptr; node = next(node)) visit(*node);
  }

 private:
  RecordNode* insertBelow(RecordNode* subtree, RecordNode* node);
  RecordNode* rotateLeft(RecordNode* node);
  RecordNode* rotateRight(RecordNode* node);
  RecordNode* buildRange(std::vector<RecordPtr>& records, std::size_t from, std::size_t to);
  RecordNode* leftmost(RecordNode* node) const { return leftmostOf(node, nil_); }
  RecordNode* rightmost(RecordNode* node) const { return rightmostOf(node, nil_); }
  static RecordNode* leftmostOf(RecordNode* node, const RecordNode* nil);
  static RecordNode* rightmostOf(RecordNode* node, const RecordNode* nil);
  void replaceChild(RecordNode* parent, RecordNode* oldChild, RecordNode* newChild);
  void setParent(RecordNode* node, RecordNode* parent) {
    if (node != nil_) node->parent = parent;
  }

  // A sorted array of every node with its key's first 16 bytes, searched
  // by floor in place of the tree once the page is large and has gone a few
  // floors unchanged: the index pages that every descent passes through are
  // then searched in one small array, mostly by comparing two numbers,
  // instead of node by node across memory. Any change of the tree forgets
  // it (keeping its room), so pages being written never pay for it.
  struct Probe {
    std::uint64_t high;  // key bytes 0..7, most significant first, zero-padded
    std::uint64_t low;   // key bytes 8..15
    RecordNode* node;
  };
  static constexpr std::size_t kProbedFrom = 32;
  static constexpr std::uint32_t kQuietFloors = 8;
  void forgetProbes() {
    probes_.clear();
    quietFloors_ = 0;
  }
  void buildProbes() const;
  RecordNode* probedFloor(std::span<const std::uint8_t> key) const;

  RecordNode* nil_;
  RecordNode* root_;
  mutable std::vector<Probe> probes_;
  mutable std::uint32_t quietFloors_ = 0;
};

}  // namespace vellico::store
