#pragma once
// Where a placed object goes: upright, standing on the tapped surface, clear of what is
// already there. The object is a box (its collision box, upright, relative to its pivot);
// what is there is the world boxes of the colliders around the spot. A spot where something
// stands already puts the new object on top of it, as a player stacking things expects.

#include <optional>
#include <span>

#include "engine/math/bounds.h"
#include "engine/math/vec.h"

namespace engine {
class SceneObject;
struct RaycastHit;
}  // namespace engine

namespace Brakkon {

/// The most an object is lifted to clear what stands on the spot (metres); a spot buried
/// deeper than this is refused.
inline constexpr float kMaxPlacementLift = 3.0f;

/// The pivot position for an object whose upright box relative to its pivot is `localBox`,
/// tapped at `point` on a surface facing `normal`, clear of every box in `obstacles`. On a
/// surface facing up the box's bottom stands on the point; on a wall or a ceiling it touches
/// the surface from outside (and falls from there). Boxes that only touch do not count.
/// Nothing when the object would have to be lifted more than kMaxPlacementLift.
std::optional<engine::Vec3> UprightPlacement(const engine::Bounds& localBox, engine::Vec3 point,
                                             engine::Vec3 normal,
                                             std::span<const engine::Bounds> obstacles);

/// The world box of the colliders of `object` and its children (triggers left out), or of
/// its renderers when it has no collider. Nothing when it has neither.
std::optional<engine::Bounds> WorldBoxOf(const engine::SceneObject& object);

/// Moves `copy` (just created upright, under the room) onto the surface `hit`, clear of the
/// room's colliders; false when there is no room for it there.
bool PlaceOnSurface(engine::SceneObject& copy, const engine::RaycastHit& hit);

}  // namespace Brakkon
