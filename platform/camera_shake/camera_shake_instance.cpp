/*
 * Turns a seed and passing time into smooth camera offsets. Each Update moves the fade first, then
 * the place in the noise, then scales the noise by magnitude and fade; once finished, the offsets
 * stay zero. Nothing here is random at run time, so the same seed and time steps repeat the same
 * shake.
 */
#include "platform/camera_shake/camera_shake_instance.h"

#include <cmath>

#include "engine/math/mathf.h"

namespace platform {
namespace {

uint32_t Hash(int32_t i, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(i) * 0x27d4eb2du ^ seed * 0x165667b1u;
  h ^= h >> 15;
  h *= 0x85ebca6bu;
  h ^= h >> 13;
  h *= 0xc2b2ae35u;
  h ^= h >> 16;
  return h;
}

float Gradient(int32_t i, uint32_t seed) {
  return static_cast<float>(Hash(i, seed) & 0xffffu) / 32767.5f - 1.0f;  // [-1, 1]
}

}  // namespace

float CameraShakeInstance::Noise(float x, uint32_t seed) {
  const float fl = std::floor(x);
  const int32_t i = static_cast<int32_t>(fl);
  const float f = x - fl;
  // Each whole x adds its slope times the distance to it, so the noise is 0 there. Halfway between
  // slopes 1 and -1 both terms are 0.5, which the doubling below brings to 1.
  const float g0 = Gradient(i, seed) * f;
  const float g1 = Gradient(i + 1, seed) * (f - 1.0f);
  const float t = f * f * f * (f * (f * 6.0f - 15.0f) + 10.0f);
  // Gradient noise peaks near +-0.5; scale so that it fills [-1, 1].
  return engine::mathf::Clamp((g0 + (g1 - g0) * t) * 2.0f, -1.0f, 1.0f);
}

// The seed also sets the starting place: seed 10 begins at 7.31. Without a fade-in the strength
// starts at 1.
CameraShakeInstance::CameraShakeInstance(float magnitude, float roughness, float fadeInSeconds,
                                         float fadeOutSeconds, uint32_t seed)
    : _magnitude(magnitude),
      _roughness(roughness),
      _fadeInSeconds(fadeInSeconds > 0.0f ? fadeInSeconds : 0.0f),
      _fadeOutSeconds(fadeOutSeconds > 0.0f ? fadeOutSeconds : 0.0f),
      _fade(fadeInSeconds > 0.0f ? 0.0f : 1.0f),
      _fadingIn(fadeInSeconds > 0.0f),
      _tick(static_cast<float>(seed % 1000u) * 0.731f),
      _seed(seed) {}

void CameraShakeInstance::StartFadeOut(float seconds) {
  _fadingIn = false;
  // The fade falls from where it stands: at 0.5, a 2 s fade-out ends after 1 s.
  _fadeOutSeconds = seconds > 0.0f ? seconds : 0.0f;
  if (_fadeOutSeconds == 0.0f) {
    _fade = 0.0f;
    _finished = true;
    _position = _rotation = {};
  }
}

void CameraShakeInstance::Update(float dt) {
  if (_finished) return;
  if (dt < 0.0f) dt = 0.0f;
  if (_fadingIn) {
    _fade += dt / _fadeInSeconds;
    if (_fade >= 1.0f) {
      // A one-off shake turns straight from fading in to fading out.
      _fade = 1.0f;
      _fadingIn = false;
    }
  } else if (_fadeOutSeconds > 0.0f) {
    _fade -= dt / _fadeOutSeconds;
  } else {
    // With no fade-out time the shake ends at the first update after the fade-in.
    _fade = 0.0f;
  }
  if (!_fadingIn && _fade <= 0.0f) {
    _fade = 0.0f;
    _finished = true;
    _position = _rotation = {};
    return;
  }
  _tick += dt * _roughness;
  const float amount = _magnitude * _fade;
  // A separate seed for each axis keeps the camera from moving along one diagonal.
  const engine::Vec3 n{Noise(_tick, _seed), Noise(_tick, _seed + 101u), Noise(_tick, _seed + 202u)};
  _position = engine::Vec3::Scale(n, positionInfluence) * amount;
  _rotation = engine::Vec3::Scale(n, rotationInfluence) * amount;
}

}  // namespace platform
