#pragma once
// Laser: a hold-to-fire beam from just below the camera to the touched point. While the
// finger is held the weapon controller initialises and uses the same instance every frame
// with the current aim: the beam and its hum run, and the sparks at the far end (a particle
// system carrying LaserImpact) break, cut and push what they strike. Releasing stops beam,
// sparks and hum; the instance waits for the next hold.
//
// The laser's direct children carry its parts by tag: "LaserBeam" (the beam's particle
// system, optionally with a LineRenderer for its core) and "LaserBeamImpact" (the sparks).
// Main thread only.

#include <string_view>

#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/math/vec.h"
#include "engine/render/line_renderer.h"
#include "engine/render/particle_system.h"
#include "weapons/weapon.h"
#include "weapons/weapon_loop_sound.h"

namespace Brakkon {

class Laser : public Weapon {
  BRAKKON_COMPONENT(Laser)

 public:
  static constexpr std::string_view kBeamTag = "LaserBeam";
  static constexpr std::string_view kImpactTag = "LaserBeamImpact";
  /// How far short of the aimed point the sparks start, so that they meet the surface.
  static constexpr float kImpactStandOff = 0.05f;

  /// The point the beam aims at this frame.
  engine::Vec3 Target;
  /// This frame's hit is on a trigger collider: the beam shows, the sparks do not move.
  bool IsTrigger = false;

  template <class F>
  static void DeclareFields(F& f) {
    Weapon::DeclareFields(f);
    f("Target", &Laser::Target);
    f("IsTrigger", &Laser::IsTrigger);
  }

  /// Moves to SetSpawnPos(), takes the aim and finds the beam, sparks and sound once.
  void OnInitialiseWeapon(const engine::RaycastHit& hit) override;
  /// Runs beam and hum, faces Target and, unless IsTrigger, puts the sparks there.
  void OnUseWeapon() override;
  /// Stops beam, sparks and hum, then tells the controller the hold has ended.
  void OnExitWeapon() override;

  /// Where the beam starts: below the camera rig.
  engine::Vec3 SetSpawnPos() const;

  engine::ParticleSystem* BeamParticles() const { return _beamParticleSystem.Get(); }
  engine::ParticleSystem* ImpactParticles() const { return _impactParticleSystem.Get(); }
  bool IsFiring() const { return _firing; }

 private:
  void FetchParts();

  engine::Ref<engine::ParticleSystem> _beamParticleSystem;
  engine::Ref<engine::ParticleSystem> _impactParticleSystem;
  engine::Ref<engine::LineRenderer> _beamLine;
  WeaponLoopSound _beamAudioSource;
  bool _fetched = false;
  bool _firing = false;
};

}  // namespace Brakkon
