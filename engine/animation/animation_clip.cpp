/*
 * Samples keyframed curves at a time in seconds, and maps a clip's normalised position to such a
 * time. Evaluate holds the first and last keys outside their range and blends inside it; rotations
 * are blended component by component and then brought back to unit length.
 */
#include "engine/animation/animation_clip.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

Vec4 Add(const Vec4& a, const Vec4& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
Vec4 Sub(const Vec4& a, const Vec4& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
Vec4 Mul(const Vec4& a, float s) {
  return {a.x * s, a.y * s, a.z * s, a.w * s};
}

Vec4 NormalizeQuat(const Vec4& v) {
  const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w);
  // Opposite quaternions can cancel out halfway between keys; identity avoids dividing by almost
  // zero.
  if (len < 1e-8f) return {0, 0, 0, 1};
  return Mul(v, 1.0f / len);
}

// Catmull-Rom style tangent for non-uniform key spacing; flat at the ends so that a looping
// clip whose first and last keys match has no kink at the seam.
Vec4 Tangent(const TransformCurve& c, size_t i) {
  const size_t n = c.times.size();
  if (i == 0 || i + 1 >= n) return {0, 0, 0, 0};
  const float span = c.times[i + 1] - c.times[i - 1];
  return Mul(Sub(c.values[i + 1], c.values[i - 1]), 1.0f / span);
}

}  // namespace

Vec4 TransformCurve::Evaluate(float seconds) const {
  const size_t n = times.size();
  if (n == 0) return property == CurveProperty::Rotation ? Vec4{0, 0, 0, 1} : Vec4{};
  if (n == 1 || seconds <= times.front()) return values.front();
  if (seconds >= times.back()) return values.back();
  // First key strictly after `seconds`; the segment is [i - 1, i].
  const size_t i =
      static_cast<size_t>(std::upper_bound(times.begin(), times.end(), seconds) - times.begin());
  // Here seconds lies strictly between the first and last keys, so i is at least 1 and below n.
  // The strict search also makes dt positive even when two keys share a time.
  const size_t a = i - 1;
  const float t0 = times[a], t1 = times[i];
  const float dt = t1 - t0;
  const float u = (seconds - t0) / dt;
  Vec4 v;
  switch (interpolation) {
    case Interpolation::Step:
      v = values[a];
      break;
    case Interpolation::Linear:
      v = Add(values[a], Mul(Sub(values[i], values[a]), u));
      break;
    case Interpolation::Smooth: {
      const float u2 = u * u, u3 = u2 * u;
      const float h00 = 2 * u3 - 3 * u2 + 1, h10 = u3 - 2 * u2 + u;
      const float h01 = -2 * u3 + 3 * u2, h11 = u3 - u2;
      // Tangents are per second, so dt scales them to the segment.
      v = Add(Add(Mul(values[a], h00), Mul(Tangent(*this, a), h10 * dt)),
              Add(Mul(values[i], h01), Mul(Tangent(*this, i), h11 * dt)));
      break;
    }
  }
  return property == CurveProperty::Rotation ? NormalizeQuat(v) : v;
}

float AnimationClip::TimeAt(double normalized) const {
  if (loop) {
    double f = normalized - std::floor(normalized);
    // Taking the floor wraps negatives, -0.25 to 0.75, but a tiny negative can round up to exactly
    // 1, which belongs at the start.
    if (f >= 1.0) f = 0.0;
    return static_cast<float>(f * length);
  }
  return static_cast<float>(std::clamp(normalized, 0.0, 1.0) * length);
}

}  // namespace engine
