#pragma once
// A stable sort that allocates nothing once warm: std::stable_sort asks for a temporary
// buffer on every call, which the renderer's per-frame sorts cannot afford. A bottom-up
// merge through a scratch array kept per element type (main thread or not, one per thread).

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace engine {

template <class T, class Less>
void StableSort(std::vector<T>& items, Less less) {
  // As much room as the list itself has, taken on the first call whatever the list holds: a
  // list that first passes the run length in a busy frame (transparent shards appearing)
  // finds the scratch ready, and one that grows does not grow the scratch step by step too.
  static thread_local std::vector<T> scratch;
  if (scratch.capacity() < items.capacity()) scratch.reserve(items.capacity());
  const size_t n = items.size();
  if (n < 2) return;
  // Short runs by insertion first: the usual handful of items never reaches the merge.
  constexpr size_t kRun = 16;
  for (size_t start = 0; start < n; start += kRun) {
    const size_t end = std::min(start + kRun, n);
    for (size_t i = start + 1; i < end; ++i) {
      for (size_t j = i; j > start && less(items[j], items[j - 1]); --j)
        std::swap(items[j], items[j - 1]);
    }
  }
  if (n <= kRun) return;
  scratch.resize(n);
  std::vector<T>* from = &items;
  std::vector<T>* to = &scratch;
  for (size_t width = kRun; width < n; width *= 2) {
    for (size_t lo = 0; lo < n; lo += 2 * width) {
      const size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
      std::merge(std::make_move_iterator(from->begin() + lo),
                 std::make_move_iterator(from->begin() + mid),
                 std::make_move_iterator(from->begin() + mid),
                 std::make_move_iterator(from->begin() + hi), to->begin() + lo, less);
    }
    std::swap(from, to);
  }
  if (from != &items) std::move(scratch.begin(), scratch.begin() + n, items.begin());
}

}  // namespace engine
