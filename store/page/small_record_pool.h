// Blocks for small records (key entries, separators, count records, key
// copies) and for the page cache's entries. A large transaction interleaves
// them with data records thousands of bytes long; from one heap, every node
// of a page's search tree then lies on a memory page of its own, and each
// step of a search misses the cache and the address translation. Here they
// are packed together instead: blocks of a few sizes, carved from large
// chunks and reused through one free list per size. Chunks are never given
// back.
//
// Safe to call from any thread (a short lock guards the lists). Under
// AddressSanitizer the blocks come from the ordinary heap, so that the
// sanitizer still sees every record's bounds and lifetime.
#pragma once

#include <cstddef>

namespace vellico::store {

// Requests up to this many bytes are served by the pool.
inline constexpr std::size_t kSmallRecordBytes = 256;

// REQUIRES: 0 < bytes <= kSmallRecordBytes. Aligned as operator new is.
void* allocateSmallRecord(std::size_t bytes);
// REQUIRES: `block` came from allocateSmallRecord(bytes) with the same size.
void freeSmallRecord(void* block, std::size_t bytes);

}  // namespace vellico::store
