#pragma once
// Physics queries and world settings for game code, on the running engine's physics
// world. Layer masks select layers by bit (bit n = layer n). Ray casts leave out layer 2
// ("ignore raycast") unless the mask names it. Distances may be infinite.
//
// Queries see the world as of the last physics step plus whatever was added or moved
// through the physics components since; call SyncTransforms() first to include
// transforms moved by hand in this frame.

#include <span>
#include <vector>

#include "engine/core/object.h"
#include "engine/math/ray.h"
#include "engine/math/vec.h"
#include "engine/physics/physics_types.h"

namespace engine {

class Collider;
class RigidBody;
class Transform;

/// One hit of a ray or sphere cast; empty (no collider) when nothing was hit.
struct RaycastHit {
  Vec3 point;
  Vec3 normal;  ///< out of the surface that was hit
  float distance = 0.0f;
  Ref<Collider> collider;
  Ref<RigidBody> rigidbody;  ///< empty for a static collider

  bool Empty() const;
  /// The hit collider's transform, or nullptr.
  Transform* GetTransform() const;
};

class Physics {
 public:
  static Vec3 GetGravity();
  /// Awake bodies follow at once; sleeping ones when they wake.
  static void SetGravity(const Vec3& gravity);

  /// Whether queries asked with QueryTriggerInteraction::UseGlobal report triggers
  /// (default true).
  static bool GetQueriesHitTriggers();
  static void SetQueriesHitTriggers(bool hit);

  static bool Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit,
                      float maxDistance = kInfinity, LayerMask layerMask = kDefaultRaycastLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance = kInfinity,
                      LayerMask layerMask = kDefaultRaycastLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = kInfinity,
                      LayerMask layerMask = kDefaultRaycastLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) {
    return Raycast(ray.origin, ray.direction, hit, maxDistance, layerMask, triggers);
  }
  /// Every hit along the ray, nearest first.
  static std::vector<RaycastHit> RaycastAll(
      const Vec3& origin, const Vec3& direction, float maxDistance = kInfinity,
      LayerMask layerMask = kDefaultRaycastLayers,
      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  /// The same into `hits` (emptied first), which keeps its room: no allocation once it has
  /// held as many.
  static void RaycastAll(std::vector<RaycastHit>& hits, const Vec3& origin, const Vec3& direction,
                         float maxDistance = kInfinity, LayerMask layerMask = kDefaultRaycastLayers,
                         QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  /// A sphere of `radius` swept along the ray; the first thing it touches.
  static bool SphereCast(const Vec3& origin, float radius, const Vec3& direction, RaycastHit& hit,
                         float maxDistance = kInfinity, LayerMask layerMask = kDefaultRaycastLayers,
                         QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

  /// Colliders overlapping the sphere, in a stable order.
  static std::vector<Collider*> OverlapSphere(
      const Vec3& centre, float radius, LayerMask layerMask = kAllLayers,
      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  /// The same into the caller's buffer, without allocating; returns how many were written
  /// (at most results.size(); further colliders are left out).
  static int OverlapSphereNonAlloc(
      const Vec3& centre, float radius, std::span<Collider*> results,
      LayerMask layerMask = kAllLayers,
      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

  /// The 32 x 32 layer collision matrix (symmetric).
  static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
  static bool GetIgnoreLayerCollision(int layerA, int layerB);

  /// Pushes transforms moved by hand and changed collider fields to the world now.
  static void SyncTransforms();
};

}  // namespace engine
