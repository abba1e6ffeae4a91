#pragma once
// Comparing polygon outlines in tests: clipping a cell's edges in another order starts the
// same outline at another corner, and its corners differ by rounding.

#include <cmath>
#include <cstddef>
#include <vector>

#include "engine/math/vec.h"

namespace Brakkon::test {

/// Whether `a` is `b` up to `tolerance` in each coordinate, starting at any of its corners.
inline bool SameOutline(const std::vector<engine::Vec2>& a, const std::vector<engine::Vec2>& b,
                        float tolerance) {
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  for (size_t start = 0; start < a.size(); ++start) {
    bool same = true;
    for (size_t i = 0; i < a.size() && same; ++i) {
      const engine::Vec2 p = a[(start + i) % a.size()], q = b[i];
      same = std::fabs(p.x - q.x) <= tolerance && std::fabs(p.y - q.y) <= tolerance;
    }
    if (same) return true;
  }
  return false;
}

}  // namespace Brakkon::test
