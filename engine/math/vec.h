/*
 * Defines the float vectors and the colour that the rest of the math code computes with, keeping
 * simple arithmetic inline and largely constexpr. Guarded or longer operations, such as
 * Normalized, Project and Angle, are only declared here and defined in math.cpp. Vectors start at
 * zero and Color at opaque white. The operators check nothing, so dividing by 0 gives infinities
 * or NaN, and equality is exact, with no tolerance for rounding.
 */
#pragma once
// Small value types for positions, directions and colours. World axes: x right, y up,
// z forward (away from the default camera).

#include <cmath>
#include <cstdint>

namespace engine {

struct Vec2 {
  float x = 0, y = 0;

  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}

  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator-() const { return {-x, -y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
  constexpr Vec2& operator+=(Vec2 o) {
    x += o.x;
    y += o.y;
    return *this;
  }
  constexpr Vec2& operator-=(Vec2 o) {
    x -= o.x;
    y -= o.y;
    return *this;
  }
  constexpr Vec2& operator*=(float s) {
    x *= s;
    y *= s;
    return *this;
  }
  constexpr bool operator==(const Vec2&) const = default;

  float Length() const { return std::sqrt(x * x + y * y); }
  constexpr float SqrLength() const { return x * x + y * y; }
  // Gives the zero vector for lengths up to mathf::kEpsilon; the cutoff for Vec3 is ten times
  // larger.
  Vec2 Normalized() const;
  static constexpr float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
  /// z of the 3D cross product: positive when b is counter-clockwise from a.
  static constexpr float Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }
  static float Distance(Vec2 a, Vec2 b) { return (a - b).Length(); }
  // t is not clamped, unlike in mathf::Lerp: from x = 0 to x = 10, t = 1.5 gives 15.
  static constexpr Vec2 Lerp(Vec2 a, Vec2 b, float t) { return a + (b - a) * t; }
};
constexpr Vec2 operator*(float s, Vec2 v) {
  return v * s;
}

struct Vec3 {
  float x = 0, y = 0, z = 0;

  constexpr Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

  constexpr Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator-() const { return {-x, -y, -z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
  constexpr Vec3& operator+=(const Vec3& o) {
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
  }
  constexpr Vec3& operator-=(const Vec3& o) {
    x -= o.x;
    y -= o.y;
    z -= o.z;
    return *this;
  }
  constexpr Vec3& operator*=(float s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
  }
  constexpr Vec3& operator/=(float s) {
    x /= s;
    y /= s;
    z /= s;
    return *this;
  }
  constexpr bool operator==(const Vec3&) const = default;
  // Any index other than 0 or 1 refers to z, here and in the writable overload below; there is no
  // range check.
  constexpr float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
  constexpr float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }

  float Length() const { return std::sqrt(x * x + y * y + z * z); }
  // Saves the square root; a limit compared with it has to be squared too, as ClampLength does.
  constexpr float SqrLength() const { return x * x + y * y + z * z; }
  /// The unit vector in the same direction; zero for a (near) zero vector.
  Vec3 Normalized() const;

  static constexpr Vec3 Zero() { return {0, 0, 0}; }
  static constexpr Vec3 One() { return {1, 1, 1}; }
  static constexpr Vec3 Up() { return {0, 1, 0}; }
  static constexpr Vec3 Down() { return {0, -1, 0}; }
  static constexpr Vec3 Right() { return {1, 0, 0}; }
  static constexpr Vec3 Left() { return {-1, 0, 0}; }
  static constexpr Vec3 Forward() { return {0, 0, 1}; }
  static constexpr Vec3 Back() { return {0, 0, -1}; }

  static constexpr float Dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
  }
  // Perpendicular to both inputs, with their order deciding the sign: Cross(Right(), Up()) is
  // Forward(), and swapping gives Back(). Parallel input gives zero, which LookRotation tests for.
  static constexpr Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  static constexpr Vec3 Scale(const Vec3& a, const Vec3& b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
  }
  static float Distance(const Vec3& a, const Vec3& b) { return (a - b).Length(); }
  static constexpr Vec3 Lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * t; }
  /// Lerp with t clamped to [0, 1].
  static Vec3 LerpClamped(const Vec3& a, const Vec3& b, float t);
  /// Moves current towards target by at most maxDelta.
  static Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDelta);
  /// Unsigned angle between two vectors, in degrees.
  static float Angle(const Vec3& a, const Vec3& b);
  // onNormal may have any length not close to 0: v (3, 4, 0) on (2, 0, 0) gives 6 / 4 = 1.5 times
  // onNormal, which is (3, 0, 0).
  static Vec3 Project(const Vec3& v, const Vec3& onNormal);
  // What is left of v after taking Project away; with a near-zero planeNormal that is v itself.
  static Vec3 ProjectOnPlane(const Vec3& v, const Vec3& planeNormal);
  // normal has to be unit length, as it enters the formula twice: (1, -1, 0) on (0, 1, 0) has dot
  // -1 and becomes (1, 1, 0).
  static Vec3 Reflect(const Vec3& direction, const Vec3& normal);
  static Vec3 ClampLength(const Vec3& v, float maxLength);
  // Taken per component, so the result can mix both inputs: (1, 5, 0) and (2, 3, 0) give (1, 3,
  // 0).
  static Vec3 Min(const Vec3& a, const Vec3& b);
  static Vec3 Max(const Vec3& a, const Vec3& b);
};
constexpr Vec3 operator*(float s, const Vec3& v) {
  return v * s;
}

// Used as homogeneous coordinates by Mat4: w = 1 lets the translation column act, while w = 0, the
// default, cancels it.
struct Vec4 {
  float x = 0, y = 0, z = 0, w = 0;
  constexpr Vec4() = default;
  constexpr Vec4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  constexpr Vec4(const Vec3& v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}
  constexpr Vec3 Xyz() const { return {x, y, z}; }
  constexpr bool operator==(const Vec4&) const = default;
};

/// RGBA colour as seen on screen (sRGB; the renderer converts to linear light), each
/// channel nominally in [0, 1] (HDR values above 1 are allowed).
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
  constexpr bool operator==(const Color&) const = default;
  // Scales alpha too and does not clamp: White() * 0.5f has 0.5 in all four channels.
  constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
  constexpr Color operator+(const Color& o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
  // Blends the stored sRGB values directly, without going through linear light, and leaves t
  // unclamped.
  static constexpr Color Lerp(const Color& x, const Color& y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
            x.a + (y.a - x.a) * t};
  }
  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
  static constexpr Color Red() { return {1, 0, 0, 1}; }
  static constexpr Color Green() { return {0, 1, 0, 1}; }
  static constexpr Color Blue() { return {0, 0, 1, 1}; }
};

}  // namespace engine
