/*
 * Replaces the global operator new and delete with malloc and free, counting each new in one
 * process-wide total that the counters read.
 */
#include "tests/engine/physics/alloc_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<size_t> gAllocations{0};
}

void* operator new(std::size_t size) {
  // Relaxed order is enough: only the total matters, and it guards no other memory.
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which would look like a failure here.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// Forwards to the single-object form, so an array is counted once.
void* operator new[](std::size_t size) {
  return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& t) noexcept {
  return operator new(size, t);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}

namespace engine::test {

AllocationCounter::AllocationCounter() : _start(gAllocations.load()) {}
AllocationCounter::~AllocationCounter() = default;
size_t AllocationCounter::Count() const {
  return gAllocations.load() - _start;
}

}  // namespace engine::test
