// An open file without a file: pages live in a map of serialized images and
// a deliberately small cache, so the B-tree and cursors can be tested
// without the file layer. `commit` serializes every changed page and drops
// it, as the real commit does, so every later access goes through the
// page-image loader.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include "store/page/cached_page.h"
#include "store/page/page_image.h"
#include "store/page/page_source.h"
#include "store/page/record_node.h"

namespace vellico::store::testing {

class MemoryPageSource final : public PageSource {
 public:
  static constexpr std::size_t kFewestKept = 19;

  // `keepClean`: unchanged pages kept resident; the fewest the B-tree may
  // rely on is kFewestKept, what the real cache's trimming always keeps.
  explicit MemoryPageSource(std::size_t keepClean = 1000) : keepClean_(keepClean) {}
  ~MemoryPageSource() override { resident_.clear(); }

  bool checkHeader() override {
    ++headerChecks;
    return headerOk;
  }

  CachedPage* fetchPage(std::int32_t number) override {
    ++fetches;
    trim();
    auto found = resident_.find(number);
    if (found == resident_.end()) {
      auto image = images_.find(number);
      if (image == images_.end()) throw std::logic_error("fetch of a page that does not exist");
      auto page = std::make_unique<CachedPage>(*this, number);
      loadPageImage(*page, image->second);
      ++loads;
      found = resident_.emplace(number, std::move(page)).first;
    }
    touch(*found->second);
    return found->second.get();
  }

  CachedPage* newPage(std::uint8_t level) override {
    const std::int32_t number = --nextTemporary_;
    auto page = std::make_unique<CachedPage>(*this, number);
    page->level = level;
    page->recordsLoaded = true;
    CachedPage* result = page.get();
    resident_.emplace(number, std::move(page));
    touch(*result);
    return result;
  }

  void markPageChanged(CachedPage& page) override {
    page.changed = true;
    clean_.remove(page.pageNumber);
  }

  void freePage(CachedPage& page) override {
    const std::int32_t number = page.pageNumber;
    ++freedPages;
    clean_.remove(number);
    images_.erase(number);
    resident_.erase(number);
  }

  void setChanged() override { changed = true; }
  bool readerMode() const override { return reader; }
  std::int32_t rootPage() const override { return root_; }
  void setRootPage(std::int32_t page) override { root_ = page; }
  std::int32_t changeCount() const override { return changeCount_; }
  void setChangeCount(std::int32_t count) override { changeCount_ = count; }
  RecordNode* nilNode() override { return &nil_; }

  // Writes every changed page as an image and drops it from the cache.
  void commit() {
    std::vector<std::int32_t> written;
    for (auto& [number, page] : resident_) {
      if (!page->changed) continue;
      page->image = serializePage(*page);
      completeImage(*page);
      images_[number] = page->image;
      written.push_back(number);
    }
    for (std::int32_t number : written) resident_.erase(number);
    changed = false;
  }

  // Drops every unchanged page, as another process's commit would.
  void dropClean() {
    for (std::int32_t number : clean_) resident_.erase(number);
    clean_.clear();
  }

  // A resident page, or nullptr; fetches nothing.
  CachedPage* resident(std::int32_t number) {
    auto found = resident_.find(number);
    return found == resident_.end() ? nullptr : found->second.get();
  }
  const std::map<std::int32_t, std::vector<std::uint8_t>>& images() const { return images_; }
  void putImage(std::int32_t number, std::vector<std::uint8_t> image) {
    images_[number] = std::move(image);
  }
  std::size_t residentCount() const { return resident_.size(); }

  bool headerOk = true;
  bool reader = false;
  bool changed = false;
  int headerChecks = 0;
  int fetches = 0;
  int loads = 0;
  int freedPages = 0;

 private:
  void touch(CachedPage& page) {
    if (page.changed) return;
    clean_.remove(page.pageNumber);
    clean_.push_back(page.pageNumber);
  }

  void trim() {
    while (clean_.size() > keepClean_) {
      resident_.erase(clean_.front());
      clean_.pop_front();
    }
  }

  RecordNode nil_;
  std::size_t keepClean_;
  std::map<std::int32_t, std::unique_ptr<CachedPage>> resident_;
  std::map<std::int32_t, std::vector<std::uint8_t>> images_;
  std::list<std::int32_t> clean_;  // least recently used first
  std::int32_t nextTemporary_ = 0;
  std::int32_t root_ = 0;
  std::int32_t changeCount_ = 0;
};

}  // namespace vellico::store::testing
