#pragma once
// Tornado: a funnel the player drops on the room. It stands 0.75 m above the floor plane
// where it was tapped and wanders for `life` seconds, picking a new point nearby every two to
// four seconds. Every rigid body that enters its trigger is caught (a dummy falls over first):
// it gets a spring to the funnel's axis and, while it is within the funnel's radius, a swirl
// that lifts it round and up (TornadoImpacted); a caught body further out is pulled in
// instead. For the first and last second the pull and the radius test are ramped. When its
// life runs out it drops everything, stops its dust, fades out and removes itself three
// seconds later. Radius and Force (the spring) follow the player's customisation; data.Speed
// is how fast it follows its wander point.
//
// The funnel's mesh material carries the float "Alpha" (fade in over a second, out over
// two); renderers below the funnel's mesh fade with it. Main thread only.

#include <vector>

#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/math/vec.h"
#include "engine/physics/collider.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "weapons/tornado_impacted.h"
#include "weapons/weapon.h"

namespace engine {
class Material;
}  // namespace engine

namespace Brakkon {

class Tornado : public Weapon {
  BRAKKON_COMPONENT(Tornado)

 public:
  /// The funnel's base height above the world's floor plane (m).
  static constexpr float kBaseHeight = 0.75f;
  /// Height scale of the trigger (its width is the radius).
  static constexpr float kTriggerHeightScale = 1.5f;
  /// Seconds between running out of life and removal.
  static constexpr float kRemovalDelay = 3;

  // ---- Set in content files ----
  engine::Ref<engine::MeshRenderer> mesh;
  std::vector<engine::Ref<engine::ParticleSystem>> particles;
  /// Remaining lifetime, seconds; counts down while active.
  float life = 10;
  engine::Vec3 rotationAxis{0, 1, 0};
  /// Upward tilt of the swirl, degrees.
  float lift = 45;
  /// Magnitude of the swirl force (N).
  float rotationStrength = 50;
  /// Half-width (m) of the square each wander point is drawn from, around where it stands.
  float movementDistance = 15;
  /// Wander points stay within this distance (m) of the world origin along x and z; 0 keeps
  /// them unbounded. A room sets it so that the funnel stays inside its walls.
  float wanderHalfExtent = 0;
  /// The funnel's trigger volume (a child scaled from the radius).
  engine::Ref<engine::Collider> thisTrigger;

  // ---- State ----
  float maxLife = 0;
  std::vector<engine::Ref<TornadoImpacted>> impactedObjects;
  double moveTime = 0;
  engine::Vec3 newPosition;
  bool active = false;

  template <class F>
  static void DeclareFields(F& f) {
    Weapon::DeclareFields(f);
    f("mesh", &Tornado::mesh);
    f("particles", &Tornado::particles);
    f("life", &Tornado::life);
    f("rotationAxis", &Tornado::rotationAxis);
    f("lift", &Tornado::lift);
    f("rotationStrength", &Tornado::rotationStrength);
    f("movementDistance", &Tornado::movementDistance);
    f("wanderHalfExtent", &Tornado::wanderHalfExtent);
    f("thisTrigger", &Tornado::thisTrigger);
    f("maxLife", &Tornado::maxLife);
    f("moveTime", &Tornado::moveTime);
    f("newPosition", &Tornado::newPosition);
    f("active", &Tornado::active);
  }

  float GetStrength() const { return rotationStrength; }
  const engine::Vec3& GetRotationAxis() const { return rotationAxis; }
  /// The funnel's material (its own copy), once used.
  engine::Material* FunnelMaterial() const { return _materials.empty() ? nullptr : _materials[0]; }

  /// Sizes the trigger, stands at (hit x, kBaseHeight, hit z), kinematic.
  void OnInitialiseWeapon(const engine::RaycastHit& hit) override;
  /// Starts: first wander point, a long camera shake, the sound and the dust.
  void OnUseWeapon() override;
  /// Picks the next wander point and when to pick again (2, 3 or 4 s from now).
  void SetMovePosition();

  void Update() override;
  void FixedUpdate() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerStay(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;

 private:
  /// The object a caught collider stands for: the object of the body it belongs to.
  static engine::SceneObject* CaughtObject(engine::Collider& other);
  void Drop(engine::Collider& other);
  void SetAlpha(float alpha);
  float Alpha() const;
  engine::Routine RemoveLater();

  /// The funnel's material first, then those of the renderers below it (the funnel's layers),
  /// which fade with it.
  std::vector<engine::Material*> _materials;
};

}  // namespace Brakkon
