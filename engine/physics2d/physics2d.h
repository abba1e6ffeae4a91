#pragma once
// Queries of the 2D world of the running engine. Layer masks select colliders by their
// object's layer (bit n = layer n).

#include <cstdint>
#include <span>

#include "engine/math/vec.h"

namespace engine {

class Collider2D;

struct RaycastHit2D {
  Collider2D* collider = nullptr;  // nullptr when nothing was hit
  Vec2 point;
  Vec2 normal;
  float distance = 0;
  explicit operator bool() const { return collider != nullptr; }
};

class Physics2D {
 public:
  static constexpr uint32_t kAllLayers = 0xffffffffu;
  /// The nearest solid collider (triggers are skipped) along the ray from `origin` in the
  /// unit direction `direction`, up to `distance` m.
  static RaycastHit2D Raycast(Vec2 origin, Vec2 direction, float distance,
                              uint32_t layerMask = kAllLayers);
  /// Colliders (triggers too) overlapping the circle, written into `results`; returns how
  /// many were written (at most results.size()). Allocates nothing.
  static int OverlapCircle(Vec2 centre, float radius, std::span<Collider2D*> results,
                           uint32_t layerMask = kAllLayers);
  /// The world's gravity, m/s² (default (0, -9.81)).
  static Vec2 GetGravity();
  static void SetGravity(Vec2 gravity);
};

}  // namespace engine
