/*
 * Gives each cached page an identity unique within the process, and turns cursors still attached
 * at destruction into key copies.
 */
#include "store/page/cached_page.h"

#include <atomic>

#include "store/page/cursor.h"
#include "store/page/page_source.h"

namespace vellico::store {
namespace {

std::uint64_t nextIdentity() {
  static std::atomic<std::uint64_t> made{0};
  // Identities start at 1, so a checkedParent of 0 matches no page.
  return made.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

CachedPage::CachedPage(PageSource& owner, std::int32_t number)
    : records(owner.nilNode()), file(&owner), pageNumber(number), identity(nextIdentity()) {}

CachedPage::~CachedPage() {
  Cursor::detachAll(*this);
}

}  // namespace vellico::store
