// Builds data files byte by byte for tests of the invariant check and for
// the fuzz corpus, independently of the store's own page writer.
//
// Pages are stored plain (never compressed), records with prefix sharing as
// the page format describes. Pages are numbered by the builder: each goes
// into the block of its size class, blocks laid out in class order from page
// 0 without gaps, so a test names pages by their index in the builder and
// index entries name their child by index too. The header gets a closed log
// at the data end and change count 1 unless the test changes them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "store/file/file_header.h"

namespace vellico::testing {

using Bytes = std::vector<std::uint8_t>;

struct RecordDraft {
  Bytes key;
  Bytes data;
  int child = -1;  // index entries: the builder index of the child page
};

struct PageDraft {
  std::uint8_t level = 0;
  std::vector<RecordDraft> records;
  // The stored size bound; the exact one when not given.
  std::optional<std::int32_t> sizeBound;
  // Forces a larger size class than the image needs.
  int minimumClass = 1;
};

Bytes bytesOf(const std::string& text);

// The plain image of `page` (without the child array filled in, homeOffset 0)
// and its expanded length.
Bytes encodePlainPage(const PageDraft& page, const std::vector<std::int32_t>& childNumbers);

class FileImageBuilder {
 public:
  // Returns the index of the new page; the first page added is the root.
  int addPage(PageDraft page);
  PageDraft& page(int index) { return pages_[static_cast<std::size_t>(index)]; }

  // Called on the finished header before it is encoded.
  std::function<void(store::FileHeader&)> editHeader;

  // The whole file.
  Bytes build() const;
  // Page number that `build` gives to page `index`.
  std::int32_t pageNumber(int index) const;

 private:
  struct Layout {
    store::FileHeader header;
    std::vector<std::int32_t> numbers;
    std::vector<Bytes> images;
  };
  Layout layout() const;

  std::vector<PageDraft> pages_;
};

// A leaf holding the empty record and then one record per key (data "d:" + key).
PageDraft leafWithKeys(const std::vector<std::string>& keys, bool withEmptyRecord);

}  // namespace vellico::testing
