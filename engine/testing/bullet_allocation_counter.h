#pragma once
// Counts the physics library's own allocations (its aligned allocator, which global
// operator new does not see), for tests and benchmarks that show a frame allocates nothing.
// Link the target brakkon_bullet_allocation_counter and call InstallBulletAllocationCounter()
// before the first physics world is made.

#include <cstddef>

namespace engine::testing {

/// Routes the physics library's allocations through a counting allocator (idempotent).
void InstallBulletAllocationCounter();

/// The physics library's allocations since the counter was installed.
size_t BulletAllocationCount();

/// Physics library allocations made while it is alive.
class BulletAllocationCounter {
 public:
  BulletAllocationCounter() : _start(BulletAllocationCount()) {}
  BulletAllocationCounter(const BulletAllocationCounter&) = delete;
  BulletAllocationCounter& operator=(const BulletAllocationCounter&) = delete;
  size_t Count() const { return BulletAllocationCount() - _start; }

 private:
  size_t _start;
};

}  // namespace engine::testing
