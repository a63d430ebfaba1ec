/*
 * Turns a page's records into the bytes of its slot and back. Writing takes two steps:
 * serializePage builds the whole image with the home offset and child array left zero, and
 * completeImage patches those in place later, so the page's level and record count must not change
 * in between. Reading goes through decodeImage, which checks the lengths, chooses a reader for a
 * plain or a compressed area and gives it to the shared decodeRecords template. Each record is
 * coded against the one before it, so both directions walk the records in the same order. A failed
 * check ends the process, so later steps can rely on the earlier ones.
 */
#include "store/page/page_image.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <utility>

#include "runtime/byte_order.h"
#include "store/internal_error.h"
#include "store/page/cached_page.h"
#include "store/page/run_length.h"
#include "store/page/run_length_reader.h"

namespace vellico::store {
namespace {

constexpr std::size_t kHomeOffsetAt = 0;
constexpr std::size_t kStoredLengthAt = 4;
constexpr std::size_t kExpandedLengthAt = 6;
constexpr std::size_t kSizeBoundAt = 8;
constexpr std::size_t kRecordCountAt = 10;
constexpr std::size_t kLevelAt = 12;
// 13 is not a multiple of four, so the child numbers that follow sit unaligned and are reached
// through the byte-order helpers.
constexpr std::size_t kHeaderEnd = 13;
constexpr std::size_t kChildWidth = 4;

constexpr std::uint8_t kRecordLengthFollows = 0x80;
constexpr std::uint8_t kKeyLengthFollows = 0x40;
constexpr std::uint8_t kSharedMask = 0x3F;
// The largest count the six bits of kSharedMask can hold. It also sizes the stack buffers below,
// so a shared prefix fits them.
constexpr std::size_t kLongestShare = 63;

// 1 and 256 both give 256, 257 gives 512, and 0 stays 0.
std::size_t roundUpToSlot(std::size_t length) {
  return (length + kSlotUnit - 1) / kSlotUnit * kSlotUnit;
}

// Writer and reader both take the start of the record area from here, so they agree on it. A leaf
// gives 13, an index page with 10 entries 13 + 40 = 53.
std::size_t headerAndChildren(std::uint8_t level, std::size_t count) {
  return kHeaderEnd + (level > 0 ? kChildWidth * count : 0);
}

std::size_t sharedPrefix(const RecordNode& previous, const RecordNode& record) {
  const std::size_t limit = std::min(
      {kLongestShare, std::size_t{previous.recordLength()}, std::size_t{record.recordLength()}});
  const std::uint8_t* a = previous.bytes();
  const std::uint8_t* b = record.bytes();
  // A packed record's leading bytes are expanded for the comparison.
  std::uint8_t expandedA[kLongestShare];
  std::uint8_t expandedB[kLongestShare];
  // Past the key, a packed record holds coded bytes, which would give false matches. When the
  // limit lies within the key, the held bytes are the record's own and need no expansion.
  if (previous.packed() && limit > previous.keyLength()) {
    previous.copyLeading(expandedA, limit);
    a = expandedA;
  }
  if (record.packed() && limit > record.keyLength()) {
    record.copyLeading(expandedB, limit);
    b = expandedB;
  }
  std::size_t shared = 0;
  while (shared < limit && a[shared] == b[shared]) ++shared;
  return shared;
}

void encodeRecords(const RecordTree& records, std::vector<std::uint8_t>& out) {
  const RecordNode* previous = nullptr;
  records.forEach([&](const RecordNode& record) {
    const bool lengthFollows =
        previous == nullptr || previous->recordLength() != record.recordLength();
    const bool keyFollows = previous == nullptr || previous->keyLength() != record.keyLength();
    const std::size_t shared = previous == nullptr ? 0 : sharedPrefix(*previous, record);
    // Two records of 20 bytes with 8-byte keys that share 5 bytes give 0xC0, both lengths and 20
    // bytes for the first, then 0x05 and 15 bytes for the second.
    out.push_back(static_cast<std::uint8_t>(shared | (lengthFollows ? kRecordLengthFollows : 0) |
                                            (keyFollows ? kKeyLengthFollows : 0)));
    if (lengthFollows)
      runtime::appendLittle16(out, static_cast<std::uint16_t>(record.recordLength()));
    if (keyFollows) runtime::appendLittle16(out, static_cast<std::uint16_t>(record.keyLength()));
    // Packed records are expanded here, so the image does not depend on how a record is held in
    // memory.
    record.appendFrom(shared, out);
    previous = &record;
  });
}

// The record area of a page stored plain, read like an expanding one.
class PlainArea {
 public:
  explicit PlainArea(std::span<const std::uint8_t> area) : area_(area) {}
  bool read(std::uint8_t* to, std::size_t count) {
    // at_ stays within the area, so the subtraction cannot wrap. A refused read copies nothing and
    // leaves the position where it was.
    if (count > area_.size() - at_) return false;
    std::memcpy(to, area_.data() + at_, count);
    at_ += count;
    return true;
  }
  bool finished() const { return at_ == area_.size(); }

 private:
  std::span<const std::uint8_t> area_;
  std::size_t at_ = 0;
};

std::size_t read16(auto& area) {
  std::uint8_t bytes[2];
  if (!area.read(bytes, 2)) internalError(InternalCheck::kDamagedPageRecords);
  return runtime::loadLittle16(bytes);
}

// A record whose data comes out of a compressed area, re-coded on its own
// as it is read (a bookmark's data page expands to 13 KB, mostly blanks):
// the key is read plain, the shared prefix taken from the previous record.
RecordPtr decodeCoded(RunReader& area, const RecordNode* previous, std::size_t shared,
                      std::size_t keyLength, std::size_t recordLength, PackableKey packable) {
  // Scratch buffers reused from record to record. makeFromCoded copies the key and the coded bytes
  // into the new record, so nothing points here after the return.
  thread_local std::vector<std::uint8_t> key;
  thread_local RunWriter writer;
  std::uint8_t lead[kLongestShare];
  // A nonzero share implies a previous record: the caller has checked it against that record's
  // length, which counts as 0 when there is none. copyLeading also expands a packed predecessor.
  if (shared > 0) previous->copyLeading(lead, shared);
  key.resize(keyLength);
  const std::size_t sharedKey = std::min(shared, keyLength);
  if (sharedKey > 0) std::memcpy(key.data(), lead, sharedKey);
  if (keyLength > shared && !area.read(key.data() + shared, keyLength - shared)) {
    internalError(InternalCheck::kDamagedPageRecords);
  }
  // The key had to be complete before it could be judged. A refused key gets a plain record, and
  // the rest of the area is expanded straight into it.
  if (!packable(key)) {
    RecordPtr record = RecordNode::createForOverwrite(keyLength, recordLength - keyLength);
    std::memcpy(record->bytes(), key.data(), keyLength);
    // The share may run past the key into the data. With a share of 30 and a key of 20,
    // lead[20..29] are the first ten data bytes and reading resumes at record offset 30.
    if (shared > keyLength)
      std::memcpy(record->bytes() + keyLength, lead + keyLength, shared - keyLength);
    const std::size_t from = std::max(shared, keyLength);
    if (!area.read(record->bytes() + from, recordLength - from))
      internalError(InternalCheck::kDamagedPageRecords);
    return record;
  }
  writer.begin();
  if (shared > keyLength) writer.literals(lead + keyLength, shared - keyLength);
  // With a 200-byte record, a 20-byte key and a share of 30, ten data bytes came from the lead and
  // 170 are left to read.
  std::size_t left = recordLength - std::max(shared, keyLength);
  while (left > 0) {
    RunReader::Piece piece;
    // Runs pass from reader to writer as runs, without being expanded. The loop needs each piece
    // to be between 1 and `left` bytes long, or the unsigned count would wrap or stand still.
    if (!area.readPiece(left, piece)) internalError(InternalCheck::kDamagedPageRecords);
    if (piece.literals != nullptr) {
      writer.literals(piece.literals, piece.length);
    } else {
      writer.repeat(piece.repeated, piece.length);
    }
    left -= piece.length;
  }
  return RecordNode::makeFromCoded(key, writer.finish(), recordLength - keyLength);
}

// Decodes `count` records that must fill the area exactly, reading it
// straight into the records.
template <typename Area>
std::vector<RecordPtr> decodeRecords(Area& area, std::size_t count, PackableKey packable) {
  std::vector<RecordPtr> decoded;
  decoded.reserve(count);
  // Both lengths outlive an iteration because a record without the matching flag inherits the
  // value of the one before it.
  std::size_t recordLength = 0;
  std::size_t keyLength = 0;
  const RecordNode* previous = nullptr;
  for (std::size_t i = 0; i < count; ++i) {
    std::uint8_t flags = 0;
    if (!area.read(&flags, 1)) internalError(InternalCheck::kDamagedPageRecords);
    if (flags & kRecordLengthFollows) {
      recordLength = read16(area);
    } else if (previous == nullptr) {
      internalError(InternalCheck::kDamagedPageRecords);
    }
    if (flags & kKeyLengthFollows) {
      keyLength = read16(area);
    } else if (previous == nullptr) {
      internalError(InternalCheck::kDamagedPageRecords);
    }
    const std::size_t shared = flags & kSharedMask;
    const std::size_t previousLength = previous == nullptr ? 0 : previous->recordLength();
    // These checks come before any allocation or copy. A key or share longer than the record would
    // make the subtractions below wrap, and a share longer than the previous record would ask for
    // bytes it does not have.
    if (keyLength > recordLength || recordLength >= kRecordLengthLimit || shared > recordLength ||
        shared > previousLength) {
      internalError(InternalCheck::kDamagedPageRecords);
    }
    // decodeCoded accepts a RunReader only, so the call must not be compiled for a PlainArea.
    // Records of a plain area are therefore held plain whatever `packable` says.
    if constexpr (std::is_same_v<Area, RunReader>) {
      if (packable != nullptr && recordLength - keyLength >= kShortestPackedData) {
        decoded.push_back(decodeCoded(area, previous, shared, keyLength, recordLength, packable));
        previous = decoded.back().get();
        continue;
      }
    }
    RecordPtr record = RecordNode::createForOverwrite(keyLength, recordLength - keyLength);
    if (shared > 0) previous->copyLeading(record->bytes(), shared);
    if (!area.read(record->bytes() + shared, recordLength - shared))
      internalError(InternalCheck::kDamagedPageRecords);
    // Taken before the move, which empties `record`. The node itself stays where it is when the
    // vector takes over the pointer.
    previous = record.get();
    decoded.push_back(std::move(record));
  }
  // Leftover bytes mean that the count or a length is wrong. This also catches a count of 0 with a
  // nonempty area.
  if (!area.finished()) internalError(InternalCheck::kDamagedPageRecords);
  return decoded;
}

}  // namespace

std::vector<std::uint8_t> serializePage(const CachedPage& page) {
  const std::size_t count = page.records.count();
  const std::size_t areaStart = headerAndChildren(page.level, count);
  std::vector<std::uint8_t> plain;
  // Room for the whole slot, should the area stay plain.
  plain.reserve(roundUpToSlot(std::max<std::size_t>(
      static_cast<std::size_t>(std::max<std::int32_t>(page.sizeBound, 0)), areaStart)));
  // Zero-fills the header and child array, so the fields that completeImage writes have their room
  // and the records follow at the right offset.
  plain.resize(areaStart, 0);
  runtime::storeLittle16(&plain[kSizeBoundAt], static_cast<std::uint16_t>(page.sizeBound));
  runtime::storeLittle16(&plain[kRecordCountAt], static_cast<std::uint16_t>(count));
  plain[kLevelAt] = page.level;
  encodeRecords(page.records, plain);
  const std::size_t expandedLength = plain.size();
  // The sign is tested first, since a negative bound cast to an unsigned type would pass as a huge
  // one.
  if (page.sizeBound < 0 || expandedLength > static_cast<std::size_t>(page.sizeBound)) {
    internalError(InternalCheck::kPageOverSizeBound);
  }

  std::vector<std::uint8_t> compressed;
  // Sized once: the compressed form never needs more than this.
  compressed.reserve(expandedLength - areaStart + 10);
  const std::size_t compressedLength =
      compressRuns(std::span(plain).subspan(areaStart), compressed);
  std::vector<std::uint8_t> image;
  // Compares whole slots, not bytes. With a 13-byte start and 600 bytes expanded (768 as a slot),
  // a compressed area of 500 also needs 768 and is dropped, while 499 fits 512 and is kept. A
  // smaller slot implies a smaller stored length, which is how decodeImage recognises a compressed
  // area.
  if (roundUpToSlot(areaStart + compressedLength) < roundUpToSlot(expandedLength)) {
    // The image is kept until the commit writes it: allocate its slot once.
    image.reserve(roundUpToSlot(areaStart + compressedLength));
    image.assign(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(areaStart));
    image.insert(image.end(), compressed.begin(), compressed.end());
  } else {
    image = std::move(plain);
  }
  // Must be read before the fill is added, or the fill would count as data.
  const std::size_t storedLength = image.size();
  const std::size_t slotSize = roundUpToSlot(storedLength);
  if (slotSize > kLargestSlot) internalError(InternalCheck::kSlotTooLarge);
  image.resize(slotSize, kImageFill);
  runtime::storeLittle16(&image[kStoredLengthAt], static_cast<std::uint16_t>(storedLength));
  runtime::storeLittle16(&image[kExpandedLengthAt], static_cast<std::uint16_t>(expandedLength));
  return image;
}

void completeImage(CachedPage& page) {
  std::vector<std::uint8_t>& image = page.image;
  // Page 3 gets 3 * 256 + 512 = 1280.
  runtime::storeLittle32(&image[kHomeOffsetAt],
                         static_cast<std::uint32_t>(page.pageNumber) * kSlotUnit + 512u);
  if (page.level == 0) return;
  std::size_t at = kHeaderEnd;
  // Walks the entries in the order serializePage encoded them, so child i belongs to record i.
  // Each entry's child number is written as it stands now, so it must be final by this call.
  page.records.forEach([&](const RecordNode& entry) {
    runtime::storeLittle32(&image[at], static_cast<std::uint32_t>(entry.child));
    at += kChildWidth;
  });
}

int imageClass(std::span<const std::uint8_t> image) {
  return static_cast<int>(image.size() / kSlotUnit);
}

namespace {

void decodeImage(std::span<const std::uint8_t> slot, RecordTree& records, std::uint8_t& level,
                 std::int32_t& sizeBound, PackableKey packable) {
  // Comes first because the fixed header offsets read below need at least one full unit.
  if (slot.size() < kSlotUnit || slot.size() % kSlotUnit != 0)
    internalError(InternalCheck::kSlotSizeMismatch);
  const std::size_t storedLength = runtime::loadLittle16(&slot[kStoredLengthAt]);
  if (roundUpToSlot(storedLength) != slot.size()) internalError(InternalCheck::kSlotSizeMismatch);
  const std::size_t expandedLength = runtime::loadLittle16(&slot[kExpandedLengthAt]);
  const std::size_t count = runtime::loadLittle16(&slot[kRecordCountAt]);
  const std::uint8_t pageLevel = slot[kLevelAt];
  const std::size_t areaStart = headerAndChildren(pageLevel, count);
  // Keeps the child array inside the stored bytes. At level 1 with 100 records it ends at 413, so
  // a smaller stored length is refused before the subtractions can wrap.
  if (areaStart > storedLength || storedLength > expandedLength)
    internalError(InternalCheck::kDamagedPageRecords);

  const std::span<const std::uint8_t> stored = slot.subspan(areaStart, storedLength - areaStart);
  const std::size_t areaLength = expandedLength - areaStart;
  std::vector<RecordPtr> decoded;
  if (storedLength < expandedLength) {
    RunReader area(stored, areaLength);
    decoded = decodeRecords(area, count, packable);
  } else {
    PlainArea area(stored);
    decoded = decodeRecords(area, count, packable);
  }
  if (pageLevel > 0) {
    // Child numbers lie outside the record area, so they are joined to the records by position,
    // once exactly `count` of them are decoded.
    for (std::size_t i = 0; i < count; ++i) {
      decoded[i]->child =
          static_cast<std::int32_t>(runtime::loadLittle32(&slot[kHeaderEnd + kChildWidth * i]));
    }
  }
  // The caller's records, level and bound are written only from here on, after the checks have
  // passed.
  records.buildBalanced(std::move(decoded));
  level = pageLevel;
  sizeBound = static_cast<std::int32_t>(runtime::loadLittle16(&slot[kSizeBoundAt]));
}

}  // namespace

void decodePageImage(std::span<const std::uint8_t> slot, RecordTree& records, std::uint8_t& level,
                     std::int32_t& sizeBound) {
  decodeImage(slot, records, level, sizeBound, nullptr);
}

void loadPageImage(CachedPage& page, std::span<const std::uint8_t> slot, PackableKey packable) {
  decodeImage(slot, page.records, page.level, page.sizeBound, packable);
  page.recordsLoaded = true;
}

}  // namespace vellico::store
