// The 512-byte header at offset 0 of a data file.
//
// All integers are little-endian except `lastRecordNumber`, which is kept in
// big-endian byte order so that keys built from it sort by number.
//
//   offset width field             meaning
//        0     4 homeOffset        always 0: the header is logged like a page whose home is 0
//        4     2 storedLength      always 512
//        6     4 logStart          start of the log area; == logEnd when no log is pending
//       10     4 logEnd            end of the log area
//       14     4 magic             "vElC" (dword 0x436C4576)
//       18     2 (unused)          0
//       20     4 lastRecordNumber  last issued record number, big-endian
//       24     4 changeCount       raised by every commit; 0 only before the first root page
//       28     4 rootPage          page number of the B-tree root
//       32   240 blockStart[60]    first page number of each size class's block
//      272   240 blockEnd[60]      page number just past each size class's block
//
// A page number p addresses the file offset p * 256 + 512.
#pragma once

#include <array>
#include <cstdint>

namespace vellico::store {

inline constexpr std::uint32_t kFileMagic = 0x436C4576;  // "vElC"
inline constexpr std::size_t kHeaderSize = 512;
inline constexpr int kSizeClasses = 59;
inline constexpr std::int64_t kPageUnit = 256;

// File offset of page number `page`.
inline constexpr std::int64_t pageOffset(std::int32_t page) {
  return static_cast<std::int64_t>(page) * kPageUnit + static_cast<std::int64_t>(kHeaderSize);
}

struct FileHeader {
  std::uint32_t homeOffset = 0;
  std::uint16_t storedLength = kHeaderSize;
  std::uint32_t logStart = 0;
  std::uint32_t logEnd = 0;
  std::uint32_t magic = 0;
  std::array<std::uint8_t, 4> lastRecordNumber{};
  std::int32_t changeCount = 0;
  std::int32_t rootPage = 0;
  std::array<std::int32_t, kSizeClasses + 1> blockStart{};
  std::array<std::int32_t, kSizeClasses + 1> blockEnd{};

  using Bytes = std::array<std::uint8_t, kHeaderSize>;

  // The in-memory header of a new, empty file: zeros, length and magic.
  static FileHeader newFile();
  static FileHeader decode(const std::uint8_t* bytes);
  void encode(std::uint8_t* bytes) const;
  Bytes encoded() const;

  bool known() const { return magic == kFileMagic; }
  bool logPending() const { return logStart != logEnd; }
  // File offset just past the highest non-empty block, or 512 with none.
  // Worked out in 64 bits, so that damaged bounds do not wrap to a small end.
  std::uint64_t dataEnd() const;
  // The block bounds describe a layout the slots can work on: entry 0 is 0,
  // every block is whole slots and lies at or above the one below it, and
  // every bound lies within 32-bit file offsets, as the log bounds do.
  bool blocksSound() const;
};

// Reads the magic of raw header bytes.
std::uint32_t headerMagic(const std::uint8_t* bytes);

}  // namespace vellico::store
