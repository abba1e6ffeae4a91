#pragma once
// A jointed dummy: idles, flinches, falls as a ragdoll, gets up again or dies.
//
// The root carries Character, an Animator, the get-up blender (platform::RagdollGetUp), a
// rigid body and one collider, and is tagged "Ragdoll"; each limb below carries a rigid
// body, exactly one collider, a character joint to its parent limb and a CharacterComponent,
// and is tagged "RagdollComponent". The k-th rigid body and the k-th collider found in
// hierarchy order belong to the same body part. Main thread only.

#include <cstdint>
#include <string_view>
#include <vector>

#include "characters/character_data.h"
#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/math/vec.h"
#include "engine/physics/rigid_body.h"

namespace engine {
class Animator;
class CharacterJoint;
class Collider;
class MeshRenderer;
class Transform;
struct Collision;
}  // namespace engine

namespace platform {
class RagdollGetUp;
}

namespace Brakkon {

class CharacterHitSplash;

class CharacterComponent;

class Character : public engine::Component {
  BRAKKON_COMPONENT(Character)

 public:
  static constexpr std::string_view RagdollTag = "Ragdoll";
  static constexpr std::string_view RagdollComponentTag = "RagdollComponent";
  /// The flinch layer of the animator.
  static constexpr int kFlinchLayer = 1;
  /// Seconds between the get-up routine's stillness checks.
  static constexpr float kWaitCheckRigidbodySleep = 0.3f;

  /// Set while the drone's harpoon holds the character; a harpooned character stays down.
  bool _harpooned = false;
  /// The shared settings (content: {"template": "Characters/DummyData"}).
  engine::Ref<CharacterData> _data;
  /// The idle animation to start with; 0 or less keeps the animator's default.
  int32_t _idleAni = 0;
  float _defaultHp = 100;
  float _currentHp = 100;
  /// An object the dummy holds, kinematic until the first fall drops it (may be absent).
  engine::Ref<engine::RigidBody> _heldObjectRigidbody;
  engine::Ref<engine::Transform> _heldObjectTransform;
  bool _randomizeIdleAnimations = true;
  int32_t _hitPerSecondBeforeFallingDown = 3;
  bool _getUpAfterFallingDown = true;

  // ---- State (looked up or reset when the component is created) ----
  engine::Ref<engine::Animator> _animator;
  engine::Ref<engine::RigidBody> _rb;
  std::vector<engine::Ref<engine::RigidBody>> _ragdollRigidbodies;
  std::vector<engine::Ref<engine::Collider>> _colliders;
  std::vector<engine::Ref<engine::MeshRenderer>> segmentedParts;
  /// Every character joint of the hierarchy, found when the component is created.
  std::vector<engine::Ref<engine::CharacterJoint>> _joints;
  engine::Ref<platform::RagdollGetUp> _getUp;
  bool _ragdoll = false;
  /// Seconds until the next random idle change.
  float _wait = 0;
  /// The pending strength of a flinch, 0..1.
  float hit = 0;
  /// Game times of the qualifying hits of the last second.
  std::vector<float> _gotHitTime;
  engine::Vec3 lastGravity;
  /// The damage id of the shot that last knocked the character down by repeated hits.
  uint64_t damageIdTracker = 0;
  /// The flinch direction: x sideways, y height of the hit above the root, z front/back.
  engine::Vec3 hitValues;

  template <class F>
  static void DeclareFields(F& f) {
    f("_harpooned", &Character::_harpooned);
    f("_data", &Character::_data);
    f("_idleAni", &Character::_idleAni);
    f("_heldObjectRigidbody", &Character::_heldObjectRigidbody);
    f("_heldObjectTransform", &Character::_heldObjectTransform);
    f("_randomizeIdleAnimations", &Character::_randomizeIdleAnimations);
    f("_hitPerSecondBeforeFallingDown", &Character::_hitPerSecondBeforeFallingDown);
    f("_getUpAfterFallingDown", &Character::_getUpAfterFallingDown);
  }

  /// Falls over with no push: TurnToRagdoll(0, own position, 0, false, false).
  void TurnToRagdoll();
  /// Falls over; with explosiveForce and |force| > 0.001 every jointed limb is pushed by an
  /// explosion of `force` (N) at `position` with radius `distance` (m). breakJointOnHit has
  /// no effect.
  void TurnToRagdoll(float force, const engine::Vec3& position, float distance, bool explosiveForce,
                     bool breakJointOnHit);
  /// An explosion reaching the character: takes `damage`, loosens the joints when that kills,
  /// and falls with an explosive push. Acts on ragdolls and dead characters too.
  void BlastRagdoll(float force, const engine::Vec3& position, float distance, float damage);

  /// A limb's collision, judged for damage.
  void PassCollision(const engine::Collision& collision, float damageMultiplier);
  /// Judges a hit at `contactPoint` by `other` (a weapon hurts, anything else does not).
  void CollisionCheck(const engine::Vec3& contactPoint,
                      const engine::Vec3& collisionRelativeVelocity, float damageMultiplier,
                      const engine::Collider* other = nullptr);
  /// One chance in ten to fall over.
  void EarthquakeCheck();
  /// Sets the animator bool "Earthquake".
  void SetEarthQuakeAnimation(bool earthquakeAnimation);
  /// Drops the held object (once): it keeps its world placement under the character's parent
  /// and turns dynamic.
  void DropObject();
  /// Break force and torque of every character joint of the hierarchy become 200.
  void BreakableCharacterJoint();
  /// A flinch towards `pos` of strength force / 50 (full above 50).
  void ApplyForce(const engine::Vec3& pos, float force);
  /// Counts a qualifying hit now and forgets those more than a second old.
  void AddHitTime();
  /// Back to animation once the get-up blend has finished.
  void RevertRagdoll();
  /// The get-up routine: waits until every body part is still (and not harpooned).
  engine::Routine GetUpIfStationary();

  bool IsAlive() const { return _currentHp >= 0.00001f; }
  void SetHealthZero() { _currentHp = 0; }
  void SetHarpooned(bool harpooned) { _harpooned = harpooned; }
  bool IsHarpooned() const { return _harpooned; }
  bool IsRagdoll() const { return _ragdoll; }
  /// Stores the current gravity as the last seen one.
  void AssignLastGravity();
  /// Handler of RoomController::onResetRoomE: the reset's own gravity change does not count.
  void ResetRoom();
  /// Writes "character_died" to the event log, once per character.
  void LogDied();
  /// A limb whose joint broke leaves the character with everything below it: it lies where
  /// it is, moved by physics alone, and is no longer a body part (a get-up would otherwise
  /// pull it back onto the body).
  void DetachLimb(CharacterComponent& limb);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void LateUpdate() override;

  /// False once the dummy has lost a limb it stands on (between its hips and head, or a leg):
  /// it lies where it fell and never gets up again.
  bool CanStand() const { return _canStand; }

 private:
  bool InGetUpState() const;
  bool AnyBodyMoving() const;
  /// Whether `part` (a body part still on the character) carries the dummy when it stands:
  /// it holds the head up, or it is a leg.
  bool CarriesWeight(const engine::Transform& part) const;
  /// The body part highest above the root when the dummy is created (its head).
  engine::Ref<engine::Transform> _head;
  /// Shows a weapon's hit that hurt (absent on dummies without one).
  engine::Ref<CharacterHitSplash> _hitSplash;
  bool _hitSplashFound = false;
  /// Finds the splash and makes its room (colour, particle buffer) once.
  void FindHitSplash();
  void ShowHit(const engine::Vec3& point, const engine::Vec3& relativeVelocity);
  /// Room made when the dummy is created for what a limb takes with it when it comes off, so
  /// that losing one allocates nothing.
  void ReserveForDetaching();
  std::vector<engine::RigidBody*> _detachedBodies;
  std::vector<CharacterComponent*> _detachedParts;
  bool _canStand = true;

  int _idDummyIdle = -1, _idOffset = -1, _idXHit = -1, _idYHit = -1, _idZHit = -1;
  int _idEarthquake = -1;
  bool _diedLogged = false;
};

}  // namespace Brakkon
