/*
 * Runs the harpoon through three states told apart by `harpoonActive` and `joints`: loaded, head
 * in flight (active, no joints) and rope attached (active, joints filled). FireHarpoon spawns the
 * head, whose first collision pins it and calls HarpoonImpact to build the rope. Update draws the
 * line for the current state and watches for anything in the chain going away. DetachHarpoon is
 * the way back to loaded from either active state, and also runs when the launcher is destroyed.
 */
#include "weapons/drone_harpoon.h"

#include <algorithm>
#include <cmath>

#include "characters/character.h"
#include "engine/core/engine.h"
#include "engine/core/event_log.h"
#include "engine/core/transform.h"
#include "engine/physics/character_joint.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/fixed_joint.h"
#include "engine/physics/physics.h"
#include "engine/physics/spring_joint.h"
#include "weapons/drone.h"

namespace Brakkon {

namespace {
bool Gone(const engine::Ref<engine::Transform>& t) {
  // An object queued for destruction still has a live transform, so the reference alone would not
  // show that it is going.
  const engine::Transform* transform = t.Get();
  return !transform || transform->GetSceneObject().IsDestroyQueued();
}
}  // namespace

void DroneHarpoon::Awake() {
  if (!drone) drone = GetSceneObject().GetComponentInParent<Drone>();
  if (!rb) rb = GetSceneObject().GetComponentInParent<engine::RigidBody>();
  if (!line) line = GetComponent<engine::LineRenderer>();
  if (engine::LineRenderer* l = line.Get()) l->SetPositionCount(2);
  SetLineColour(laser);
}

void DroneHarpoon::OnDestroy() {
  // The head and rope are objects of their own and would otherwise outlast the launcher, and the
  // character would stay marked as harpooned.
  DetachHarpoon();
}

void DroneHarpoon::SetLineColour(const engine::Color& colour) {
  if (engine::LineRenderer* l = line.Get()) {
    l->startColor = colour;
    l->endColor = colour;
  }
}

void DroneHarpoon::ProjectLaser() {
  engine::LineRenderer* l = line.Get();
  const engine::Vec3 from = GetTransform().GetPosition();
  const engine::Vec3 forward = GetTransform().Forward();
  engine::RaycastHit hit;
  const bool struck = engine::Physics::Raycast(from, forward, hit, kRange, mask,
                                               engine::QueryTriggerInteraction::Ignore);
  if (l) {
    l->SetPositionCount(2);
    l->SetPosition(0, from);
    // The ray tests the full kRange, but a sight that meets nothing is drawn only 10 m long.
    l->SetPosition(1, struck ? hit.point : from + forward * 10);
  }
  engine::ParticleSystem* dot = laserPos.Get();
  if (!dot) return;
  if (struck) {
    dot->GetTransform().SetPosition(hit.point);
    dot->GetTransform().SetRotation(engine::Quat::LookRotation(hit.normal));
    if (!dot->IsPlaying()) dot->Play();
  } else {
    dot->Stop();
  }
}

void DroneHarpoon::FireHarpoon() {
  if (harpoonActive) {
    DetachHarpoon();
    harpoonActive = false;
    if (engine::SceneObject* mesh = harpoonMesh.Get()) mesh->SetActive(true);
    return;
  }
  const engine::Vec3 from = GetTransform().GetPosition();
  engine::RaycastHit hit;
  // With nothing in range no head is spawned and the launcher stays loaded.
  if (engine::Physics::Raycast(from, GetTransform().Forward(), hit, kRange, mask,
                               engine::QueryTriggerInteraction::Ignore)) {
    // The collider may belong to a limb, so the character is looked for on its parents too. It
    // goes limp at the moment of the shot, before the head arrives, while the rope later ties to
    // whatever the head really touches.
    Character* character =
        hit.collider ? hit.collider->GetSceneObject().GetComponentInParent<Character>() : nullptr;
    _harpoonedCharacter = character;
    if (character && character->IsAlive()) {
      character->SetHarpooned(true);
      character->TurnToRagdoll();
    }
    if (engine::SceneObject* head = harpoonEnd.Get()) {
      engine::InstantiateOptions options;
      options.position = &from;
      engine::SceneObject* copy = GetEngine().Instantiate(*head, options);
      if (auto* end = copy ? copy->GetComponent<HarpoonEnd>() : nullptr) {
        harpoon = end;
        end->OnSpawn(*this, hit.point);
      }
    }
    if (engine::LineRenderer* l = line.Get()) l->SetPositionCount(2);
    SetLineColour(rope);
    // Set even if no head could be spawned: the next Update then finds none and detaches, which
    // resets the state.
    harpoonActive = true;
    if (engine::SceneObject* mesh = harpoonMesh.Get()) mesh->SetActive(false);
  }
  if (engine::ParticleSystem* dot = laserPos.Get()) {
    if (dot->IsPlaying()) dot->Stop();
    dot->GetSceneObject().SetActive(false);
  }
}

void DroneHarpoon::HarpoonImpact(engine::RigidBody* hitRb) {
  HarpoonEnd* head = harpoon.Get();
  if (!head) return;
  joints.clear();
  joints.emplace_back(&GetTransform());
  const engine::Vec3 from = GetTransform().GetPosition();
  const engine::Vec3 to = head->GetTransform().GetPosition();
  const float d = (to - from).Length();
  // Whole metres only: a shot of 3.7 m gives 2 * 3 = 6 segments, and one under a metre gives none,
  // so the head is then joined straight to the launcher's body.
  const int n = kSegmentsPerMetre * static_cast<int>(std::floor(d));
  engine::RigidBody* previous = rb.Get();
  for (int i = 0; i < n; ++i) {
    engine::SceneObject* segmentTemplate = harpoonJoint.Get();
    if (!segmentTemplate) break;
    // Places segment i at i / 2 metres from the launcher. For 3.7 m the last one, i = 5, has t = 5
    // / 7.4, or 2.5 m out, and the final 1.2 m runs to the head.
    const float t =
        d > 0 ? std::clamp(static_cast<float>(i) / (kSegmentsPerMetre * d), 0.0f, 1.0f) : 0.0f;
    const engine::Vec3 p = from + (to - from) * t;
    engine::InstantiateOptions options;
    options.position = &p;
    engine::SceneObject* segment = GetEngine().Instantiate(*segmentTemplate, options);
    if (!segment) break;
    auto* joint = segment->AddComponent<engine::CharacterJoint>();
    joint->connectedBody = previous;
    // Each segment becomes the body the next joint hangs from, so the chain grows from the
    // launcher outwards.
    previous = segment->GetComponent<engine::RigidBody>();
    joints.emplace_back(&segment->GetTransform());
  }
  joints.emplace_back(&head->GetTransform());
  auto* last = head->GetSceneObject().AddComponent<engine::CharacterJoint>();
  last->connectedBody = previous;
  // A chain of light links between two heavy bodies stretches under load in the solver; a
  // tether of the rope's length from the launcher to the head carries the pull, so the rope
  // drags and lifts instead of paying out.
  if (engine::RigidBody* body = rb.Get()) {
    auto* tether = head->GetSceneObject().AddComponent<engine::SpringJoint>();
    tether->connectedBody = body;
    tether->autoConfigureConnectedAnchor = false;
    // The anchor is in the body's local space, so the tether starts at the launcher's position and
    // turns with the drone.
    tether->connectedAnchor = body->GetTransform().InverseTransformPoint(from);
    tether->spring = kTetherSpring;
    tether->damper = kTetherDamper;
    // The tether stays slack up to here: a 3.7 m shot pulls only beyond 3.8 m.
    tether->maxDistance = d + kTetherSlack;
  }
  // Launcher and head are both in the list by now, so the subtraction cannot wrap. Six segments
  // and a 10 kg body give 0.6 + 5 = 5.6 kg; a wall adds only the rope.
  if (Drone* owner = drone.Get())
    owner->additionalMass =
        static_cast<float>(joints.size() - 2) * kSegmentMass + (hitRb ? hitRb->mass * 0.5f : 0.0f);
  if (engine::LineRenderer* l = line.Get()) l->SetPositionCount(static_cast<int>(joints.size()));
  engine::EventLog::Write("harpoon_hit",
                          {{"what", hitRb ? hitRb->GetSceneObject().GetName() : std::string_view{}},
                           {"segments", SegmentCount()}});
}

void DroneHarpoon::DetachHarpoon() {
  // Starts at 1 because entry 0 is the launcher itself, which must survive. Elements already going
  // are skipped, so none is queued twice.
  for (size_t i = 1; i < joints.size(); ++i)
    if (!Gone(joints[i])) GetEngine().Destroy(joints[i]->GetSceneObject());
  // A head still in flight is not in the list yet and has to be destroyed separately; once the
  // rope exists, the loop above has taken it.
  if (joints.empty())
    if (HarpoonEnd* head = harpoon.Get(); head && !head->GetSceneObject().IsDestroyQueued())
      GetEngine().Destroy(head->GetSceneObject());
  joints.clear();
  harpoon = nullptr;
  if (Drone* owner = drone.Get()) owner->additionalMass = 0;
  if (engine::LineRenderer* l = line.Get()) l->SetPositionCount(2);
  if (Character* character = _harpoonedCharacter.Get()) character->SetHarpooned(false);
  _harpoonedCharacter = nullptr;
  SetLineColour(laser);
  if (engine::ParticleSystem* dot = laserPos.Get()) dot->GetSceneObject().SetActive(true);
  harpoonActive = false;
}

void DroneHarpoon::Update() {
  if (!harpoonActive) {
    ProjectLaser();
    return;
  }
  engine::LineRenderer* l = line.Get();
  // The head is still flying: the line is a straight stroke to it, and a head lost before it hits
  // anything resets the launcher.
  if (joints.empty()) {
    HarpoonEnd* head = harpoon.Get();
    if (!head || head->GetSceneObject().IsDestroyQueued()) {
      DetachHarpoon();
      return;
    }
    if (l) {
      l->SetPositionCount(2);
      l->SetPosition(0, GetTransform().GetPosition());
      l->SetPosition(1, head->GetTransform().GetPosition());
    }
    return;
  }
  const HarpoonEnd* head = harpoon.Get();
  if (head && head->impactedObject) {
    const engine::SceneObject* struck = head->impactedObject.Get();
    // Being switched off counts as gone too, which covers a body swapped for its broken version. A
    // head stuck in a wall has no impactedObject and skips this check.
    if (struck->IsDestroyQueued() || !struck->IsActiveInHierarchy()) {
      DetachHarpoon();
      return;
    }
  }
  for (size_t i = 0; i < joints.size(); ++i) {
    // Losing a single link releases the whole rope. The return is needed because DetachHarpoon
    // empties the list being walked.
    if (Gone(joints[i])) {
      DetachHarpoon();
      return;
    }
    if (l && static_cast<int>(i) < l->PositionCount())
      l->SetPosition(static_cast<int>(i), joints[i]->GetPosition());
  }
}

void HarpoonEnd::OnSpawn(DroneHarpoon& harpoon, const engine::Vec3& target) {
  harpoonBase = &harpoon;
  const engine::Vec3 from = GetTransform().GetPosition();
  // A target at the spawn point gives no direction to normalise; the head then keeps its rotation
  // and flies along that.
  if ((target - from).Length() > 1e-4f)
    GetTransform().SetRotation(engine::Quat::LookRotation((target - from).Normalized()));
  if (!rb) rb = GetComponent<engine::RigidBody>();
  if (engine::RigidBody* body = rb.Get()) body->SetVelocity(GetTransform().Forward() * kSpeed);
}

void HarpoonEnd::OnCollisionEnter(const engine::Collision& collision) {
  // Only the first touch sticks; later contacts must not add joints or build a second rope.
  if (impacted) return;
  impacted = true;
  engine::RigidBody* struck = collision.rigidbody;
  // Left without a connected body, the joint pins the head to the world, which is how it holds to
  // a wall.
  auto* joint = GetSceneObject().AddComponent<engine::FixedJoint>();
  fj = joint;
  // With its collider off, the stuck head no longer pushes against what it is pinned to.
  if (engine::Collider* own = GetComponent<engine::Collider>()) own->SetEnabled(false);
  if (struck) {
    joint->connectedBody = struck;
    impactedObject = &struck->GetSceneObject();
  }
  // The flight speed is removed before the rope is attached, so it does not jerk the new chain.
  if (engine::RigidBody* body = rb.Get()) body->SetVelocity({});
  // Comes last, so the head is already pinned and impactedObject set when the rope is built.
  if (DroneHarpoon* base = harpoonBase.Get()) base->HarpoonImpact(struck);
}

}  // namespace Brakkon
