#pragma once
// How a stuck arrow leans. An arrow flies away from the camera, so one that stayed on its
// line of flight would be seen end-on, a speck. Stuck, it turns about its point of impact
// until its tail is at least kLeastViewAngle off the line of sight, leaning out of the struck
// surface, so that its shaft and feathers show from where the player looks.

#include "engine/math/quat.h"
#include "engine/math/vec.h"

namespace Brakkon {

struct ArrowPose {
  engine::Vec3 position;
  engine::Quat rotation;
};

/// The least angle (degrees) between a stuck arrow's tail and the line to the camera.
inline constexpr float kLeastViewAngle = 40.0f;

/// The direction a stuck arrow's tail should point (unit): its own tail (`tail`, from the
/// point back along the shaft) where that is already at least kLeastViewAngle off `toEye`
/// (from the point of impact to the camera); otherwise turned away from `toEye` by that much,
/// towards the struck surface's `normal` where that leans off the line of sight, else
/// towards the floor, so that it stays on the viewer's side of the surface.
engine::Vec3 StuckArrowTail(const engine::Vec3& tail, const engine::Vec3& normal,
                            const engine::Vec3& toEye);

/// The pose of an arrow at `pose` whose forward axis points along its flight, turned so that
/// its tail points along StuckArrowTail and placed with its point (`pointZ` along its own
/// forward axis) at `pivot`, the point of impact.
ArrowPose StuckArrowPose(const ArrowPose& pose, float pointZ, const engine::Vec3& pivot,
                         const engine::Vec3& normal, const engine::Vec3& eye);

}  // namespace Brakkon
