#pragma once
// Counts global allocations, for tests and benchmarks that show a frame allocates nothing.
// Link the target brakkon_allocation_counter: it replaces the binary's global operator new.

#include <cstddef>

namespace engine::testing {

/// Global operator new calls since the program started.
size_t AllocationCount();

/// Allocations made while it is alive.
class AllocationCounter {
 public:
  AllocationCounter() : _start(AllocationCount()) {}
  AllocationCounter(const AllocationCounter&) = delete;
  AllocationCounter& operator=(const AllocationCounter&) = delete;
  size_t Count() const { return AllocationCount() - _start; }

 private:
  size_t _start;
};

}  // namespace engine::testing
