/*
 * Turns page drafts into the bytes of a data file. Each draft is encoded twice: first with zero
 * child numbers to learn its size class, then again once page numbers are known, because index
 * pages store the numbers of their children. Nothing is cached between calls, so numbers and bytes
 * follow the drafts as they stand at that moment. The header hook runs after layout and leaves the
 * finished images and their places alone.
 */
#include "tests/store/integrity/file_image_builder.h"

#include <algorithm>
#include <map>

namespace vellico::testing {

namespace {

// Bytes 0-3 hold the home offset, 4-5 and 6-7 the lengths, 8-9 the size bound, 10-11 the record
// count and 12 the level, low byte first.
constexpr std::size_t kPageHeader = 13;

void put16(Bytes& out, std::size_t at, std::uint32_t value) {
  out[at] = static_cast<std::uint8_t>(value);
  out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}
void put32(Bytes& out, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

Bytes wholeRecord(const RecordDraft& r) {
  Bytes bytes = r.key;
  bytes.insert(bytes.end(), r.data.begin(), r.data.end());
  return bytes;
}

// Counts records at full length, ignoring what prefix sharing saves. The leaf "g", "h" gives 13 +
// 2 * (1 + 3 + 5) = 31, though its image takes 27 bytes.
std::int32_t exactSizeBound(const PageDraft& page) {
  std::int32_t bound = static_cast<std::int32_t>(kPageHeader);
  for (const auto& r : page.records) {
    bound += static_cast<std::int32_t>(r.key.size() + r.data.size()) + 5 + (page.level > 0 ? 4 : 0);
  }
  return bound;
}

}  // namespace

Bytes bytesOf(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

// On an index page childNumbers needs one entry per record; on a leaf it is not read.
Bytes encodePlainPage(const PageDraft& page, const std::vector<std::int32_t>& childNumbers) {
  const std::size_t count = page.records.size();
  Bytes image(kPageHeader + (page.level > 0 ? 4 * count : 0), 0);
  Bytes previous;
  std::size_t previousKeyLength = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const Bytes record = wholeRecord(page.records[i]);
    const std::size_t keyLength = page.records[i].key.size();
    const bool first = i == 0;
    std::size_t shared = 0;
    if (!first) {
      // The shared count sits in one byte with two flag bits, so it stops at 63. It runs over key
      // and data joined: after "abd:ab", the record "acd:ac" shares 1 byte and stores 5.
      const std::size_t limit = std::min<std::size_t>({63, record.size(), previous.size()});
      while (shared < limit && record[shared] == previous[shared]) ++shared;
    }
    std::uint8_t flag = static_cast<std::uint8_t>(shared);
    // The first record has no predecessor to take lengths from, so it writes both, even when they
    // are 0.
    const bool newLength = first || record.size() != previous.size();
    const bool newKeyLength = first || keyLength != previousKeyLength;
    if (newLength) flag |= 0x80;
    if (newKeyLength) flag |= 0x40;
    image.push_back(flag);
    if (newLength) {
      image.push_back(static_cast<std::uint8_t>(record.size()));
      image.push_back(static_cast<std::uint8_t>(record.size() >> 8));
    }
    if (newKeyLength) {
      image.push_back(static_cast<std::uint8_t>(keyLength));
      image.push_back(static_cast<std::uint8_t>(keyLength >> 8));
    }
    image.insert(image.end(), record.begin() + static_cast<std::ptrdiff_t>(shared), record.end());
    previous = record;
    previousKeyLength = keyLength;
  }
  const std::size_t expanded = image.size();
  put16(image, 4, static_cast<std::uint32_t>(expanded));
  put16(image, 6, static_cast<std::uint32_t>(expanded));
  put16(image, 8, static_cast<std::uint32_t>(page.sizeBound.value_or(exactSizeBound(page))));
  put16(image, 10, static_cast<std::uint32_t>(count));
  image[12] = page.level;
  if (page.level > 0) {
    for (std::size_t i = 0; i < count; ++i) {
      put32(image, kPageHeader + 4 * i, static_cast<std::uint32_t>(childNumbers[i]));
    }
  }
  // Rounds up to 256-byte units: 27 bytes become 256, 257 become 512. The lengths written above
  // still count the bytes before padding.
  std::size_t slot = (expanded + 255) / 256 * 256;
  slot = std::max<std::size_t>(slot, static_cast<std::size_t>(page.minimumClass) * 256);
  image.resize(slot, 0xB0);
  return image;
}

int FileImageBuilder::addPage(PageDraft page) {
  pages_.push_back(std::move(page));
  return static_cast<int>(pages_.size()) - 1;
}

FileImageBuilder::Layout FileImageBuilder::layout() const {
  Layout out;
  out.header = store::FileHeader::newFile();
  const std::vector<std::int32_t> noChildren;
  // Classes first: an image's size does not depend on child numbers.
  std::vector<int> classes;
  for (const auto& page : pages_) {
    const std::vector<std::int32_t> zeros(page.records.size(), 0);
    classes.push_back(static_cast<int>(encodePlainPage(page, zeros).size() / 256));
  }
  out.numbers.assign(pages_.size(), 0);
  std::int32_t next = 0;
  // Numbers count 256-byte units, so a class 3 page moves next on by 3. A class without pages gets
  // an empty block whose start equals its end.
  for (int c = 1; c <= store::kSizeClasses; ++c) {
    out.header.blockStart[static_cast<std::size_t>(c)] = next;
    for (std::size_t i = 0; i < pages_.size(); ++i) {
      if (classes[i] != c) continue;
      out.numbers[i] = next;
      next += c;
    }
    out.header.blockEnd[static_cast<std::size_t>(c)] = next;
  }
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    std::vector<std::int32_t> children;
    for (const auto& r : pages_[i].records) {
      children.push_back(r.child >= 0 ? out.numbers[static_cast<std::size_t>(r.child)] : 0);
    }
    Bytes image = encodePlainPage(pages_[i], children);
    put32(image, 0, static_cast<std::uint32_t>(store::pageOffset(out.numbers[i])));
    out.images.push_back(std::move(image));
  }
  out.header.rootPage = pages_.empty() ? 0 : out.numbers[0];
  out.header.changeCount = 1;
  out.header.logStart = out.header.logEnd = out.header.dataEnd();
  return out;
}

// Holds for the present drafts only: a page added or enlarged later can shift the numbers of
// others.
std::int32_t FileImageBuilder::pageNumber(int index) const {
  return layout().numbers[static_cast<std::size_t>(index)];
}

Bytes FileImageBuilder::build() const {
  Layout out = layout();
  if (editHeader) editHeader(out.header);
  Bytes file(store::kHeaderSize, 0);
  out.header.encode(file.data());
  for (std::size_t i = 0; i < out.images.size(); ++i) {
    const std::size_t at = static_cast<std::size_t>(store::pageOffset(out.numbers[i]));
    // Images come in builder order, which need not be file order, so the file grows when an image
    // reaches past its end and otherwise keeps its size.
    if (file.size() < at + out.images[i].size()) file.resize(at + out.images[i].size(), 0);
    std::copy(out.images[i].begin(), out.images[i].end(),
              file.begin() + static_cast<std::ptrdiff_t>(at));
  }
  return file;
}

PageDraft leafWithKeys(const std::vector<std::string>& keys, bool withEmptyRecord) {
  PageDraft page;
  if (withEmptyRecord) page.records.push_back({});
  for (const auto& key : keys) page.records.push_back({bytesOf(key), bytesOf("d:" + key)});
  return page;
}

}  // namespace vellico::testing
