#pragma once
// One shake of the camera: noise whose strength fades in, then fades out, then ends.
// Magnitude scales the strength; roughness is how fast the noise moves (changes per
// second). Plain data and maths, advanced by whoever owns it.

#include <cstdint>

#include "engine/math/vec.h"

namespace platform {

class CameraShakeInstance {
 public:
  /// fadeIn / fadeOut in seconds; 0 fades in at once / stops at once. `seed` picks the noise.
  CameraShakeInstance(float magnitude, float roughness, float fadeInSeconds, float fadeOutSeconds,
                      uint32_t seed);

  /// Influence of the strength on position (m per unit of magnitude) and on rotation
  /// (degrees per unit of magnitude), per axis.
  engine::Vec3 positionInfluence{0.15f, 0.15f, 0.15f};
  engine::Vec3 rotationInfluence{1.0f, 1.0f, 1.0f};

  /// Advances by `dt` seconds and returns the offsets at the new time.
  void Update(float dt);
  engine::Vec3 PositionOffset() const { return _position; }
  engine::Vec3 RotationOffset() const { return _rotation; }  // Euler degrees

  /// Starts fading out now over `seconds` (0 ends it at once).
  void StartFadeOut(float seconds);
  /// Current strength factor in [0, 1] (fade in, then out).
  float Fade() const { return _fade; }
  bool Finished() const { return _finished; }

  float Magnitude() const { return _magnitude; }
  float Roughness() const { return _roughness; }

  /// Smooth noise in [-1, 1] (1D gradient noise); exposed for tests.
  static float Noise(float x, uint32_t seed);

 private:
  float _magnitude, _roughness;
  float _fadeInSeconds, _fadeOutSeconds;
  float _fade;
  bool _fadingIn;
  bool _finished = false;
  float _tick = 0.0f;
  uint32_t _seed;
  engine::Vec3 _position, _rotation;
};

}  // namespace platform
