// The B-tree of a data file: every record of every table, in key order.
//
// Leaves (level 0) hold the records; an index page at level L holds entries,
// each a key without data and the number of a child page at level L - 1,
// whose first key equals the entry's key. The first record of a file has the
// empty key and is never removed, so every index page's first entry has the
// empty key, a floor search always finds something, and no page on the
// leftmost path ever empties. Pages split on their size bound and record
// count; they are never merged, only freed when empty, and the tree never
// loses height. The root keeps its page number on a split.
#pragma once

#include <cstdint>
#include <span>

#include "store/page/record_node.h"

namespace vellico::store {

struct CachedPage;
class PageSource;

// A page splits above this size bound, whatever its record count.
inline constexpr std::int32_t kSplitSizeBound = 15094;  // 0x3AF6
// ... and above this one when it holds more than kSplitRecordCount records.
inline constexpr std::int32_t kSplitSizeBoundMany = 4096;
inline constexpr std::size_t kSplitRecordCount = 20;

// What one record adds to its page's size bound.
inline std::int32_t sizeBoundCost(const RecordNode& record, std::uint8_t level) {
  return record.recordLength() + 5 + (level > 0 ? 4 : 0);
}

class BTree {
 public:
  explicit BTree(PageSource& file) : file_(file) {}

  // The record with exactly this key, owned by its page; nullptr if none.
  // `leaf`, when given, receives the leaf where the key belongs.
  RecordNode* find(std::span<const std::uint8_t> key, CachedPage** leaf = nullptr);
  // The record with the greatest key below `key`; nullptr when that is the
  // empty record or there is none.
  RecordNode* findBefore(std::span<const std::uint8_t> key);
  // The record after `record` (a live record or a key copy) in key order.
  RecordNode* findAfter(const RecordNode& record);
  // The record with the smallest key at or after `key`; nullptr if none.
  // `leaf`, when given, receives the record's leaf, or nullptr when the
  // search could not tell it.
  RecordNode* findAtOrAfter(std::span<const std::uint8_t> key, CachedPage** leaf = nullptr);
  // Inserts into the leaves and takes ownership; sets the file's changed flag.
  void insert(RecordPtr record);
  // The same into `leaf`, the leaf `find` gave for this record's key, when
  // no page was fetched since: the descent is not made twice.
  void insert(RecordPtr record, CachedPage& leaf);
  // Inserts an entry at `level` (separators) and applies the split rule.
  void insertAt(RecordPtr record, std::uint8_t level);
  // Removes and frees a record as returned by `find`; sets the changed flag.
  void remove(RecordNode* record);

  // The root page, created as an empty leaf holding the empty record in a
  // file that never had one. nullptr only for such a file in reader mode,
  // which then reads as empty.
  CachedPage* fetchRoot();
  // Splits `page` while it is over its thresholds.
  void applySplitRule(CachedPage& page);

 private:
  void split(CachedPage& page);
  void insertInto(CachedPage& page, RecordPtr record);
  // The page at `level` on the path of `key`; nullptr only where fetchRoot gives none.
  CachedPage* descend(std::span<const std::uint8_t> key, std::uint8_t level);
  void removeFromPage(CachedPage& page, RecordNode* node);
  RecordNode* searchAfter(CachedPage* page, std::span<const std::uint8_t> key);
  // findAtOrAfter by searches from the root alone, for what the one
  // descent cannot take (an empty page on the way).
  RecordNode* findAtOrAfterBySearch(std::span<const std::uint8_t> key, CachedPage** leaf);
  // The child that `entry` of the index page `parent` names; one that is
  // not one level below its parent, or whose keys lie outside the entry's
  // range, is the file's damage.
  CachedPage* fetchChild(const CachedPage& parent, const RecordNode& entry);

  PageSource& file_;
};

// 13 + the cost of every record: the size bound recomputed from the records.
std::int32_t recomputeSizeBound(const CachedPage& page);

}  // namespace vellico::store
