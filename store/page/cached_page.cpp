/*
 * Detaches all cursors from a page as it is destroyed, before its records go.
 */
#include "store/page/cached_page.h"

#include "store/page/cursor.h"
#include "store/page/page_source.h"

namespace vellico::store {

CachedPage::CachedPage(PageSource& owner, std::int32_t number)
    : records(owner.nilNode()), file(&owner), pageNumber(number) {}

CachedPage::~CachedPage() {
  Cursor::detachAll(*this);
}

}  // namespace vellico::store
