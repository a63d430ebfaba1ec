#include "store/file/page_cache.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "store/file/store_file.h"

namespace vellico::store {
namespace {

// The cache only needs the owner's nil node; an unopened file serves.
class PageCacheTest : public ::testing::Test {
 protected:
  StoreFile owner_;
  PageCache cache_{owner_};
};

TEST_F(PageCacheTest, FindsPagesByNumberAcrossSharedChainsAndRenames) {
  const std::int32_t numbers[] = {0, 100, 200, -100, -1, 99, 7};
  for (const std::int32_t n : numbers) cache_.access(n);
  for (const std::int32_t n : numbers) {
    ASSERT_NE(cache_.lookup(n), nullptr) << n;
    EXPECT_EQ(cache_.lookup(n)->pageNumber, n);
  }
  EXPECT_EQ(cache_.lookup(300), nullptr);
  CachedPage& page = *cache_.lookup(100);
  cache_.rename(page, 300);
  EXPECT_EQ(cache_.lookup(100), nullptr);
  EXPECT_EQ(cache_.lookup(300), &page);
  EXPECT_EQ(cache_.lookup(200)->pageNumber, 200);  // its chain neighbour is still found
  EXPECT_EQ(&cache_.access(300), &page);           // no second entry
  EXPECT_EQ(cache_.residentCount(), 7u);
}

// Changed pages are never trimmed, so thousands of them stay resident while
// they are renamed and dropped in random order, as a large commit does:
// every number must still lead to its page, through growth of the table
// and removals that shift later entries back.
TEST_F(PageCacheTest, ManyChangedPagesAreFoundThroughRenamesAndDrops) {
  std::mt19937 random(1218);
  std::map<std::int32_t, CachedPage*> expected;
  auto someNumber = [&] { return static_cast<std::int32_t>(random() % 6000) - 3000; };
  for (int step = 0; step < 40000; ++step) {
    const std::int32_t n = someNumber();
    const auto found = expected.find(n);
    const std::uint32_t action = random() % 4;
    if (found == expected.end()) {
      if (action == 3) continue;
      CachedPage& page = cache_.access(n);
      cache_.markChanged(page);
      expected[n] = &page;
    } else if (action == 0) {
      cache_.drop(*found->second);
      expected.erase(found);
    } else if (action == 1) {
      const std::int32_t to = someNumber();
      if (expected.count(to) != 0) continue;
      CachedPage* page = found->second;
      cache_.rename(*page, to);
      expected.erase(found);
      expected[to] = page;
    }
    if (step % 500 == 0) {
      for (std::int32_t k = -3000; k < 3000; ++k) {
        const auto want = expected.find(k);
        ASSERT_EQ(cache_.lookup(k), want == expected.end() ? nullptr : want->second)
            << "step " << step << " page " << k;
      }
    }
  }
  EXPECT_EQ(cache_.changedCount(), expected.size());
}

TEST_F(PageCacheTest, AScanKeepsTheCacheBoundedAndAPageInUseResident) {
  cache_.access(-1);
  CachedPage* hot = cache_.lookup(-1);
  for (std::int32_t n = 0; n < static_cast<std::int32_t>(2 * PageCache::kMostClean); ++n) {
    cache_.access(n);
    EXPECT_EQ(&cache_.access(-1), hot) << "at " << n;  // used all along: never dropped
    ASSERT_LE(cache_.cleanCount(), PageCache::kMostClean) << "at " << n;
  }
  EXPECT_GE(cache_.cleanCount(), PageCache::kKeepClean - 1);
  EXPECT_EQ(cache_.lookup(0), nullptr);  // long unused: gone
}

// Unchanged pages are kept, least recently used dropped first, while their
// records fit the budget, but never fewer than twenty.
TEST_F(PageCacheTest, TheRecordsMemoryBoundsTheUnchangedPages) {
  struct Case {
    std::size_t pageBytes;
    std::size_t kept;
  };
  constexpr std::size_t kPageBytes = 256 * 1024;
  constexpr std::int32_t kLoaded = static_cast<std::int32_t>(
      PageCache::kCleanBytesBudget / kPageBytes + 100);  // more than the budget holds
  for (const Case c : {Case{kPageBytes, PageCache::kCleanBytesBudget / kPageBytes},
                       Case{PageCache::kCleanBytesBudget / 8, PageCache::kKeepClean}}) {
    SCOPED_TRACE(c.pageBytes);
    PageCache cache{owner_};
    for (std::int32_t n = 0; n < kLoaded; ++n) cache.noteLoaded(cache.access(n), c.pageBytes);
    cache.trim();
    EXPECT_EQ(cache.cleanCount(), c.kept);
    EXPECT_EQ(cache.cleanBytes(), c.kept * c.pageBytes);
    const std::int32_t firstKept = kLoaded - static_cast<std::int32_t>(c.kept);
    for (std::int32_t n = firstKept; n < kLoaded; ++n) {
      EXPECT_NE(cache.lookup(n), nullptr) << n;
    }
    EXPECT_EQ(cache.lookup(firstKept - 1), nullptr);
    // A page that becomes changed leaves the budget.
    cache.markChanged(*cache.lookup(kLoaded - 1));
    EXPECT_EQ(cache.cleanBytes(), (c.kept - 1) * c.pageBytes);
  }
}

TEST_F(PageCacheTest, FewerThanTwentyCleanPagesAreNeverTrimmed) {
  for (std::int32_t n = 0; n < 19; ++n) cache_.access(n);
  for (int i = 0; i < 500; ++i) cache_.access(18);  // the others age and idle
  for (std::int32_t n = 0; n < 19; ++n) EXPECT_NE(cache_.lookup(n), nullptr) << n;
}

TEST_F(PageCacheTest, ChangedPagesStayAtTheirAddressUntilDropped) {
  std::vector<CachedPage*> changed;
  for (std::int32_t n = 0; n < 30; ++n) {
    CachedPage& page = cache_.access(1000 + n);
    cache_.markChanged(page);
    cache_.markChanged(page);  // once only
    changed.push_back(&page);
  }
  EXPECT_EQ(cache_.changedCount(), 30u);
  for (std::int32_t n = 0; n < 1000; ++n) cache_.access(n);
  for (std::int32_t n = 0; n < 30; ++n) EXPECT_EQ(cache_.lookup(1000 + n), changed[n]) << n;
  EXPECT_EQ(cache_.changedPages(), changed);  // in the order they were marked
  cache_.drop(*changed[5]);
  EXPECT_EQ(cache_.changedCount(), 29u);
  cache_.dropAll();
  EXPECT_EQ(cache_.residentCount(), 0u);
}

}  // namespace
}  // namespace vellico::store
