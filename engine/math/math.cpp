/*
 * Does the vector, quaternion and matrix arithmetic that needs guards or is too long to sit inline
 * in the headers. The functions keep no state between calls. Rotations share one convention: the
 * product in Euler, the matrix entries read in EulerAngles, the columns in LookRotation and the
 * signs in Mat4::Rotation have to agree, so a sign or order changed in one must change in the
 * others. Input that is too short or degenerate is often answered with a fixed fallback, such as
 * zero or the identity.
 */
#include <algorithm>
#include <cmath>

#include "engine/math/mat4.h"
#include "engine/math/mathf.h"
#include "engine/math/quat.h"
#include "engine/math/vec.h"

namespace engine {

Vec2 Vec2::Normalized() const {
  const float len = Length();
  return len > mathf::kEpsilon ? *this / len : Vec2{};
}

// Input no longer than 1e-5 becomes exactly zero, which is why AngleAxis, LookRotation and
// FromToRotation can detect a missing direction by comparing the result's squared length with 0.
Vec3 Vec3::Normalized() const {
  const float len = Length();
  return len > 1e-5f ? *this / len : Vec3{};
}

Vec3 Vec3::LerpClamped(const Vec3& a, const Vec3& b, float t) {
  return Lerp(a, b, mathf::Clamp01(t));
}

Vec3 Vec3::MoveTowards(const Vec3& current, const Vec3& target, float maxDelta) {
  const Vec3 d = target - current;
  const float len = d.Length();
  // Returning target itself makes arrival exact: over a distance of 10 a step of 3 moves 3, and a
  // step of 12 lands on target without overshoot.
  if (len <= maxDelta || len < mathf::kEpsilon) return target;
  return current + d / len * maxDelta;
}

float Vec3::Angle(const Vec3& a, const Vec3& b) {
  const float denom = std::sqrt(a.SqrLength() * b.SqrLength());
  if (denom < 1e-15f) return 0.0f;
  const float c = mathf::Clamp(Dot(a, b) / denom, -1.0f, 1.0f);
  return std::acos(c) * mathf::kRad2Deg;
}

Vec3 Vec3::Project(const Vec3& v, const Vec3& onNormal) {
  const float sq = onNormal.SqrLength();
  // The threshold is on the squared length, so normals shorter than about 0.001 project to zero,
  // and ProjectOnPlane then returns v unchanged.
  if (sq < mathf::kEpsilon) return {};
  return onNormal * (Dot(v, onNormal) / sq);
}

Vec3 Vec3::ProjectOnPlane(const Vec3& v, const Vec3& planeNormal) {
  return v - Project(v, planeNormal);
}

Vec3 Vec3::Reflect(const Vec3& direction, const Vec3& normal) {
  return direction - normal * (2.0f * Dot(direction, normal));
}

Vec3 Vec3::ClampLength(const Vec3& v, float maxLength) {
  const float sq = v.SqrLength();
  if (sq <= maxLength * maxLength) return v;
  return v / std::sqrt(sq) * maxLength;
}

Vec3 Vec3::Min(const Vec3& a, const Vec3& b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}

Vec3 Vec3::Max(const Vec3& a, const Vec3& b) {
  return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}

// ---- Quat ----

Quat Quat::AngleAxis(float degrees, const Vec3& axis) {
  const Vec3 n = axis.Normalized();
  if (n.SqrLength() == 0.0f) return Identity();
  const float half = degrees * mathf::kDeg2Rad * 0.5f;
  const float s = std::sin(half);
  return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quat Quat::Euler(float xDegrees, float yDegrees, float zDegrees) {
  const float hx = xDegrees * mathf::kDeg2Rad * 0.5f;
  const float hy = yDegrees * mathf::kDeg2Rad * 0.5f;
  const float hz = zDegrees * mathf::kDeg2Rad * 0.5f;
  const Quat qx{std::sin(hx), 0, 0, std::cos(hx)};
  const Quat qy{0, std::sin(hy), 0, std::cos(hy)};
  const Quat qz{0, 0, std::sin(hz), std::cos(hz)};
  return qy * qx * qz;
}

Quat Quat::Normalized() const {
  const float len = std::sqrt(x * x + y * y + z * z + w * w);
  if (len < mathf::kEpsilon) return Identity();
  return {x / len, y / len, z / len, w / len};
}

// fmod keeps the sign of its input, so -90 stays -90 and is lifted to 270. A tiny negative such as
// -1e-6 rounds to 360 when lifted, and the last test turns that into 0.
static float WrapDegrees360(float a) {
  a = std::fmod(a, 360.0f);
  if (a < 0.0f) a += 360.0f;
  if (a >= 360.0f) a -= 360.0f;
  return a;
}

Vec3 Quat::EulerAngles() const {
  // Rotation matrix of R = Ry * Rx * Rz; read the angles back from its entries.
  const Quat q = Normalized();
  const float r12 = 2.0f * (q.y * q.z - q.w * q.x);  // row 1, column 2 = -sin(x)
  const float sx = mathf::Clamp(-r12, -1.0f, 1.0f);
  float ex, ey, ez;
  // Beyond about 89.7 degrees of pitch cos(x) is nearly 0, and as the four entries below are all
  // multiples of it, atan2 would work on rounding noise.
  if (std::fabs(sx) < 0.99999f) {
    ex = std::asin(sx);
    const float r02 = 2.0f * (q.x * q.z + q.w * q.y);
    const float r22 = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
    const float r10 = 2.0f * (q.x * q.y + q.w * q.z);
    const float r11 = 1.0f - 2.0f * (q.x * q.x + q.z * q.z);
    ey = std::atan2(r02, r22);
    ez = std::atan2(r10, r11);
  } else {
    // Gimbal lock: put everything in y.
    ex = sx > 0 ? mathf::kPi * 0.5f : -mathf::kPi * 0.5f;
    // With z taken as 0 the first matrix column is (cos y, 0, -sin y). At a pitch of 90, yaw and
    // roll turn about one axis, so Euler(90, 30, 10) reads back as (90, 20, 0), the same rotation.
    const float r20 = 2.0f * (q.x * q.z - q.w * q.y);
    const float r00 = 1.0f - 2.0f * (q.y * q.y + q.z * q.z);
    ey = std::atan2(-r20, r00);
    ez = 0.0f;
  }
  return {WrapDegrees360(ex * mathf::kRad2Deg), WrapDegrees360(ey * mathf::kRad2Deg),
          WrapDegrees360(ez * mathf::kRad2Deg)};
}

void Quat::ToAngleAxis(float& degrees, Vec3& axis) const {
  Quat q = Normalized();
  // q and -q are the same rotation; choosing w >= 0 keeps the angle within 180 degrees, so 270
  // about up comes back as 90 about down.
  if (q.w < 0) q = {-q.x, -q.y, -q.z, -q.w};
  const float s = std::sqrt(std::max(0.0f, 1.0f - q.w * q.w));
  degrees = 2.0f * std::acos(mathf::Clamp(q.w, -1.0f, 1.0f)) * mathf::kRad2Deg;
  axis = s < 1e-6f ? Vec3::Right() : Vec3{q.x / s, q.y / s, q.z / s};
}

Quat Quat::LookRotation(const Vec3& forward, const Vec3& up) {
  const Vec3 f = forward.Normalized();
  if (f.SqrLength() == 0.0f) return Identity();
  Vec3 r = Vec3::Cross(up, f);
  // This also catches a zero up. The substitute is world up, or x when forward is close to
  // vertical, so the second cross product cannot vanish.
  if (r.SqrLength() < 1e-10f) {
    // forward parallel to up: pick any perpendicular right vector.
    r = Vec3::Cross(std::fabs(f.y) < 0.9f ? Vec3::Up() : Vec3::Right(), f);
  }
  r = r.Normalized();
  const Vec3 u = Vec3::Cross(f, r);
  // Columns of the rotation matrix are r, u, f.
  const float m00 = r.x, m01 = u.x, m02 = f.x;
  const float m10 = r.y, m11 = u.y, m12 = f.y;
  const float m20 = r.z, m21 = u.z, m22 = f.z;
  const float trace = m00 + m11 + m22;
  Quat q;
  // Each branch divides by four times one quaternion component, and the tests pick one well away
  // from 0. A half turn about up has the diagonal (-1, 1, -1), so the m11 branch runs with s = 4
  // and gives (0, 1, 0, 0).
  if (trace > 0.0f) {
    const float s = std::sqrt(trace + 1.0f) * 2.0f;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.Normalized();
}

Quat Quat::FromToRotation(const Vec3& from, const Vec3& to) {
  const Vec3 a = from.Normalized();
  const Vec3 b = to.Normalized();
  if (a.SqrLength() == 0.0f || b.SqrLength() == 0.0f) return Identity();
  const float d = Vec3::Dot(a, b);
  // Opposite directions have a cross product near 0 and so give no axis; a half turn about any
  // perpendicular of a works, built from y when a lies along x.
  if (d < -0.999999f) {
    Vec3 axis = Vec3::Cross(Vec3::Right(), a);
    if (axis.SqrLength() < 1e-6f) axis = Vec3::Cross(Vec3::Up(), a);
    return AngleAxis(180.0f, axis);
  }
  const Vec3 c = Vec3::Cross(a, b);
  // With angle A between the directions, |c| = sin A and 1 + d = 1 + cos A are 2 cos(A/2) times
  // the wanted sin(A/2) and cos(A/2), so normalizing finishes the job without trigonometry. Right
  // to up gives (0, 0, 1, 1), which is 90 degrees about z.
  return Quat{c.x, c.y, c.z, 1.0f + d}.Normalized();
}

Quat Quat::Lerp(const Quat& a, const Quat& b, float t) {
  t = mathf::Clamp01(t);
  const float sign = Dot(a, b) < 0 ? -1.0f : 1.0f;
  return Quat{a.x + (b.x * sign - a.x) * t, a.y + (b.y * sign - a.y) * t,
              a.z + (b.z * sign - a.z) * t, a.w + (b.w * sign - a.w) * t}
      .Normalized();
}

Quat Quat::Slerp(const Quat& a, const Quat& b, float t) {
  t = mathf::Clamp01(t);
  float cosTheta = Dot(a, b);
  Quat end = b;
  if (cosTheta < 0) {
    cosTheta = -cosTheta;
    end = {-b.x, -b.y, -b.z, -b.w};
  }
  // Close quaternions would divide by a sine near 0, and rounding can lift the cosine above 1,
  // where acos gives NaN; the linear blend is practically the same there.
  if (cosTheta > 0.9995f) return Lerp(a, end, t);
  const float theta = std::acos(cosTheta);
  const float s = std::sin(theta);
  const float wa = std::sin((1 - t) * theta) / s;
  const float wb = std::sin(t * theta) / s;
  return Quat{a.x * wa + end.x * wb, a.y * wa + end.y * wb, a.z * wa + end.z * wb,
              a.w * wa + end.w * wb}
      .Normalized();
}

float Quat::Angle(const Quat& a, const Quat& b) {
  const float d = std::min(std::fabs(Dot(a.Normalized(), b.Normalized())), 1.0f);
  // Differences under about 0.16 degrees count as none, which makes RotateTowards finish by
  // returning its target.
  return d > 1.0f - 1e-6f ? 0.0f : 2.0f * std::acos(d) * mathf::kRad2Deg;
}

Quat Quat::RotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
  const float angle = Angle(from, to);
  if (angle == 0.0f) return to;
  return Slerp(from, to, std::min(1.0f, maxDegrees / angle));
}

// ---- Mat4 ----

Mat4 Mat4::Translation(const Vec3& t) {
  Mat4 r;
  r.m[3][0] = t.x;
  r.m[3][1] = t.y;
  r.m[3][2] = t.z;
  return r;
}

Mat4 Mat4::Scale(const Vec3& s) {
  Mat4 r;
  r.m[0][0] = s.x;
  r.m[1][1] = s.y;
  r.m[2][2] = s.z;
  return r;
}

// Columns are the images of the x, y and z axes. The entries form a pure rotation for a unit q
// only; it is not normalized here.
Mat4 Mat4::Rotation(const Quat& q) {
  const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  Mat4 r;
  r.m[0][0] = 1 - 2 * (yy + zz);
  r.m[0][1] = 2 * (xy + wz);
  r.m[0][2] = 2 * (xz - wy);
  r.m[1][0] = 2 * (xy - wz);
  r.m[1][1] = 1 - 2 * (xx + zz);
  r.m[1][2] = 2 * (yz + wx);
  r.m[2][0] = 2 * (xz + wy);
  r.m[2][1] = 2 * (yz - wx);
  r.m[2][2] = 1 - 2 * (xx + yy);
  return r;
}

Mat4 Mat4::TRS(const Vec3& t, const Quat& r, const Vec3& s) {
  Mat4 m = Rotation(r);
  // Scaling the columns equals multiplying by Scale(s) on the right, without two full matrix
  // products.
  for (int row = 0; row < 3; ++row) {
    m.m[0][row] *= s.x;
    m.m[1][row] *= s.y;
    m.m[2][row] *= s.z;
  }
  m.m[3][0] = t.x;
  m.m[3][1] = t.y;
  m.m[3][2] = t.z;
  return m;
}

Mat4 Mat4::Perspective(float fovYDegrees, float aspect, float nearPlane, float farPlane) {
  const float f = 1.0f / std::tan(fovYDegrees * mathf::kDeg2Rad * 0.5f);
  Mat4 r;
  r.m[0][0] = f / aspect;
  r.m[1][1] = f;
  // View space looks along +z: clip w = z.
  r.m[2][2] = (farPlane + nearPlane) / (farPlane - nearPlane);
  r.m[2][3] = 1.0f;
  // After the divide by w, near lands on -1 and far on 1: planes 1 and 3 give the terms 2 and -3,
  // so z = 1 yields -1 / 1 and z = 3 yields 3 / 3.
  r.m[3][2] = -2.0f * farPlane * nearPlane / (farPlane - nearPlane);
  // Clears the 1 left by the identity default; otherwise clip w would be z + 1.
  r.m[3][3] = 0.0f;
  return r;
}

Mat4 Mat4::Orthographic(float left, float right, float bottom, float top, float nearPlane,
                        float farPlane) {
  Mat4 r;
  r.m[0][0] = 2.0f / (right - left);
  r.m[1][1] = 2.0f / (top - bottom);
  r.m[2][2] = 2.0f / (farPlane - nearPlane);
  r.m[3][0] = -(right + left) / (right - left);
  r.m[3][1] = -(top + bottom) / (top - bottom);
  r.m[3][2] = -(farPlane + nearPlane) / (farPlane - nearPlane);
  return r;
}

Mat4 Mat4::View(const Vec3& position, const Quat& rotation) {
  // Inverse of Translation * Rotation, with the factors inverted and swapped. Quat::Inverse only
  // conjugates, so rotation has to be unit length.
  return Rotation(rotation.Inverse()) * Translation(-position);
}

Mat4 Mat4::operator*(const Mat4& o) const {
  // Built apart from the operands, so m = m * m works.
  Mat4 r;
  for (int c = 0; c < 4; ++c) {
    for (int row = 0; row < 4; ++row) {
      float s = 0;
      for (int k = 0; k < 4; ++k)
        s += m[k][row] * o.m[c][k];
      r.m[c][row] = s;
    }
  }
  return r;
}

Vec4 Mat4::operator*(const Vec4& v) const {
  return {m[0][0] * v.x + m[1][0] * v.y + m[2][0] * v.z + m[3][0] * v.w,
          m[0][1] * v.x + m[1][1] * v.y + m[2][1] * v.z + m[3][1] * v.w,
          m[0][2] * v.x + m[1][2] * v.y + m[2][2] * v.z + m[3][2] * v.w,
          m[0][3] * v.x + m[1][3] * v.y + m[2][3] * v.z + m[3][3] * v.w};
}

Vec3 Mat4::MultiplyPoint(const Vec3& p) const {
  const Vec4 r = *this * Vec4(p, 1.0f);
  // A w near 0, as for a point in the camera plane under Perspective, is replaced by 1e-12, giving
  // huge coordinates instead of a division by zero.
  const float w = std::fabs(r.w) > 1e-12f ? r.w : 1e-12f;
  return {r.x / w, r.y / w, r.z / w};
}

// Skips the bottom row and the divide, so it matches MultiplyPoint for matrices such as TRS, whose
// bottom row is 0, 0, 0, 1, but not for Perspective.
Vec3 Mat4::MultiplyPoint3x4(const Vec3& p) const {
  return {m[0][0] * p.x + m[1][0] * p.y + m[2][0] * p.z + m[3][0],
          m[0][1] * p.x + m[1][1] * p.y + m[2][1] * p.z + m[3][1],
          m[0][2] * p.x + m[1][2] * p.y + m[2][2] * p.z + m[3][2]};
}

Vec3 Mat4::MultiplyVector(const Vec3& v) const {
  return {m[0][0] * v.x + m[1][0] * v.y + m[2][0] * v.z,
          m[0][1] * v.x + m[1][1] * v.y + m[2][1] * v.z,
          m[0][2] * v.x + m[1][2] * v.y + m[2][2] * v.z};
}

Mat4 Mat4::Transposed() const {
  Mat4 r;
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row)
      r.m[c][row] = m[row][c];
  return r;
}

Mat4 Mat4::Inverse() const {
  // Cofactor expansion on the flat column-major array.
  const float* a = &m[0][0];
  float inv[16];
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
           a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] -
           a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
           a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] -
            a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] -
           a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
           a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
           a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
            a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
           a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
           a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
            a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
            a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
           a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
           a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
            a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
            a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
  // inv holds the transposed cofactors at this point. Its row 0 times column 0 of the matrix gives
  // the determinant, so nothing has to be expanded again.
  float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  Mat4 r;
  // A singular matrix yields the identity, with no signal to the caller. The limit is absolute: a
  // uniform scale of 1e-7 has determinant 1e-21 and counts as singular.
  if (std::fabs(det) < 1e-20f) return r;
  det = 1.0f / det;
  float* out = &r.m[0][0];
  for (int i = 0; i < 16; ++i)
    out[i] = inv[i] * det;
  return r;
}

}  // namespace engine
