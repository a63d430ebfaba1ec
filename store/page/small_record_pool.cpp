#include "store/page/small_record_pool.h"

#include <atomic>
#include <cstdint>
#include <new>
#include <vector>

namespace vellico::store {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUseHeap = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kUseHeap = true;
#else
constexpr bool kUseHeap = false;
#endif
#else
constexpr bool kUseHeap = false;
#endif

constexpr std::size_t kGranule = 16;  // block sizes step by this; keeps operator new's alignment
constexpr std::size_t kSizes = kSmallRecordBytes / kGranule;
constexpr std::size_t kChunkBytes = 256 * 1024;

struct FreeBlock {
  FreeBlock* next;
};

struct Pool {
  std::atomic_flag busy = ATOMIC_FLAG_INIT;
  FreeBlock* free[kSizes] = {};
  std::uint8_t* carve = nullptr;  // unused rest of the newest chunk
  std::size_t carveLeft = 0;
  std::vector<void*> chunks;  // every chunk, so they stay reachable
};

// Never destroyed: records may still be freed while the program ends.
Pool& pool() {
  static Pool* const instance = new Pool;
  return *instance;
}

class Locked {
 public:
  explicit Locked(Pool& p) : pool_(p) {
    while (pool_.busy.test_and_set(std::memory_order_acquire)) {
    }
  }
  ~Locked() { pool_.busy.clear(std::memory_order_release); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  Pool& pool_;
};

std::size_t sizeIndex(std::size_t bytes) {
  return (bytes + kGranule - 1) / kGranule - 1;
}

}  // namespace

void* allocateSmallRecord(std::size_t bytes) {
  if constexpr (kUseHeap) return ::operator new(bytes);
  const std::size_t index = sizeIndex(bytes);
  const std::size_t blockBytes = (index + 1) * kGranule;
  Pool& p = pool();
  Locked locked(p);
  if (FreeBlock* block = p.free[index]) {
    p.free[index] = block->next;
    return block;
  }
  if (p.carveLeft < blockBytes) {
    // The rest of the old chunk (less than one block) stays unused.
    p.chunks.reserve(p.chunks.size() + 1);
    void* chunk = ::operator new(kChunkBytes);
    p.chunks.push_back(chunk);
    p.carve = static_cast<std::uint8_t*>(chunk);
    p.carveLeft = kChunkBytes;
  }
  void* block = p.carve;
  p.carve += blockBytes;
  p.carveLeft -= blockBytes;
  return block;
}

void freeSmallRecord(void* block, std::size_t bytes) {
  if constexpr (kUseHeap) {
    ::operator delete(block);
    return;
  }
  const std::size_t index = sizeIndex(bytes);
  Pool& p = pool();
  Locked locked(p);
  auto* freed = ::new (block) FreeBlock{p.free[index]};
  p.free[index] = freed;
}

}  // namespace vellico::store
