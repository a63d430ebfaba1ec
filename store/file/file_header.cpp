/*
 * Converts the header between its 512 raw bytes and a FileHeader, and derives the data end from
 * the block bounds. Decoding accepts whatever bytes it is given; known and blocksSound judge the
 * result. decode and encode must keep the same offsets.
 */
#include "store/file/file_header.h"

#include <cstdint>
#include <cstring>

#include "runtime/byte_order.h"

namespace vellico::store {
namespace {

// Each array holds 60 entries of 4 bytes, so the first ends at 32 + 240 = 272 and the second at
// 512, filling the header.
constexpr std::size_t kBlockStartAt = 32;
constexpr std::size_t kBlockEndAt = 272;

}  // namespace

FileHeader FileHeader::newFile() {
  FileHeader header;
  header.magic = kFileMagic;
  return header;
}

FileHeader FileHeader::decode(const std::uint8_t* bytes) {
  FileHeader h;
  h.homeOffset = runtime::loadLittle32(bytes + 0);
  h.storedLength = runtime::loadLittle16(bytes + 4);
  h.logStart = runtime::loadLittle32(bytes + 6);
  h.logEnd = runtime::loadLittle32(bytes + 10);
  h.magic = runtime::loadLittle32(bytes + 14);
  std::memcpy(h.lastRecordNumber.data(), bytes + 20, 4);
  h.changeCount = static_cast<std::int32_t>(runtime::loadLittle32(bytes + 24));
  h.rootPage = static_cast<std::int32_t>(runtime::loadLittle32(bytes + 28));
  for (int c = 0; c <= kSizeClasses; ++c) {
    h.blockStart[c] =
        static_cast<std::int32_t>(runtime::loadLittle32(bytes + kBlockStartAt + 4 * c));
    h.blockEnd[c] = static_cast<std::int32_t>(runtime::loadLittle32(bytes + kBlockEndAt + 4 * c));
  }
  return h;
}

void FileHeader::encode(std::uint8_t* bytes) const {
  // Clears the unused bytes at 18, which encoded() would otherwise pass on from its uninitialised
  // array.
  std::memset(bytes, 0, kHeaderSize);
  runtime::storeLittle32(bytes + 0, homeOffset);
  runtime::storeLittle16(bytes + 4, storedLength);
  runtime::storeLittle32(bytes + 6, logStart);
  runtime::storeLittle32(bytes + 10, logEnd);
  runtime::storeLittle32(bytes + 14, magic);
  std::memcpy(bytes + 20, lastRecordNumber.data(), 4);
  runtime::storeLittle32(bytes + 24, static_cast<std::uint32_t>(changeCount));
  runtime::storeLittle32(bytes + 28, static_cast<std::uint32_t>(rootPage));
  for (int c = 0; c <= kSizeClasses; ++c) {
    runtime::storeLittle32(bytes + kBlockStartAt + 4 * c,
                           static_cast<std::uint32_t>(blockStart[c]));
    runtime::storeLittle32(bytes + kBlockEndAt + 4 * c, static_cast<std::uint32_t>(blockEnd[c]));
  }
}

FileHeader::Bytes FileHeader::encoded() const {
  Bytes bytes;
  encode(bytes.data());
  return bytes;
}

std::uint64_t FileHeader::dataEnd() const {
  // Empty blocks have equal bounds and are passed over. If the highest non-empty block ends at
  // page 9, the result is 9 * 256 + 512 = 2816.
  for (int c = kSizeClasses; c >= 1; --c) {
    if (blockEnd[c] != blockStart[c]) {
      return static_cast<std::uint64_t>(pageOffset(blockEnd[c]));
    }
  }
  return kHeaderSize;
}

bool FileHeader::blocksSound() const {
  if (blockStart[0] != 0 || blockEnd[0] != 0) return false;
  for (int c = 1; c <= kSizeClasses; ++c) {
    // Starting from 0, no bound may lie below the one before it, so the subtraction below can
    // neither go negative nor overflow.
    if (blockStart[c] < blockEnd[c - 1] || blockEnd[c] < blockStart[c]) return false;
    if ((blockEnd[c] - blockStart[c]) % c != 0) return false;
  }
  // The bounds ascend, so testing the last covers them all; the highest page number that passes is
  // 16777213.
  return pageOffset(blockEnd[kSizeClasses]) <= std::int64_t{UINT32_MAX};
}

std::uint32_t headerMagic(const std::uint8_t* bytes) {
  return runtime::loadLittle32(bytes + 14);
}

}  // namespace vellico::store
