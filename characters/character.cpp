/*
 * Runs a dummy that is either animated or a ragdoll, with _ragdoll telling which. Collisions come
 * in through PassCollision and CollisionCheck, blasts through BlastRagdoll; they cost hit points,
 * make it flinch or hand it to physics in TurnToRagdoll. That starts a routine which waits until
 * the bodies lie still and then tells RagdollGetUp to raise the dummy, and LateUpdate calls
 * RevertRagdoll once it reports being animated. Awake fills the lists of bodies, colliders, parts
 * and joints that these steps share, and DetachLimb shrinks them when a limb leaves.
 */
#include "characters/character.h"

#include <algorithm>
#include <cmath>

#include "characters/character_component.h"
#include "characters/character_data.h"
#include "characters/character_hit_splash.h"
#include "engine/animation/animator.h"
#include "engine/core/engine.h"
#include "engine/core/event_log.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene_object.h"
#include "engine/math/mathf.h"
#include "engine/physics/character_joint.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "platform/ragdoll_getup/ragdoll_get_up.h"
#include "weapons/weapon.h"
#include "world/room_controller.h"

namespace Brakkon {
namespace {

// Both names must match states on the animator's layer 0. If they don't, InGetUpState stays false
// and hits can start a flinch in the middle of a get-up.
constexpr std::string_view kGetUpFromBackState = "stand_up_from_back_3";
constexpr std::string_view kGetUpFromBellyState = "standing_up_from_belly_2";
constexpr float kGravityEpsilon = 0.0001f;
constexpr float kStillSpeed = 0.2f;
constexpr float kSpinSpeed = 0.2f;
constexpr float kJointStrengthWhenDead = 200;

// Depth-first walk in hierarchy order that leaves out one subtree (the held object, which
// is not a body part and leaves the character when dropped).
template <class T>
void CollectBelow(const engine::Transform& t, const engine::Transform* skip,
                  std::vector<engine::Ref<T>>& out) {
  // Returning before the children are visited leaves out the whole held subtree. With a null skip
  // nothing is left out.
  if (&t == skip) return;
  std::vector<T*> here;
  t.GetSceneObject().GetComponents(here);
  for (T* c : here)
    out.emplace_back(c);
  for (const engine::Transform* child : t.Children())
    CollectBelow(*child, skip, out);
}

}  // namespace

// ---- Creation ----

void Character::Awake() {
  // If lastGravity still held 0, the first LateUpdate would take a normal gravity of -9.81 for a
  // turn and drop the dummy at once.
  AssignLastGravity();
  _getUp = GetComponent<platform::RagdollGetUp>();

  engine::Random& random = engine::Random::Global();
  _wait = random.Range(4.0f, 19.5f);
  if (const CharacterData* data = _data.Get()) _defaultHp = data->_defaultHp;
  _currentHp = _defaultHp;

  _animator = GetComponent<engine::Animator>();
  _rb = GetComponent<engine::RigidBody>();
  const engine::Transform* held = _heldObjectTransform.Get();
  _ragdollRigidbodies.clear();
  _colliders.clear();
  segmentedParts.clear();
  // Bodies and colliders are later paired by index. That works because both walks use the same
  // order, and it needs one body and one collider on each part: an extra collider would shift the
  // pairs after it.
  CollectBelow(GetTransform(), held, _ragdollRigidbodies);
  CollectBelow(GetTransform(), held, _colliders);
  CollectBelow(GetTransform(), held, segmentedParts);
  _joints.clear();
  CollectBelow(GetTransform(), held, _joints);
  _head = nullptr;
  float highest = -1e30f;
  // The head is the body highest in the dummy's own space, so a tilted or upside-down placement
  // doesn't change the choice. The root's body is skipped; with no other body _head stays null.
  for (const engine::Ref<engine::RigidBody>& r : _ragdollRigidbodies) {
    const engine::RigidBody* body = r.Get();
    if (!body || &body->GetSceneObject() == &GetSceneObject()) continue;
    engine::Transform& part = body->GetTransform();
    const float height = GetTransform().InverseTransformPoint(part.GetPosition()).y;
    if (height > highest) {
      highest = height;
      _head = &part;
    }
  }
  _canStand = true;
  const std::string& path = GetSceneObject().Path();
  if (!_data)
    engine::Log::Warning(engine::Log::Join("Character '", path,
                                           "': no CharacterData; default hit points, no colour"));
  if (!_getUp)
    engine::Log::Warning(
        engine::Log::Join("Character '", path, "': no RagdollGetUp; it will not get up again"));
  if (!_animator)
    engine::Log::Warning(engine::Log::Join("Character '", path, "': no Animator; it stands still"));
  if (const CharacterData* data = _data.Get()) {
    for (const engine::Ref<engine::MeshRenderer>& r : segmentedParts)
      if (engine::MeshRenderer* renderer = r.Get())
        renderer->GetMaterial()->SetColor("_DummyColour", data->_colour);
  }

  if (engine::Animator* animator = _animator.Get()) {
    _idDummyIdle = animator->GetParameterId("DummyIdle");
    _idOffset = animator->GetParameterId("Offset");
    _idXHit = animator->GetParameterId("XHit");
    _idYHit = animator->GetParameterId("YHit");
    _idZHit = animator->GetParameterId("ZHit");
    _idEarthquake = animator->GetParameterId("Earthquake");
    if (_idleAni > 0) {
      animator->SetInteger(_idDummyIdle, _idleAni);
      animator->SetFloat(_idOffset, random.Range(0.0f, 0.99f));
    }
  }
  _gotHitTime.clear();
  _gotHitTime.reserve(16);
  // Preparing the splash now keeps that work out of the first hit.
  FindHitSplash();
  ReserveForDetaching();
}

// Makes room ahead of time so that DetachLimb need not allocate in the middle of a fight. It
// counts _joints, so Awake calls it after that list is filled.
void Character::ReserveForDetaching() {
  // Every body and limb of the tree, the held object's too, may leave with a limb.
  std::vector<engine::RigidBody*> bodies;
  GetSceneObject().GetComponentsInChildren(bodies, true);
  std::vector<CharacterComponent*> parts;
  GetSceneObject().GetComponentsInChildren(parts, true);
  _detachedBodies.reserve(bodies.size());
  _detachedParts.reserve(parts.size());
  // A limb that comes off joins the dummy's parent: room for each jointed one beside what the
  // parent holds (each dummy adds its own, several may share a parent).
  if (engine::Transform* parent = GetTransform().GetParent())
    parent->ReserveChildren(parent->Children().capacity() + _joints.size());
}

void Character::OnEnable() {
  RoomController::onResetRoomE.Subscribe(this, &Character::ResetRoom);
}

void Character::OnDisable() {
  RoomController::onResetRoomE.Unsubscribe(this, &Character::ResetRoom);
}

void Character::AssignLastGravity() {
  lastGravity = engine::Physics::GetGravity();
}

void Character::ResetRoom() {
  // Takes over the present gravity, so that a value already restored by the reset is not seen by
  // LateUpdate as a turn.
  AssignLastGravity();
}

// ---- Every frame ----

bool Character::InGetUpState() const {
  const engine::Animator* animator = _animator.Get();
  return animator && (animator->IsInState(0, kGetUpFromBackState) ||
                      animator->IsInState(0, kGetUpFromBellyState));
}

void Character::Update() {
  // A ragdoll is driven by physics and a dead dummy stays down, so neither flinches nor changes
  // its idle.
  if (_ragdoll || _currentHp <= 0) return;
  const float dt = GetEngine().GetClock().DeltaTime();
  engine::Animator* animator = _animator.Get();

  if (animator) {
    // Flinch build-up: a full flinch rises within about 0.05 s...
    if (!InGetUpState() && hit > 0) {
      // The fade below runs in the same frame. At 60 frames a second each frame adds 0.333 and
      // loses 0.033, so a hit of 1 is reached in the fourth frame; hit then becomes 0 and only the
      // fade is left.
      const float weight = animator->GetLayerWeight(kFlinchLayer) + 20 * dt;
      animator->SetLayerWeight(kFlinchLayer, weight);
      if (animator->GetLayerWeight(kFlinchLayer) >= hit) hit = 0;
    }
    // ...and fades over about half a second.
    const float weight = animator->GetLayerWeight(kFlinchLayer);
    if (weight > 0) {
      const float k = 10 * dt;
      // Blends towards the newest hit direction by a sixth of the gap per frame at 60 frames a
      // second, so a second blow from another side doesn't snap the pose.
      animator->SetFloat(_idXHit, engine::mathf::Lerp(animator->GetFloat(_idXHit), hitValues.x, k));
      animator->SetFloat(_idYHit, engine::mathf::Lerp(animator->GetFloat(_idYHit), hitValues.y, k));
      animator->SetFloat(_idZHit, engine::mathf::Lerp(animator->GetFloat(_idZHit), hitValues.z, k));
      animator->SetLayerWeight(kFlinchLayer, std::max(0.0f, weight - 2 * dt));
    }
  }

  // The root body turning faster than the threshold means the dummy has been knocked off balance,
  // so it falls without any added push.
  if (engine::RigidBody* rb = _rb.Get(); rb && rb->GetAngularVelocity().Length() > kSpinSpeed) {
    TurnToRagdoll(0, engine::Vec3::Zero(), 0, false, false);
    return;
  }

  if (_randomizeIdleAnimations) {
    if (_wait > 0) {
      _wait -= dt;
    } else {
      engine::Random& random = engine::Random::Global();
      _wait = random.Range(4.1f, 18.9f);
      if (animator) animator->SetInteger(_idDummyIdle, random.Range(1, 6));
    }
  }
}

void Character::LateUpdate() {
  // Only the vertical part counts, so sideways gravity is treated as none. A change from 9.81 to
  // -9.81 makes the dummy fall; one from -9.81 to -3 does not.
  const float g = engine::Physics::GetGravity().y;
  const float l = lastGravity.y;
  constexpr float e = kGravityEpsilon;
  // Falls when gravity turns downward or upward from another direction, and again every
  // frame while there is (almost) none.
  if ((g <= -e && l >= -e) || (g >= e && l <= e) || (g >= -e && g <= e)) TurnToRagdoll();
  // _ragdoll stays true between the request to get up and this point, so until then Update and
  // CollisionCheck leave the dummy alone.
  if (const platform::RagdollGetUp* getUp = _getUp.Get(); getUp && getUp->IsAnimated() && _ragdoll)
    RevertRagdoll();
  // Must come last, since the test above needs the value from the previous frame.
  AssignLastGravity();
}

// ---- Falling and getting up ----

void Character::TurnToRagdoll() {
  TurnToRagdoll(0, GetTransform().GetPosition(), 0, false, false);
}

// May be called again while the dummy is already down: it pushes again and restarts the wait, but
// the event is written only for a new fall.
void Character::TurnToRagdoll(float force, const engine::Vec3& position, float distance,
                              bool explosiveForce, bool /*breakJointOnHit*/) {
  DropObject();
  const bool wasRagdoll = _ragdoll;
  if (platform::RagdollGetUp* getUp = _getUp.Get()) getUp->SetRagdolled(true);
  _ragdoll = true;
  engine::Animator* animator = _animator.Get();
  if (animator) animator->SetLayerWeight(kFlinchLayer, 0);
  if (engine::RigidBody* rb = _rb.Get()) rb->isKinematic = true;

  // The absolute value lets a negative force through as well, which pulls inwards.
  const bool push = explosiveForce && std::fabs(force) > 0.001f;
  const size_t count = std::min(_ragdollRigidbodies.size(), _colliders.size());
  for (size_t k = 0; k < count; ++k) {
    engine::RigidBody* body = _ragdollRigidbodies[k].Get();
    if (!body) continue;
    engine::Collider* collider = _colliders[k].Get();
    // The root's own collider and the animator are switched off here, otherwise they would compete
    // with the limbs. This relies on the root's body being in the list.
    if (&body->GetSceneObject() == &GetSceneObject()) {
      if (collider) collider->SetEnabled(false);
      if (animator) animator->SetEnabled(false);
      continue;
    }
    body->isKinematic = false;
    if (collider) collider->SetEnabled(true);
    // Only jointed bodies are pushed directly; a body without a joint of its own is dragged along
    // by those attached to it.
    if (push && body->GetComponent<engine::CharacterJoint>())
      body->AddExplosionForce(force, position, distance);
  }

  // Stopping first leaves at most one get-up routine. Without gravity LateUpdate comes here every
  // frame, so the wait keeps starting over and the dummy stays down.
  StopAllRoutines();
  if (!wasRagdoll)
    engine::EventLog::Write("character_ragdoll", {{"character", GetSceneObject().GetName()}});
  if (_currentHp >= 0.001f && _getUpAfterFallingDown && _canStand)
    StartRoutine(GetUpIfStationary());
}

bool Character::AnyBodyMoving() const {
  for (const engine::Ref<engine::RigidBody>& r : _ragdollRigidbodies) {
    const engine::RigidBody* body = r.Get();
    if (body && body->GetVelocity().Length() >= kStillSpeed) return true;
  }
  return false;
}

// Looks again at fixed intervals, not every frame. A new fall, RevertRagdoll or the loss of a
// weight-bearing limb stops the routine from outside.
engine::Routine Character::GetUpIfStationary() {
  co_await engine::WaitSeconds(kWaitCheckRigidbodySleep);
  // Also while gravity does not pull down: a dummy lying on the ceiling has no floor to
  // stand on (a change of gravity drops it again anyway).
  while (AnyBodyMoving() || _harpooned || !(engine::Physics::GetGravity().y < -kGravityEpsilon))
    co_await engine::WaitSeconds(kWaitCheckRigidbodySleep);
  // This second check is needed: on a deadly hit CollisionCheck calls TurnToRagdoll before it
  // subtracts the damage, so the routine has started although the dummy is dead by now.
  if (_currentHp >= 0.001f && _canStand) {
    engine::EventLog::Write("character_getup", {{"character", GetSceneObject().GetName()}});
    if (platform::RagdollGetUp* getUp = _getUp.Get()) getUp->SetRagdolled(false);
  }
}

// Gives the body back to animation: the listed bodies turn kinematic and their colliders, the
// root's included, are enabled. Clearing hit keeps an old flinch from starting on the risen dummy.
void Character::RevertRagdoll() {
  _ragdoll = false;
  if (engine::RigidBody* rb = _rb.Get()) rb->isKinematic = true;
  const size_t count = std::min(_ragdollRigidbodies.size(), _colliders.size());
  for (size_t k = 0; k < count; ++k) {
    if (engine::RigidBody* body = _ragdollRigidbodies[k].Get()) body->isKinematic = true;
    if (engine::Collider* collider = _colliders[k].Get()) collider->SetEnabled(true);
  }
  StopAllRoutines();
  if (engine::Animator* animator = _animator.Get()) animator->SetLayerWeight(kFlinchLayer, 0);
  hit = 0;
}

void Character::DropObject() {
  engine::Transform* held = _heldObjectTransform.Get();
  if (!held) return;
  // The object keeps its place in the world and becomes a sibling of the dummy. Clearing the
  // reference afterwards makes later calls return at once.
  held->SetParent(GetTransform().GetParent(), true);
  if (engine::RigidBody* body = _heldObjectRigidbody.Get()) body->isKinematic = false;
  _heldObjectTransform = nullptr;
}

// ---- Damage ----

void Character::PassCollision(const engine::Collision& collision, float damageMultiplier) {
  const engine::Vec3 point =
      collision.ContactCount() > 0 ? collision.GetContact(0).point : GetTransform().GetPosition();
  CollisionCheck(point, collision.relativeVelocity, damageMultiplier, collision.collider);
}

void Character::CollisionCheck(const engine::Vec3& contactPoint,
                               const engine::Vec3& collisionRelativeVelocity,
                               float damageMultiplier, const engine::Collider* other) {
  // A dummy that is down takes no damage from collisions; only BlastRagdoll still hurts it.
  if (_currentHp <= 0 || _ragdoll) return;

  const Weapon* weapon = nullptr;
  if (other) {
    // The root is tried first, for weapons whose collider sits on a child, then the collider's own
    // object, for weapons placed under something else.
    weapon = other->GetTransform().GetRoot()->GetSceneObject().GetComponent<Weapon>();
    if (!weapon) weapon = other->GetComponent<Weapon>();
  }
  float force = collisionRelativeVelocity.Length();
  float damage = 0;
  float distance = 0;
  bool explosive = false;
  // Without a weapon damage stays 0 and the method returns below, so bumping into furniture does
  // no harm.
  if (weapon) {
    force = weapon->data.Force;
    damage = weapon->data.Damage;
    distance = weapon->data.Radius;
    explosive = weapon->data.ExplosiveForce;
  }
  damage *= damageMultiplier;

  // Counted before the damage id is compared, so hits refused by that test still add to the hits
  // per second.
  if (damage >= 0.99f) AddHitTime();
  if (damage <= 0.001f || damageIdTracker >= Weapon::DamageId()) return;

  if (damage >= _currentHp || _currentHp <= 0) {
    // The joints get their new strength before the push, so the killing blow itself already acts
    // on them.
    BreakableCharacterJoint();
    TurnToRagdoll(force, contactPoint, distance, explosive, false);
    _currentHp -= damage;
    ShowHit(contactPoint, collisionRelativeVelocity);
    LogDied();
    return;
  }
  // Enough hits within the last second bring the dummy down even when each is weak. Storing the
  // damage id makes further hits do nothing until Weapon::DamageId() has risen above it.
  if (static_cast<int64_t>(_gotHitTime.size()) >= _hitPerSecondBeforeFallingDown) {
    TurnToRagdoll(force, contactPoint, distance, explosive, false);
    _currentHp -= damage;
    damageIdTracker = Weapon::DamageId();
    ShowHit(contactPoint, collisionRelativeVelocity);
    return;
  }
  // A hit with force 10 and damage 5 passes neither limit: it costs no hit points and counts only
  // towards the hits per second.
  if (force > 20 || damage > 20) {
    // A dummy that is getting up doesn't flinch but still loses the hit points.
    if (!InGetUpState()) {
      ApplyForce(contactPoint, force);
      engine::EventLog::Write("character_flinch",
                              {{"character", GetSceneObject().GetName()}, {"strength", hit}});
    }
    _currentHp -= damage;
    ShowHit(contactPoint, collisionRelativeVelocity);
  }
}

void Character::FindHitSplash() {
  if (_hitSplashFound) return;
  // Also while the tree is switched off: a room copy made ahead wakes before it is placed.
  _hitSplash = GetSceneObject().GetComponentInChildren<CharacterHitSplash>(true);
  CharacterHitSplash* splash = _hitSplash.Get();
  if (!splash) return;  // looked for again at the first hit, should one be added later
  _hitSplashFound = true;
  if (_data) splash->SetColour(_data->_colour);
  splash->Prepare();
}

void Character::ShowHit(const engine::Vec3& point, const engine::Vec3& relativeVelocity) {
  FindHitSplash();
  // Thrown back towards the side the blow came from.
  if (CharacterHitSplash* splash = _hitSplash.Get()) splash->Show(point, relativeVelocity * -1.0f);
}

void Character::AddHitTime() {
  const float now = static_cast<float>(GetEngine().GetClock().GameTime());
  _gotHitTime.push_back(now);
  // Runs backwards so that erasing doesn't shift entries yet to be visited. With times 1.0 and 1.8
  // and now at 2.5, 1.0 is dropped and two hits remain.
  for (size_t i = _gotHitTime.size(); i-- > 0;)
    if (_gotHitTime[i] < now - 1) _gotHitTime.erase(_gotHitTime.begin() + static_cast<long>(i));
}

void Character::ApplyForce(const engine::Vec3& pos, float force) {
  const engine::Transform& t = GetTransform();
  const engine::Vec3 own = t.GetPosition();
  // The direction is flattened and expressed in the dummy's own axes: a blow from straight ahead
  // gives z = 1 and x = 0. The height stays a plain distance above the root.
  const engine::Vec3 d = engine::Vec3{pos.x - own.x, 0, pos.z - own.z}.Normalized();
  hitValues.z = engine::Vec3::Dot(d, t.Forward());
  hitValues.x = engine::Vec3::Dot(d, t.Right());
  hitValues.y = pos.y - own.y;
  // Weak blows add up: force 30 gives 0.6, and a second one before the flinch peaks gives 1.2, cut
  // to 1. A force above 50 gives a full flinch at once.
  hit = engine::mathf::Clamp01(force > 50 ? hit + 1 : hit + force / 50);
}

void Character::BlastRagdoll(float force, const engine::Vec3& position, float distance,
                             float damage) {
  // Subtracted before the fall, so TurnToRagdoll sees a dead dummy and starts no get-up routine.
  _currentHp -= damage;
  if (_currentHp <= 0) BreakableCharacterJoint();
  TurnToRagdoll(force, position, distance, true, false);
  if (_currentHp <= 0) LogDied();
}

void Character::BreakableCharacterJoint() {
  for (const engine::Ref<engine::CharacterJoint>& j : _joints) {
    if (engine::CharacterJoint* joint = j.Get()) {
      joint->breakForce = kJointStrengthWhenDead;
      joint->breakTorque = kJointStrengthWhenDead;
    }
  }
}

bool Character::CarriesWeight(const engine::Transform& part) const {
  const engine::Transform* head = _head.Get();
  if (!head) return false;
  // In a chain of root, hips, spine and head, a thigh's parent is the hips, right below the root,
  // so it carries weight. An upper arm's parent is the spine, so it doesn't.
  if (head->IsChildOf(part)) return true;  // the spine, the chest, the neck or the head
  // Up from the part to the chain that holds the head: an arm joins it above the hips, a leg
  // at the hips (the part of the chain right below the root).
  const engine::Transform* joint = part.GetParent();
  while (joint && !head->IsChildOf(*joint))
    joint = joint->GetParent();
  return !joint || joint == &GetTransform() || joint->GetParent() == &GetTransform();
}

void Character::DetachLimb(CharacterComponent& limb) {
  engine::Transform& part = limb.GetTransform();
  // A limb that has already left is ignored, so a second call for it changes nothing.
  if (!part.IsChildOf(GetTransform())) return;
  // Has to be asked before the limb is moved, because the answer comes from its parents.
  const bool carriedWeight = CarriesWeight(part);
  part.SetParent(GetTransform().GetParent(), true);
  _detachedBodies.clear();
  part.GetSceneObject().GetComponentsInChildren(_detachedBodies, true);
  // A limb torn off an animated dummy is still kinematic and would hang in the air without this.
  for (engine::RigidBody* body : _detachedBodies)
    body->isKinematic = false;
  _detachedParts.clear();
  part.GetSceneObject().GetComponentsInChildren(_detachedParts, true);
  for (CharacterComponent* p : _detachedParts)
    p->character = nullptr;
  _detachedBodies.clear();
  _detachedParts.clear();
  // The lists pair bodies and colliders by index; both lose the same body parts.
  const auto gone = [&](const auto& ref) {
    // Tests the hierarchy, so it works only after the limb has its new parent. Destroyed entries
    // are dropped too.
    return !ref || !ref->GetTransform().IsChildOf(GetTransform());
  };
  std::erase_if(_ragdollRigidbodies, gone);
  std::erase_if(_colliders, gone);
  std::erase_if(segmentedParts, gone);
  std::erase_if(_joints, gone);
  engine::EventLog::Write("limb_torn_off", {{"character", GetSceneObject().GetName()},
                                            {"limb", part.GetSceneObject().GetName()}});
  if (carriedWeight) {
    // Nothing left to stand on: down for good (a pending get-up is called off).
    _canStand = false;
    if (!_ragdoll)
      TurnToRagdoll();
    else
      StopAllRoutines();
  }
}

void Character::EarthquakeCheck() {
  // Roughly one call in ten knocks the dummy over.
  if (engine::Random::Global().Range(0, 10) == 9) TurnToRagdoll();
}

void Character::SetEarthQuakeAnimation(bool earthquakeAnimation) {
  if (engine::Animator* animator = _animator.Get())
    animator->SetBool(_idEarthquake, earthquakeAnimation);
}

void Character::LogDied() {
  // Blasts can hit a body that is already dead, so the flag keeps the event to one per dummy.
  if (_diedLogged) return;
  _diedLogged = true;
  engine::EventLog::Write("character_died", {{"character", GetSceneObject().GetName()}});
}

}  // namespace Brakkon
