#pragma once
// ThrowableBlackHole: lands, freezes where it first touched something (no further contacts),
// opens with its effect and sound, and after ThrowableData::TimeToRemove seconds pulls
// everything within Radius towards itself every kPulseInterval seconds: each body gets an
// acceleration of Force (m/s², whatever its mass) towards the centre and dummies fall as
// ragdolls. Within kCoreRadius of the centre the pull eases off and no body keeps more than
// kCoreSpeed, so that the heap settles round the centre instead of churning through it (which
// costs the physics most and looks the same). A body slower than kCoreRestSpeed there has come
// to rest in the heap: it is held still where it is (PhysicsWorld::Hold) while the pull lasts, so
// that the heap is not woken as one island by every piece that falls onto it; what still moves
// piles onto the held ones. Anything that pushes a held body (a blast, a bullet) lets it go at
// once, and at the end of the pull (or when the black hole goes early, at a reset) every body it
// holds is let go where it lies and falls. The room light flashes and the camera shakes at each
// pulse. After the pulses it removes itself; it never explodes.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "weapons/throwable.h"

namespace engine {
class Collider;
class RigidBody;
}  // namespace engine

namespace Brakkon {

class ThrowableBlackHole : public Throwable {
  BRAKKON_COMPONENT(ThrowableBlackHole)

 public:
  /// Seconds of pulling, counted down in kPulseInterval steps in 32-bit floats (37 pulses).
  static constexpr float kTimeToSuck = 3.6f;
  static constexpr float kPulseInterval = 0.1f;
  static constexpr float kPulseLightIntensity = 20;
  static constexpr float kCoreRadius = 1.5f;     // m
  static constexpr float kCoreSpeed = 1.5f;      // m/s
  static constexpr float kCoreRestSpeed = 1.0f;  // m/s: slower bodies in the core are held
  static constexpr float kHoldRadius = 0.5f;     // m: bodies this near the centre are held
  static constexpr float kCoreSleepSpeed =
      0.3f;  // m/s: slower bodies there that cannot be held sleep
  static constexpr size_t kHeldReserve = 512;

  template <class F>
  static void DeclareFields(F& f) {
    Throwable::DeclareFields(f);
  }

  /// The base's, then a free-flying body: gravity on, not kinematic, continuous collision.
  void OnInitialiseWeapon(const engine::RaycastHit& hit) override;
  void CollisionStart(const engine::Collision& collision) override;
  /// One pull of everything in the radius. Returns the bodies pulled.
  int SuckObjects();
  /// Pulses the countdown gives: 37 with the constants above.
  static int PulseCount();
  /// Bodies held still in the heap now.
  int HeldCount() const;

  /// Lets go of every body it holds.
  void OnDisable() override;

 private:
  /// The wait, then the pulses, then the removal.
  engine::Routine Pull();
  /// Holds a body that has come to rest in the heap; false when the world refuses (a ragdoll's
  /// limb in its joints), and it is then put to sleep instead.
  bool HoldInHeap(engine::RigidBody& body);
  /// A pulled body sweeps only against static geometry while the pull lasts
  /// (PhysicsWorld::SetSweepStaticOnly): it flies in with the crowd.
  void SweepStaticOnly(engine::RigidBody& body);
  /// Lets go of the bodies it holds, and gives the pulled ones their full sweeps again.
  void LetGoOfHeap();

  /// Frozen at its first contact; later contacts of the same step change nothing.
  bool _frozen = false;
  /// The bodies it holds still, in the order it took them.
  std::vector<engine::Ref<engine::RigidBody>> _held;
  /// The bodies it marked to sweep against static geometry only.
  std::vector<engine::Ref<engine::RigidBody>> _swept;
};

}  // namespace Brakkon
