#pragma once
// Unit quaternions for rotations: (x, y, z, w) with w the scalar part, Hamilton product,
// q * v rotates v by q. Euler angles are in degrees and are applied in the order
// z (roll), then x (pitch), then y (yaw), each about the fixed world axes; that is
// Euler(x, y, z) == AngleAxis(y, up) * AngleAxis(x, right) * AngleAxis(z, forward).

#include "engine/math/vec.h"

namespace engine {

struct Quat {
  float x = 0, y = 0, z = 0, w = 1;

  constexpr Quat() = default;
  constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

  static constexpr Quat Identity() { return {0, 0, 0, 1}; }
  /// Rotation of `degrees` about `axis` (need not be unit length).
  static Quat AngleAxis(float degrees, const Vec3& axis);
  /// See the file comment for the axis order.
  static Quat Euler(float xDegrees, float yDegrees, float zDegrees);
  static Quat Euler(const Vec3& degrees) { return Euler(degrees.x, degrees.y, degrees.z); }
  /// Rotation whose forward (+z) is `forward` and whose up is as close to `up` as possible.
  /// A zero forward gives the identity.
  static Quat LookRotation(const Vec3& forward, const Vec3& up = Vec3::Up());
  /// Shortest rotation that turns direction `from` into direction `to`.
  static Quat FromToRotation(const Vec3& from, const Vec3& to);
  static Quat Slerp(const Quat& a, const Quat& b, float t);
  static Quat Lerp(const Quat& a, const Quat& b, float t);
  static Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees);
  static float Dot(const Quat& a, const Quat& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  }
  /// Angle between two rotations in degrees.
  static float Angle(const Quat& a, const Quat& b);

  Quat Inverse() const { return Quat{-x, -y, -z, w}; }
  Quat Normalized() const;
  /// Euler angles in degrees, each in [0, 360), for the axis order of the file comment.
  Vec3 EulerAngles() const;
  /// Rotation angle (degrees) and unit axis.
  void ToAngleAxis(float& degrees, Vec3& axis) const;

  Quat operator*(const Quat& o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
  }
  Vec3 operator*(const Vec3& v) const {
    // v + 2w(q x v) + 2 q x (q x v)
    const Vec3 q{x, y, z};
    const Vec3 t = Vec3::Cross(q, v) * 2.0f;
    return v + t * w + Vec3::Cross(q, t);
  }
  constexpr bool operator==(const Quat&) const = default;
};

}  // namespace engine
