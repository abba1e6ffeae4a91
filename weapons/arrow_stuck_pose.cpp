#include "weapons/arrow_stuck_pose.h"

#include <cmath>

namespace Brakkon {

namespace {
constexpr float kDegrees = 3.14159265f / 180.0f;
// Below this length a direction is taken as none.
constexpr float kTiny = 1e-4f;
// A normal this close to the line of sight gives no lean of its own.
constexpr float kLeastNormalLean = 0.2f;
}  // namespace

engine::Vec3 StuckArrowTail(const engine::Vec3& tail, const engine::Vec3& normal,
                            const engine::Vec3& toEye) {
  const engine::Vec3 t = tail.Normalized();
  if (toEye.Length() < kTiny) return t;
  const engine::Vec3 v = toEye.Normalized();
  if (engine::Vec3::Angle(t, v) >= kLeastViewAngle) return t;

  // The lean: off the line of sight, in the plane of the sight and the normal where the
  // normal leans off it (the tail then stands out of the surface), else downwards.
  engine::Vec3 lean = engine::Vec3::ProjectOnPlane(normal, v);
  if (lean.Length() < kLeastNormalLean)
    lean = engine::Vec3::ProjectOnPlane(engine::Vec3::Down(), v);
  if (lean.Length() < kTiny) lean = engine::Vec3::ProjectOnPlane(engine::Vec3::Right(), v);
  lean = lean.Normalized();
  const float a = kLeastViewAngle * kDegrees;
  return (v * std::cos(a) + lean * std::sin(a)).Normalized();
}

ArrowPose StuckArrowPose(const ArrowPose& pose, float pointZ, const engine::Vec3& pivot,
                         const engine::Vec3& normal, const engine::Vec3& eye) {
  const engine::Vec3 tail = pose.rotation * engine::Vec3::Back();
  const engine::Vec3 wanted = StuckArrowTail(tail, normal, eye - pivot);
  const engine::Quat rotation =
      (engine::Quat::FromToRotation(tail, wanted) * pose.rotation).Normalized();
  return {pivot - rotation * engine::Vec3{0, 0, pointZ}, rotation};
}

}  // namespace Brakkon
