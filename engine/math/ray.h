#pragma once
// A half-line from an origin in a unit direction.

#include "engine/math/vec.h"

namespace engine {

struct Ray {
  Vec3 origin;
  Vec3 direction{0, 0, 1};  // unit length
  Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace engine
