#pragma once
// Axis-aligned bounding boxes, in world or local space as each user says.

#include <cmath>

#include "engine/math/mat4.h"
#include "engine/math/vec.h"

namespace engine {

struct Bounds {
  Vec3 center;
  Vec3 extents;  // half the size along each axis

  constexpr Bounds() = default;
  constexpr Bounds(const Vec3& center_, const Vec3& size) : center(center_), extents(size * 0.5f) {}

  static Bounds FromMinMax(const Vec3& min, const Vec3& max) {
    Bounds b;
    b.SetMinMax(min, max);
    return b;
  }

  Vec3 Size() const { return extents * 2.0f; }
  Vec3 Min() const { return center - extents; }
  Vec3 Max() const { return center + extents; }
  void SetMinMax(const Vec3& min, const Vec3& max) {
    center = (min + max) * 0.5f;
    extents = (max - min) * 0.5f;
  }
  /// Grows the box to hold `point`.
  void Encapsulate(const Vec3& point) {
    SetMinMax(Vec3::Min(Min(), point), Vec3::Max(Max(), point));
  }
  void Encapsulate(const Bounds& other) {
    SetMinMax(Vec3::Min(Min(), other.Min()), Vec3::Max(Max(), other.Max()));
  }
  /// Grows every side by amount / 2.
  void Expand(float amount) { extents += Vec3::One() * (amount * 0.5f); }
  bool Contains(const Vec3& p) const {
    const Vec3 lo = Min(), hi = Max();
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
  }
  bool Intersects(const Bounds& o) const {
    const Vec3 a0 = Min(), a1 = Max(), b0 = o.Min(), b1 = o.Max();
    return a0.x <= b1.x && a1.x >= b0.x && a0.y <= b1.y && a1.y >= b0.y && a0.z <= b1.z &&
           a1.z >= b0.z;
  }
  /// The box that holds this box after transforming it by `m` (an affine matrix).
  Bounds Transformed(const Mat4& m) const {
    const Vec3 c = m.MultiplyPoint3x4(center);
    Vec3 e;
    for (int row = 0; row < 3; ++row) {
      e[row] = std::fabs(m.m[0][row]) * extents.x + std::fabs(m.m[1][row]) * extents.y +
               std::fabs(m.m[2][row]) * extents.z;
    }
    Bounds b;
    b.center = c;
    b.extents = e;
    return b;
  }
  constexpr bool operator==(const Bounds&) const = default;
};

}  // namespace engine
