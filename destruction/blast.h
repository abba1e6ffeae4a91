#pragma once
// The walk every blast takes: the voxel walls in its radius lose material, then every
// collider in the radius meets the caller's rule, once each, in the order the physics query
// returns them. Weapons (rocket, laser, attractor, tornado, earthquake, black hole,
// throwables) and explosive breakables share it; only their rules differ.
//
// The colliders found are kept as handles on one shared stack: a rule may take objects out
// before the ones after it are reached, and may set off another blast (a barrel chain) that
// pushes its own colliders above and pops them again. Once the stack has grown to the
// deepest chain seen, a blast allocates nothing. Main thread only.

#include <concepts>
#include <optional>
#include <type_traits>

#include "engine/math/vec.h"
#include "engine/physics/physics_types.h"

namespace engine {
class Collider;
}

namespace Brakkon {

/// A non-owning reference to a callable `void(engine::Collider&)`: passing one copies two
/// pointers and never allocates. The callable must live until the call it is passed to ends.
class BlastRule {
 public:
  template <class F>
  requires(!std::is_same_v<std::remove_cvref_t<F>, BlastRule> &&
           std::invocable<F&, engine::Collider&>)
      BlastRule(F&& rule)  // NOLINT(google-explicit-constructor): a lambda is passed as is
      : _rule(const_cast<void*>(static_cast<const void*>(&rule))),
        _call([](void* r, engine::Collider& c) {
          (*static_cast<std::remove_reference_t<F>*>(r))(c);
        }) {}

  void operator()(engine::Collider& collider) const { _call(_rule, collider); }

 private:
  void* _rule;
  void (*_call)(void*, engine::Collider&);
};

/// The strength weapons and explosive breakables take voxel walls down with.
inline constexpr float kBlastVoxelStrength = 1.5f;

/// Every voxel wall overlapping the sphere (`centre`, `radius` m) on the deformable layer
/// loses its material inside the sphere, at `strength`.
void BlastVoxelWalls(const engine::Vec3& centre, float radius, float strength);
/// The same for walls found within `reach` of `centre`, each losing the material of a brush
/// of `brushSize` there (a beam's or a blade's cut reaches a little past what it removes).
void BlastVoxelWalls(const engine::Vec3& centre, float reach, float brushSize, float strength);

/// One blast: BlastVoxelWalls at `voxelStrength` (skipped without one), then `rule` on each
/// collider overlapping the sphere on the layers of `layerMask` that still exists when its
/// turn comes.
void BlastWalk(const engine::Vec3& centre, float radius, engine::LayerMask layerMask,
               std::optional<float> voxelStrength, BlastRule rule);

/// One shake of the main camera (its own shaker or its rig's, else the most recently enabled
/// one): strength `magnitude`, roughness 10, fading in and out over 0.5 s each.
void ShakeMainCamera(float magnitude);
/// The same with its own roughness and fades (s): a long rumble rather than a blast's jolt.
void ShakeMainCamera(float magnitude, float roughness, float fadeIn, float fadeOut);
/// The shake of an explosion of force `force` (N): ShakeMainCamera(force / 400).
void ShakeCameraForBlast(float force);

}  // namespace Brakkon
