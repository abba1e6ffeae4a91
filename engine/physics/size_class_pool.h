#pragma once
// A recycling allocator of size classes, for the physics library's own allocations: blocks are
// carved from large slabs taken from the system heap, a freed block goes back to its class's
// free list and is handed out again. Once the peak demand of each class has been met, nothing
// more is taken from the system heap. Slabs are kept for the pool's lifetime, so what it holds
// is the highest number of blocks of each class ever live at once, rounded up to whole slabs.
//
// Requests larger than the largest class go to the system heap. Free tells the pool's own
// blocks from any other by the slabs' address ranges: a block that did not come from a slab
// (a large request, or one allocated with malloc before the pool was installed) is freed with
// free. Thread safe (one mutex; the physics library allocates tens of times a frame). Its
// bookkeeping is part of the object (about 200 KB), so it takes nothing from the heap itself.

#include <cstddef>
#include <cstdint>
#include <mutex>

namespace engine::physics {

struct SizeClassPoolStats {
  size_t calls = 0;          // Allocate calls
  size_t heapBlocks = 0;     // blocks taken from the system heap: slabs and large requests
  size_t largeRequests = 0;  // requests beyond the largest class (part of heapBlocks)
  size_t slabs = 0;          // slabs held
  size_t slabBytes = 0;      // bytes held in slabs (kept for reuse, never returned)
  size_t blocksInUse = 0;    // slab blocks handed out and not yet freed
  size_t bytesInUse = 0;     // the same in bytes, each block at its class's size
};

class SizeClassPool {
 public:
  /// Every class's size is a multiple of this, and so is every block's address.
  static constexpr size_t kAlignment = 16;
  /// The largest class; larger requests go to the system heap. Those are arrays that grow to
  /// a new record size (pair caches and solver rows of a world of thousands of bodies): kept,
  /// each step of their growth would hold memory no other request of its class reuses.
  static constexpr size_t kLargestClass = size_t{256} << 10;
  /// Slabs of classes up to this size hold this many bytes; larger classes one block a slab.
  static constexpr size_t kSlabBytes = size_t{64} << 10;
  /// Slabs the pool can keep track of (512 MB at the least); past that, every request goes to
  /// the system heap.
  static constexpr size_t kMaxSlabs = 8192;

  SizeClassPool() = default;
  /// Returns every slab to the system heap: only for pools that no live block came from.
  ~SizeClassPool();
  SizeClassPool(const SizeClassPool&) = delete;
  SizeClassPool& operator=(const SizeClassPool&) = delete;

  /// A block of at least `size` bytes aligned to kAlignment, or null when the system heap has
  /// no more.
  void* Allocate(size_t size);
  /// Returns a block to its class, or to the system heap when it did not come from a slab.
  /// Null is ignored.
  void Free(void* block);
  /// True when `block` lies in one of this pool's slabs.
  bool Owns(const void* block) const;
  SizeClassPoolStats Stats() const;

  /// The size a request of `size` bytes gets: its class's size, or 0 beyond the largest.
  static size_t ClassSizeFor(size_t size);

 private:
  static constexpr int kClasses = 56;
  struct Slab {
    uintptr_t begin = 0;
    uintptr_t end = 0;
    int sizeClass = 0;
  };
  struct FreeBlock {
    FreeBlock* next;
  };
  struct Class {
    FreeBlock* free = nullptr;
    uintptr_t carve = 0;  // the newest slab's blocks not yet handed out
    uintptr_t carveEnd = 0;
  };

  static int ClassIndex(size_t size);
  static size_t ClassBytes(int sizeClass);
  /// The slab holding `block`, or null. Caller holds the lock.
  const Slab* FindSlab(uintptr_t block) const;
  /// Takes a new slab for `sizeClass` from the system heap; false when there is none.
  bool AddSlab(int sizeClass);
  void* AllocateLarge(size_t size);

  mutable std::mutex _lock;
  Class _classes[kClasses];
  Slab _slabs[kMaxSlabs];  // sorted by address
  size_t _slabCount = 0;
  uintptr_t _lowest = UINTPTR_MAX;  // the range all slabs lie in, to turn others away quickly
  uintptr_t _highest = 0;
  SizeClassPoolStats _stats;
};

}  // namespace engine::physics
