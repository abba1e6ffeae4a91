#pragma once
// DestroyPlanetSecret: the space room's secret. A touch on the upper part of its object
// (more than 1.6 m above the object's origin) while no weapon is selected fires it once: a
// sound and a shot, and `wait` seconds later the planet outside starts to break up, the
// global shader value "_PlanetKill" rising by 0.2 a second (the planet's material shows
// it). Enabling the object puts the planet back whole; the shot is never re-armed, so it
// fires once per copy of the room. Writes planet_secret when it fires.

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_clip_field.h"
#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/math/vec.h"
#include "engine/render/particle_system.h"

namespace Brakkon {

class DestroyPlanetSecret : public engine::Component {
  BRAKKON_COMPONENT(DestroyPlanetSecret)

 public:
  /// Touches must land this far above the object's origin (m).
  static constexpr float kUpperPartHeight = 1.6f;
  /// How fast the planet breaks up ("_PlanetKill" per second).
  static constexpr float kKillPerSecond = 0.2f;

  engine::AudioClipHandle fireSound;
  engine::Ref<engine::ParticleSystem> shootParticles;
  bool fired = false;
  /// Seconds between the shot and the start of the break-up.
  float wait = 0.6f;

  template <class F>
  static void DeclareFields(F& f) {
    f("fireSound", &DestroyPlanetSecret::fireSound);
    f("shootParticles", &DestroyPlanetSecret::shootParticles);
    f("wait", &DestroyPlanetSecret::wait);
  }

  /// A touch pressed at `screen` (pixels): fires when it lands on this object's upper part
  /// and no weapon is selected. Returns whether it fired.
  bool TouchPressed(engine::Vec2 screen);
  /// Fires the shot (once); the break-up follows after `wait`.
  void Fire();
  /// The planet's break-up so far (the global "_PlanetKill").
  static float PlanetKill();

  void OnEnable() override;
  void Update() override;
};

}  // namespace Brakkon
