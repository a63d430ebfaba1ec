// A position kept in the B-tree by the upper layer.
//
// While attached, a cursor points at a live record of a resident leaf and is
// linked into that page's cursor list; while detached it holds its own key
// copy of the position. Splits, removals through the general path and pages
// leaving the cache detach the page's cursors; the next `current` finds the
// position again by key. A cursor whose record went away keeps its key and
// yields none.
#pragma once

#include <cstdint>
#include <span>

#include "store/page/record_node.h"

namespace vellico::store {

struct CachedPage;
class PageSource;

class Cursor {
 public:
  Cursor() = default;
  ~Cursor() { detach(); }
  Cursor(const Cursor&) = delete;
  Cursor& operator=(const Cursor&) = delete;

  // Detached, no position, working on `file`.
  void init(PageSource& file);
  // Detaches. Without `insertRecord`, `record` (a key copy) becomes the
  // position; with it, `record` is inserted into the file and a key copy of
  // it becomes the position.
  void setPosition(RecordPtr record, bool insertRecord);
  // Detached, no position.
  void clear();
  // The record at the position, attaching first; nullptr when it does not
  // exist (any more) or is the empty record. A failed header check is
  // internal error 246.
  RecordNode* current();
  // Inserts a new record, into the attached leaf when there is one; the
  // cursor ends on it. REQUIRES: an attached leaf's key range takes the key.
  void insert(RecordPtr record);
  // Removes the record under the cursor, which moves to the record before it.
  void removeCurrent();
  // The current record's data was overwritten in place: its page is changed.
  void markChanged();

  // Stands on `record`, a live record of the resident leaf `page`.
  void attachAt(CachedPage& page, RecordNode* record) { attach(page, record); }

  PageSource* file() const { return file_; }
  bool attached() const { return page_ != nullptr; }
  bool hasPosition() const { return record_ != nullptr || keyCopy_ != nullptr; }
  CachedPage* page() const { return page_; }
  // The key of the position; empty when there is none.
  std::span<const std::uint8_t> positionKey() const;

  // Back to a key copy of the position, out of the page's list.
  void detach();
  // Detaches every cursor attached to `page`.
  static void detachAll(CachedPage& page);
  // Detaches the cursors of `page` that stand on `record`, except `keep`.
  static void detachFrom(CachedPage& page, const RecordNode* record, const Cursor* keep);

 private:
  void attach(CachedPage& page, RecordNode* record);
  void unlinkFromPage();

  PageSource* file_ = nullptr;
  CachedPage* page_ = nullptr;        // attached leaf, or none
  Cursor* previousInPage_ = nullptr;  // links in the page's cursor list
  Cursor* nextInPage_ = nullptr;
  RecordNode* record_ = nullptr;  // attached: the live record, or none when it is gone
  RecordPtr keyCopy_;             // the key of the position when there is no live record
};

}  // namespace vellico::store
