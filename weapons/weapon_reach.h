#pragma once
// What the second half of the arsenal shares about the world around a weapon: where a weapon
// starts below the camera, what is within reach of a point, whose body or character an object
// is (voxel walls are cut through the blast's shared walk, destruction/blast.h). Queries go into
// caller buffers: nothing here allocates. Main thread only.

#include <span>

#include "engine/math/vec.h"
#include "engine/physics/physics_types.h"

namespace engine {
class Collider;
class RigidBody;
class SceneObject;
class Transform;
}  // namespace engine

namespace Brakkon {

class Character;

/// The main camera's rig (its parent, or the camera itself without one) with its height
/// divided by 1.25: weapons start somewhat below the eye. `fallback` without a main camera.
engine::Vec3 BelowCameraRig(const engine::Vec3& fallback);

/// Colliders overlapping the sphere (triggers included), written into `out`; returns how many
/// (at most out.size()).
int CollidersAround(const engine::Vec3& centre, float radius, std::span<engine::Collider*> out,
                    engine::LayerMask layers = engine::kAllLayers);

/// The object's own rigid body, else the body its collider belongs to; nullptr for neither.
engine::RigidBody* BodyOf(engine::SceneObject& object);

/// The object or one above it is queued for destruction (a weapon removed by a room reset
/// lives to the end of the frame, beside the fresh room, and must leave that room alone).
bool IsBeingRemoved(const engine::SceneObject& object);

/// The character the object is: its own Character, or the owner of the limb it is.
Character* CharacterOf(engine::SceneObject& object);

}  // namespace Brakkon
