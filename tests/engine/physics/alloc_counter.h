#pragma once
// Counts global operator new calls made while a counter is alive (this test binary
// replaces the global operator new).

#include <cstddef>

namespace engine::test {

class AllocationCounter {
 public:
  AllocationCounter();
  ~AllocationCounter();
  AllocationCounter(const AllocationCounter&) = delete;
  AllocationCounter& operator=(const AllocationCounter&) = delete;
  /// Allocations since construction.
  size_t Count() const;

 private:
  size_t _start;
};

}  // namespace engine::test
