/*
 * Refuses a table declaration whose data record is longer than 15067 bytes or that has a key image
 * longer than 7522, stopping at the first one found.
 */
#include "store/entry/tree_record_limits.h"

#include "runtime/error_codes.h"
#include "store/page/btree.h"
#include "store/key/key_image.h"
#include "store/page/cached_page.h"

namespace vellico::store {

// Stops the build when the header's literal numbers drift from the page constants.
static_assert(kLargestTreeRecord ==
              static_cast<std::size_t>(kSplitSizeBound - kPageHeaderSize - 5));

std::int32_t checkTreeRecordLimits(const ParsedDeclaration& table) {
  if (table.recordLength > kLargestTreeRecord - kTreeRecordOverhead)
    return ErrorCode::kInvalidRecordDeclaration;
  for (const KeyInfo& key : table.keys) {
    if (keyImageLength(table, key) > kLargestSeparatorKey - kTreeRecordOverhead) {
      return ErrorCode::kInvalidRecordDeclaration;
    }
  }
  return 0;
}

}  // namespace vellico::store
