#pragma once
// Column-major 4x4 matrices (m[column][row]), as OpenGL expects them.

#include "engine/math/quat.h"
#include "engine/math/vec.h"

namespace engine {

struct Mat4 {
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

  static Mat4 Identity() { return {}; }
  static Mat4 Translation(const Vec3& t);
  static Mat4 Scale(const Vec3& s);
  static Mat4 Rotation(const Quat& q);
  /// Translation * Rotation * Scale.
  static Mat4 TRS(const Vec3& t, const Quat& r, const Vec3& s);
  /// Perspective projection for a camera that looks along +z (left-handed view space),
  /// mapping depth to OpenGL's [-1, 1] clip range. Field of view is vertical, in degrees.
  static Mat4 Perspective(float fovYDegrees, float aspect, float nearPlane, float farPlane);
  static Mat4 Orthographic(float left, float right, float bottom, float top, float nearPlane,
                           float farPlane);
  /// View matrix of a camera at `position` with `rotation` (forward = +z).
  static Mat4 View(const Vec3& position, const Quat& rotation);

  Mat4 operator*(const Mat4& o) const;
  Vec4 operator*(const Vec4& v) const;
  Vec3 MultiplyPoint(const Vec3& p) const;  // with perspective divide
  Vec3 MultiplyPoint3x4(const Vec3& p) const;
  Vec3 MultiplyVector(const Vec3& v) const;
  Mat4 Inverse() const;
  Mat4 Transposed() const;
  const float* Data() const { return &m[0][0]; }
};

}  // namespace engine
