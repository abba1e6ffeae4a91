/*
 * Produces repeatable random numbers from four 32-bit words of state. Seed spreads a 64-bit seed
 * over them, NextBits advances them, and the other draws are built on NextBits. The number and
 * order of draws matter: changing either in one method shifts every later result from the same
 * generator.
 */
#include "engine/core/random.h"

#include <cmath>

#include "engine/math/mathf.h"

namespace engine {
namespace {

uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

uint32_t Rotl(uint32_t x, int k) {
  // k must lie between 1 and 31, since a shift by 32 is undefined.
  return (x << k) | (x >> (32 - k));
}

}  // namespace

void Random::Seed(uint64_t seed) {
  uint64_t x = seed;
  const uint64_t a = SplitMix(x), b = SplitMix(x);
  _s[0] = static_cast<uint32_t>(a);
  _s[1] = static_cast<uint32_t>(a >> 32);
  _s[2] = static_cast<uint32_t>(b);
  _s[3] = static_cast<uint32_t>(b >> 32);
  // An all-zero state would stay zero for good, because NextBits only shifts, rotates and xors it.
  if ((_s[0] | _s[1] | _s[2] | _s[3]) == 0) _s[0] = 1;
}

uint32_t Random::NextBits() {
  const uint32_t result = Rotl(_s[1] * 5, 7) * 9;
  const uint32_t t = _s[1] << 9;
  _s[2] ^= _s[0];
  _s[3] ^= _s[1];
  _s[1] ^= _s[2];
  _s[0] ^= _s[3];
  _s[2] ^= t;
  _s[3] = Rotl(_s[3], 11);
  return result;
}

int Random::Range(int minInclusive, int maxExclusive) {
  // An empty range returns without drawing, so the sequence does not advance.
  if (maxExclusive <= minInclusive) return minInclusive;
  // Widened to 64 bits first, as the span from the lowest to the highest int does not fit in an
  // int. For Range(1, 7) the span is 6, and bits of 0x80000000 give 3, so the result is 4.
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
  // Lemire's multiply-shift: unbiased enough for game use, and fast.
  const uint64_t r = (static_cast<uint64_t>(NextBits()) * span) >> 32;
  return static_cast<int>(minInclusive + static_cast<int64_t>(r));
}

float Random::Value() {
  // 24 random bits over 2^24 - 1, so both 0 and 1 can come out.
  return static_cast<float>(NextBits() >> 8) / 16777215.0f;
}

float Random::Range(float minInclusive, float maxInclusive) {
  return minInclusive + (maxInclusive - minInclusive) * Value();
}

Vec3 Random::OnUnitSphere() {
  const float z = Range(-1.0f, 1.0f);
  const float a = Range(0.0f, 2.0f * mathf::kPi);
  // Uniform height and uniform angle spread points evenly over the sphere; the clamp keeps
  // rounding from giving the root a negative input.
  const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
  return {r * std::cos(a), r * std::sin(a), z};
}

Vec3 Random::InsideUnitSphere() {
  // Volume grows with the cube of the radius, so the cube root keeps points from crowding the
  // centre: a draw of 0.125 gives radius 0.5.
  return OnUnitSphere() * std::cbrt(Value());
}

Vec2 Random::InsideUnitCircle() {
  const float a = Range(0.0f, 2.0f * mathf::kPi);
  // Area grows with the square of the radius, hence the square root: a draw of 0.25 gives radius
  // 0.5.
  const float r = std::sqrt(Value());
  return {r * std::cos(a), r * std::sin(a)};
}

Quat Random::Rotation() {
  return Quat::Euler(Range(0.0f, 360.0f), Range(0.0f, 360.0f), Range(0.0f, 360.0f));
}

Random& Random::Global() {
  static Random global;
  return global;
}

}  // namespace engine
