#include "engine/physics/size_class_pool.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "engine/core/assert.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRAKKON_POOL_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define BRAKKON_POOL_ASAN 1
#endif

#ifdef BRAKKON_POOL_ASAN
#include <sanitizer/asan_interface.h>
// Blocks on a free list and slab room not yet carved are poisoned, so that the address
// sanitizer still reports a use after free inside the pool.
#define POOL_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define POOL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
// A block freed twice would be on its free list twice and handed out to two owners.
#define POOL_IS_FREE(p) (__asan_address_is_poisoned(p) != 0)
#else
#define POOL_POISON(p, n) ((void)(p), (void)(n))
#define POOL_UNPOISON(p, n) ((void)(p), (void)(n))
#define POOL_IS_FREE(p) ((void)(p), false)
#endif

namespace engine::physics {
namespace {

// Sixteen classes 16 bytes apart up to 256 bytes, then four per doubling (each a quarter of
// its power of two larger than the one before) up to the largest class: a block wastes at
// most 15 bytes or a fifth of its size.
constexpr size_t kFineLimit = 256;
constexpr int kFineClasses = 16;

}  // namespace

int SizeClassPool::ClassIndex(size_t size) {
  if (size <= kFineLimit) return size == 0 ? 0 : static_cast<int>((size + 15) / 16) - 1;
  const int width = std::bit_width(size - 1);  // 2^(width-1) < size <= 2^width
  const size_t lower = size_t{1} << (width - 1);
  const size_t quarter = lower / 4;
  const int step = static_cast<int>((size - lower + quarter - 1) / quarter);  // 1..4
  return kFineClasses + (width - 1 - 8) * 4 + step - 1;
}

size_t SizeClassPool::ClassBytes(int sizeClass) {
  // Four classes for each doubling from the fine classes' limit up to the largest class.
  static_assert(kFineClasses + (std::bit_width(kLargestClass / kFineLimit) - 1) * 4 == kClasses);
  if (sizeClass < kFineClasses) return static_cast<size_t>(sizeClass + 1) * 16;
  const int coarse = sizeClass - kFineClasses;
  const size_t lower = kFineLimit << (coarse / 4);
  return lower + static_cast<size_t>(coarse % 4 + 1) * (lower / 4);
}

size_t SizeClassPool::ClassSizeFor(size_t size) {
  return size > kLargestClass ? 0 : ClassBytes(ClassIndex(size));
}

SizeClassPool::~SizeClassPool() {
  for (size_t i = 0; i < _slabCount; ++i) {
    void* slab = reinterpret_cast<void*>(_slabs[i].begin);
    POOL_UNPOISON(slab, _slabs[i].end - _slabs[i].begin);
    std::free(slab);
  }
}

void* SizeClassPool::Allocate(size_t size) {
  std::lock_guard<std::mutex> hold(_lock);
  ++_stats.calls;
  if (size > kLargestClass) return AllocateLarge(size);
  const int index = ClassIndex(size);
  Class& c = _classes[index];
  const size_t bytes = ClassBytes(index);
  void* block = nullptr;
  if (c.free != nullptr) {
    POOL_UNPOISON(c.free, bytes);
    block = c.free;
    c.free = c.free->next;
  } else {
    if (c.carve == c.carveEnd && !AddSlab(index)) return AllocateLarge(size);
    block = reinterpret_cast<void*>(c.carve);
    c.carve += bytes;
    POOL_UNPOISON(block, bytes);
  }
  ++_stats.blocksInUse;
  _stats.bytesInUse += bytes;
  return block;
}

void SizeClassPool::Free(void* block) {
  if (block == nullptr) return;
  const auto address = reinterpret_cast<uintptr_t>(block);
  {
    std::lock_guard<std::mutex> hold(_lock);
    if (const Slab* slab = FindSlab(address)) {
      const size_t bytes = ClassBytes(slab->sizeClass);
      BRAKKON_ASSERT((address - slab->begin) % bytes == 0, "freed a pointer into a pool block");
      if (POOL_IS_FREE(block)) {
        std::fprintf(stderr, "physics pool: block %p freed twice\n", block);
        std::abort();
      }
      Class& c = _classes[slab->sizeClass];
      c.free = new (block) FreeBlock{c.free};
      POOL_POISON(block, bytes);
      --_stats.blocksInUse;
      _stats.bytesInUse -= bytes;
      return;
    }
  }
  // A large request, or a block from before the pool took over.
  std::free(block);
}

bool SizeClassPool::Owns(const void* block) const {
  std::lock_guard<std::mutex> hold(_lock);
  return FindSlab(reinterpret_cast<uintptr_t>(block)) != nullptr;
}

SizeClassPoolStats SizeClassPool::Stats() const {
  std::lock_guard<std::mutex> hold(_lock);
  return _stats;
}

const SizeClassPool::Slab* SizeClassPool::FindSlab(uintptr_t block) const {
  if (block < _lowest || block >= _highest) return nullptr;
  const Slab* end = _slabs + _slabCount;
  // The last slab starting at or before the block.
  const Slab* after =
      std::upper_bound(_slabs, end, block, [](uintptr_t a, const Slab& s) { return a < s.begin; });
  if (after == _slabs) return nullptr;
  const Slab* slab = after - 1;
  return block < slab->end ? slab : nullptr;
}

bool SizeClassPool::AddSlab(int sizeClass) {
  if (_slabCount == kMaxSlabs) return false;
  const size_t bytes = ClassBytes(sizeClass);
  const size_t slabBytes = std::max<size_t>(1, kSlabBytes / bytes) * bytes;
  // Slabs start on a cache line; every class's size is a multiple of kAlignment, so every
  // block carved from one is aligned too.
  constexpr size_t kSlabAlignment = 64;
  void* memory = std::aligned_alloc(
      kSlabAlignment, (slabBytes + kSlabAlignment - 1) / kSlabAlignment * kSlabAlignment);
  if (memory == nullptr) return false;
  POOL_POISON(memory, slabBytes);
  const Slab slab{reinterpret_cast<uintptr_t>(memory),
                  reinterpret_cast<uintptr_t>(memory) + slabBytes, sizeClass};
  Slab* end = _slabs + _slabCount;
  Slab* at = std::upper_bound(_slabs, end, slab.begin,
                              [](uintptr_t a, const Slab& s) { return a < s.begin; });
  std::move_backward(at, end, end + 1);
  *at = slab;
  ++_slabCount;
  _lowest = std::min(_lowest, slab.begin);
  _highest = std::max(_highest, slab.end);
  // A class's older slab is used up whenever a new one is added, so only the newest is carved.
  _classes[sizeClass].carve = slab.begin;
  _classes[sizeClass].carveEnd = slab.end;
  ++_stats.slabs;
  _stats.slabBytes += slabBytes;
  ++_stats.heapBlocks;
  return true;
}

void* SizeClassPool::AllocateLarge(size_t size) {
  void* block = std::malloc(size);
  if (block == nullptr) return nullptr;
  ++_stats.heapBlocks;
  ++_stats.largeRequests;
  return block;
}

}  // namespace engine::physics
