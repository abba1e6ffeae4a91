#pragma once
// DroneHarpoon: the launcher at the drone's nose (its forward axis aims). While loaded it
// draws a laser sight to what it points at; fired, it sends a HarpoonEnd along the sight,
// and when the head sticks it ties the head to the drone with a chain of rope segments, one
// per half metre, each a ball-and-socket joint to the one before, so the drone drags, lifts
// and swings what it hit (or is anchored to a wall). The next fire releases it; so does the
// hit object going (or being swapped for its broken version) and any rope element going.
// HarpoonEnd: the flying head, pinned by a fixed joint to what it first touches.
// Main thread only. Event: harpoon_hit (what: the object hit, empty for none).

#include <vector>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/core/scene_object.h"
#include "engine/math/vec.h"
#include "engine/physics/physics_types.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/line_renderer.h"
#include "engine/render/particle_system.h"

namespace engine {
class FixedJoint;
struct Collision;
}  // namespace engine

namespace Brakkon {

class Character;
class Drone;
class HarpoonEnd;

class DroneHarpoon : public engine::Component {
  BRAKKON_COMPONENT(DroneHarpoon)

 public:
  /// Rope segments per metre of the shot.
  static constexpr int kSegmentsPerMetre = 2;
  /// Extra weight each rope segment puts on the rotors, kg.
  static constexpr float kSegmentMass = 0.1f;
  static constexpr float kRange = 100;
  /// The tether that keeps the rope from stretching: N/m, N·s/m and metres of play.
  static constexpr float kTetherSpring = 600;
  static constexpr float kTetherDamper = 30;
  static constexpr float kTetherSlack = 0.1f;

  engine::Ref<Drone> drone;
  /// The body the rope starts from (the drone's); found on the parents when not set.
  engine::Ref<engine::RigidBody> rb;
  engine::Ref<engine::SceneObject> harpoonEnd, harpoonJoint;
  engine::Ref<engine::LineRenderer> line;
  engine::LayerMask mask = engine::kDefaultRaycastLayers;
  engine::Ref<engine::SceneObject> harpoonMesh;
  /// The line's colours as a sight and as a rope.
  engine::Color laser{1, 0.1f, 0.1f, 0.8f};
  engine::Color rope{0.25f, 0.2f, 0.15f, 1};
  engine::Ref<engine::ParticleSystem> laserPos;
  bool harpoonActive = false;
  engine::Ref<HarpoonEnd> harpoon;
  /// The rope in order: the launcher, each segment, the head; empty while there is none.
  std::vector<engine::Ref<engine::Transform>> joints;

  template <class F>
  static void DeclareFields(F& f) {
    f("rb", &DroneHarpoon::rb);
    f("harpoonEnd", &DroneHarpoon::harpoonEnd);
    f("harpoonJoint", &DroneHarpoon::harpoonJoint);
    f("line", &DroneHarpoon::line);
    f("mask", &DroneHarpoon::mask);
    f("harpoonMesh", &DroneHarpoon::harpoonMesh);
    f("laser", &DroneHarpoon::laser);
    f("rope", &DroneHarpoon::rope);
    f("laserPos", &DroneHarpoon::laserPos);
  }

  /// Shoots along the sight, or releases the harpoon that is out.
  void FireHarpoon();
  void DetachHarpoon();
  /// The head stuck; `hitRb` is the body it is pinned to (nullptr for a wall).
  void HarpoonImpact(engine::RigidBody* hitRb);
  void ProjectLaser();
  /// Rope segments between the launcher and the head (0 while none).
  int SegmentCount() const { return joints.size() < 2 ? 0 : static_cast<int>(joints.size()) - 2; }

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void SetLineColour(const engine::Color& colour);
  engine::Ref<Character> _harpoonedCharacter;
};

class HarpoonEnd : public engine::Component {
  BRAKKON_COMPONENT(HarpoonEnd)

 public:
  static constexpr float kSpeed = 30;

  engine::Ref<engine::FixedJoint> fj;
  engine::Ref<engine::SceneObject> impactedObject;
  engine::Ref<DroneHarpoon> harpoonBase;
  engine::Ref<engine::RigidBody> rb;
  bool impacted = false;

  template <class F>
  static void DeclareFields(F& f) {
    f("rb", &HarpoonEnd::rb);
  }

  void OnSpawn(DroneHarpoon& harpoon, const engine::Vec3& target);
  void OnCollisionEnter(const engine::Collision& collision) override;
};

}  // namespace Brakkon
