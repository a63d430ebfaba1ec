/*
 * Keeps a position in the record tree either as a live record on an attached page or as a copied
 * key that outlives the page. Attached cursors form a doubly linked list headed in the page, so
 * code that splits or frees a page can detach them first. current() turns a key copy back into a
 * record by searching the tree, and removal starts from it. init() must come before searches and
 * edits, which use file_ unchecked.
 */
#include "store/page/cursor.h"

#include <utility>

#include "store/internal_error.h"
#include "store/page/btree.h"
#include "store/page/cached_page.h"
#include "store/page/page_source.h"

namespace vellico::store {

void Cursor::init(PageSource& file) {
  clear();
  file_ = &file;
}

void Cursor::clear() {
  unlinkFromPage();
  record_ = nullptr;
  keyCopy_.reset();
}

std::span<const std::uint8_t> Cursor::positionKey() const {
  if (record_ != nullptr) return record_->key();
  if (keyCopy_ != nullptr) return keyCopy_->key();
  return {};
}

void Cursor::unlinkFromPage() {
  if (page_ == nullptr) return;
  if (previousInPage_ != nullptr) {
    previousInPage_->nextInPage_ = nextInPage_;
  } else {
    // No predecessor means this cursor heads the page's list.
    page_->cursors = nextInPage_;
  }
  if (nextInPage_ != nullptr) nextInPage_->previousInPage_ = previousInPage_;
  previousInPage_ = nullptr;
  nextInPage_ = nullptr;
  page_ = nullptr;
}

void Cursor::detach() {
  if (page_ == nullptr) return;
  if (record_ != nullptr) {
    // The key is copied while the record still exists; afterwards the page may free it.
    keyCopy_ = record_->copyKey();
    record_ = nullptr;
  }
  unlinkFromPage();
}

void Cursor::attach(CachedPage& page, RecordNode* record) {
  unlinkFromPage();
  page_ = &page;
  nextInPage_ = page.cursors;
  if (nextInPage_ != nullptr) nextInPage_->previousInPage_ = this;
  page.cursors = this;
  record_ = record;
  // Without a live record the key copy stays: it is still the position.
  if (record_ != nullptr) keyCopy_.reset();
}

void Cursor::detachAll(CachedPage& page) {
  while (page.cursors != nullptr) page.cursors->detach();
}

void Cursor::detachFrom(CachedPage& page, const RecordNode* record, const Cursor* keep) {
  for (Cursor* cursor = page.cursors; cursor != nullptr;) {
    // Read first, because detach() clears nextInPage_.
    Cursor* following = cursor->nextInPage_;
    if (cursor != keep && cursor->record_ == record) cursor->detach();
    cursor = following;
  }
}

void Cursor::setPosition(RecordPtr record, bool insertRecord) {
  clear();
  if (insertRecord) {
    // insert() takes ownership of the record, so its key is copied beforehand.
    RecordPtr key = record->copyKey();
    BTree(*file_).insert(std::move(record));
    keyCopy_ = std::move(key);
  } else {
    keyCopy_ = std::move(record);
  }
}

RecordNode* Cursor::current() {
  if (!file_->checkHeader()) file_->headerCheckFailed(InternalCheck::kHeaderFailedOnCursorFetch);
  if (page_ == nullptr) {
    if (keyCopy_ == nullptr) return nullptr;
    CachedPage* leaf = nullptr;
    RecordNode* found = BTree(*file_).find(keyCopy_->key(), &leaf);
    // With no exact match the cursor still attaches to the leaf, without a record, and keeps its
    // key copy.
    if (leaf != nullptr) attach(*leaf, found);
  } else if (record_ == nullptr && keyCopy_ != nullptr) {
    // The record was gone when the cursor attached; it may be back in this
    // leaf, which is still where its key belongs.
    RecordNode* found = page_->records.find(keyCopy_->key());
    if (found != nullptr) {
      record_ = found;
      keyCopy_.reset();
    }
  }
  // The empty-key record counts as no record, though the cursor may stay on it.
  if (record_ == nullptr || record_->keyLength() == 0) return nullptr;
  return record_;
}

void Cursor::insert(RecordPtr record) {
  if (file_->readerMode()) internalError(InternalCheck::kCursorInsertInReaderMode);
  if (!file_->checkHeader()) file_->headerCheckFailed(InternalCheck::kHeaderFailedOnCursorInsert);
  if (page_ == nullptr) {
    RecordPtr key = record->copyKey();
    BTree(*file_).insert(std::move(record));
    clear();
    keyCopy_ = std::move(key);
    current();
    return;
  }
  // No descent is made here: the record's key must belong in the attached leaf.
  CachedPage& page = *page_;
  RecordNode* node = page.records.insert(std::move(record));
  file_->markPageChanged(page);
  // A leaf record costs its length plus 5: a recordLength of 40 adds 45.
  page.sizeBound += sizeBoundCost(*node, 0);
  attach(page, node);
  BTree(*file_).applySplitRule(page);
  // A split detached the cursor with a key copy of the new record.
  if (page_ == nullptr) current();
}

void Cursor::removeCurrent() {
  RecordNode* node = current();
  if (node == nullptr) return;
  CachedPage& page = *page_;
  // With keys A, B, C and the cursor on B, it steps back to A. The leaf's first key is unchanged,
  // so no parent entry needs renewing.
  if (RecordNode* before = page.records.previous(node)) {
    if (file_->readerMode()) internalError(InternalCheck::kCursorChangeInReaderMode);
    // Owns the unlinked node until return, since other cursors still copy their key from it below.
    RecordPtr removed;
    if (!page.records.unlink(node, removed)) internalError(InternalCheck::kCursorNodeNotInParent);
    record_ = before;
    page.sizeBound -= sizeBoundCost(*removed, 0);
    // Other cursors on the removed record keep its key, never the freed node.
    detachFrom(page, removed.get(), this);
    file_->markPageChanged(page);
    return;
  }
  // The first record of its leaf: the general path fixes the parents. Only
  // keys are kept across its page fetches, which may drop clean pages.
  if (file_->readerMode()) internalError(InternalCheck::kRemoveInReaderMode);
  BTree tree(*file_);
  RecordPtr removedKey = node->copyKey();
  RecordNode* before = tree.findBefore(removedKey->key());
  // findBefore() gives nullptr when only the empty record precedes, so the position becomes the
  // empty key.
  RecordPtr position = before != nullptr ? before->copyKey() : RecordNode::create(0, 0);
  clear();
  keyCopy_ = std::move(position);
  // Searched again by key, because the fetches in findBefore() may have dropped the page that held
  // `node`.
  if (RecordNode* target = tree.find(removedKey->key())) tree.remove(target);
}

void Cursor::markChanged() {
  if (file_->readerMode()) internalError(InternalCheck::kCursorChangeInReaderMode);
  if (page_ == nullptr) current();
  if (page_ != nullptr) file_->markPageChanged(*page_);
}

}  // namespace vellico::store
