// The stored image of one page (one slot of class c: c * 256 bytes).
//
//   offset  width          field           meaning
//        0      4          homeOffset      the page's own file offset; in the log it tells
//                                          where the image belongs
//        4      2          storedLength    bytes that carry data (header, child array and
//                                          the possibly compressed record area)
//        6      2          expandedLength  header, child array and record area uncompressed
//        8      2          sizeBound       the page's size bound when it was written
//       10      2          recordCount
//       12      1          level           0 for a leaf
//       13      4*count    child array     index pages only: child page numbers in key order
//     then                 record area     the records in key order, maybe compressed
//     storedLength .. end  fill            0xB0
//
// All integers little-endian. Each record in the record area is:
//   flag byte: 0x80 a 2-byte recordLength follows, 0x40 a 2-byte keyLength
//              follows (otherwise each equals the previous record's), bits 0-5
//              the count of leading bytes shared with the previous record;
//   [recordLength] [keyLength] the record's bytes after the shared ones.
// The first record carries both lengths and shares nothing. Sharing counts
// whole record bytes, key and data alike, over at most 63 bytes and at most
// the shorter record. Compression covers only the record area and is kept
// only when it saves at least one 256-byte unit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "store/page/record_tree.h"

namespace vellico::store {

struct CachedPage;

inline constexpr std::size_t kSlotUnit = 256;
inline constexpr std::size_t kLargestSlot = 15104;  // 0x3B00, class 59
inline constexpr std::uint8_t kImageFill = 0xB0;

// The image of a page with its slot size and fill; homeOffset and the child
// array stay zero until `completeImage`. An encoding longer than the size
// bound is internal error 1664, a slot above 15104 bytes 1683.
std::vector<std::uint8_t> serializePage(const CachedPage& page);

// Writes homeOffset (from the page's final number) and the child array into
// page.image just before the image is written.
void completeImage(CachedPage& page);

// Size class of an image: its slot size / 256.
int imageClass(std::span<const std::uint8_t> image);

// Checks, expands and decodes the image of a slot of `slot.size()` bytes
// into `records`, `level` and `sizeBound`. A stored length that does not fill
// this slot is internal error 1482, records that do not decode to exactly
// the expanded length (or any other damage inside) 1607.
// Every record is held plain, so that its data reads as one span.
void decodePageImage(std::span<const std::uint8_t> slot, RecordTree& records, std::uint8_t& level,
                     std::int32_t& sizeBound);

// decodePageImage into a resident page; marks its records loaded. Records
// of a compressed area with long data whose key `packable` accepts are held
// packed (record_node.h): a bookmark's data page then costs its records'
// coded size in the cache instead of 13 KB, and decoding does not expand it.
// Which records loadPageImage may hold packed, by key; none when null.
using PackableKey = bool (*)(std::span<const std::uint8_t> key);
void loadPageImage(CachedPage& page, std::span<const std::uint8_t> slot,
                   PackableKey packable = nullptr);

}  // namespace vellico::store
