#pragma once
// The game's random numbers: one seeded generator (xoshiro128**) so that a run started
// with the same seed and the same inputs replays exactly. The mapping from bits to
// numbers is our own, so results do not depend on the standard library.

#include <cstdint>

#include "engine/math/quat.h"
#include "engine/math/vec.h"

namespace engine {

class Random {
 public:
  explicit Random(uint64_t seed = 1) { Seed(seed); }
  void Seed(uint64_t seed);

  uint32_t NextBits();
  /// A whole number in [minInclusive, maxExclusive); minInclusive when the range is empty.
  int Range(int minInclusive, int maxExclusive);
  /// A float in [minInclusive, maxInclusive].
  float Range(float minInclusive, float maxInclusive);
  /// A float in [0, 1].
  float Value();
  Vec3 InsideUnitSphere();
  Vec3 OnUnitSphere();
  Vec2 InsideUnitCircle();
  Quat Rotation();

  /// The process-wide generator the game uses (seeded from the command line).
  static Random& Global();

 private:
  uint32_t _s[4];
};

}  // namespace engine
