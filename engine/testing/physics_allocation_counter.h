#pragma once
// Counts the physics library's own allocations (Bullet allocates through its aligned
// allocator, not operator new, so AllocationCounter does not see them). Link the target
// brakkon_physics_allocation_counter: it routes Bullet's allocations through a counter from
// the program's start.

#include <cstddef>

namespace engine::testing {

/// Bullet allocations since the program started.
size_t PhysicsAllocationCount();

/// Bullet allocations made while it is alive.
class PhysicsAllocationCounter {
 public:
  PhysicsAllocationCounter() : _start(PhysicsAllocationCount()) {}
  PhysicsAllocationCounter(const PhysicsAllocationCounter&) = delete;
  PhysicsAllocationCounter& operator=(const PhysicsAllocationCounter&) = delete;
  size_t Count() const { return PhysicsAllocationCount() - _start; }

 private:
  size_t _start;
};

}  // namespace engine::testing
