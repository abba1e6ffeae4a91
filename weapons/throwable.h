#pragma once
// Throwable: the base of everything lobbed from the player's position in an arc that lands
// on the touched point: a plain thrown object (a rock) and the charges. OnInitialiseWeapon
// plays the throw sound and takes the target; OnUseWeapon throws: from just below the camera
// (just above under upside-down gravity), with a random rotation, a spin and the ballistic
// velocity that reaches the target after distance / 20 seconds.
//
// A plain thrown object removes itself ThrowableData::TimeToRemove seconds after its first
// contact; the charges replace CollisionStart. A copy that is being removed (a room reset)
// ignores contacts, and its fuses and pulses end without acting. Main thread only.

#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/math/vec.h"
#include "engine/physics/collision.h"
#include "weapons/throwable_data.h"
#include "weapons/weapon.h"

namespace engine {
class Camera;
}

namespace Brakkon {

class Throwable : public Weapon {
  BRAKKON_COMPONENT(Throwable)

 public:
  /// Speed of the straight line from the start to the target that sets the flight time, m/s.
  static constexpr float kFlightSpeed = 20;
  /// Height of the start below (or, under upside-down gravity, above) the camera's parent, m.
  static constexpr float kSpawnDrop = 0.5f;

  ThrowableData throwableData;
  /// Marks a plain thrown rock; nothing depends on it.
  bool IsRock = false;
  /// The point the throw lands on.
  engine::Vec3 Target;

  template <class F>
  static void DeclareFields(F& f) {
    Weapon::DeclareFields(f);
    f("throwableData", &Throwable::throwableData);
    f("IsRock", &Throwable::IsRock);
    f("Target", &Throwable::Target);
  }

  Throwable() { timeToRemove = 4; }

  /// Plays the throw sound, aims at the hit point (the world origin for an empty hit) and
  /// takes the throwable's own body.
  void OnInitialiseWeapon(const engine::RaycastHit& hit) override;
  /// The throw.
  void OnUseWeapon() override;

  /// The start of the throw: the main camera's parent (or the camera), kSpawnDrop lower, or
  /// higher when gravity points up.
  engine::Vec3 SetSpawnPos() const;
  /// The launch velocity from `start` that reaches `target` after |target - start| / 20
  /// seconds under the current gravity (no drag). Zero when the two points coincide.
  static engine::Vec3 GetVelocityToTarget(const engine::Vec3& target, const engine::Vec3& start);

  /// Logs the landing on the first contact, then hands every contact to CollisionStart.
  void OnCollisionEnter(const engine::Collision& collision) final;
  /// The handler of a contact's start; the base starts CollisionTimedRemoval.
  virtual void CollisionStart(const engine::Collision& collision);
  /// Waits TimeToRemove seconds, then removes the throwable.
  engine::Routine CollisionTimedRemoval();

  void Awake() override;

 protected:
  /// The fuse of the timed and sticky charges: TimeToRemove seconds, then the explosion.
  engine::Routine TimedExplode();
  /// Starts TimedRemoval unless one is already running (contacts in space).
  void StartTimedRemovalOnce();
  /// True once the copy is being removed: what it started must not act any more.
  bool Removed() const;
  bool Landed() const { return _landed; }

 private:
  engine::Ref<engine::Camera> _camera;
  bool _landed = false;
  bool _removalStarted = false;
};

}  // namespace Brakkon
