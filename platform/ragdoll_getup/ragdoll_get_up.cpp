#include "platform/ragdoll_getup/ragdoll_get_up.h"

#include <algorithm>
#include <cmath>

#include "engine/animation/animator.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigid_body.h"

namespace platform {
namespace {

// Child names from `root` down to `t` ("Hips/Spine"), as animation clips name bones.
std::string PathBelow(const engine::Transform& root, const engine::Transform& t) {
  std::string path;
  for (const engine::Transform* p = &t; p && p != &root; p = p->GetParent())
    path =
        path.empty() ? p->GetSceneObject().GetName() : p->GetSceneObject().GetName() + "/" + path;
  return path;
}

engine::Vec3 Flat(const engine::Vec3& v) {
  return {v.x, 0, v.z};
}

}  // namespace

void RagdollGetUp::Awake() {
  _animator = GetComponent<engine::Animator>();
  _hips = GetTransform().Find(hipsPath);
  if (!_hips)
    engine::Log::Warning(engine::Log::Join("RagdollGetUp on '", GetSceneObject().Path(),
                                           "': no hips at '", hipsPath, "'; nothing to blend"));
  FindLimbs();
  // Which channels the get-up animates, found now rather than at the first get-up (looked up
  // then if the controller comes later).
  if (const engine::Animator* animator = _animator.Get(); animator && animator->GetController())
    MarkAnimatedChannels();
  _groundHits.reserve(kGroundHitsRoom);
}

void RagdollGetUp::FindLimbs() {
  std::vector<engine::RigidBody*> bodies;
  GetSceneObject().GetComponentsInChildren(bodies, true);
  _limbs.clear();
  _limbs.reserve(bodies.size());
  for (engine::RigidBody* body : bodies) {
    if (&body->GetSceneObject() == &GetSceneObject()) continue;  // the root's own body
    Limb limb;
    engine::Transform& t = body->GetTransform();
    limb.transform = &t;
    limb.body = body;
    limb.restPosition = t.GetLocalPosition();
    limb.restRotation = t.GetLocalRotation();
    if (&t == _hips.Get()) _hipsLimb = static_cast<int>(_limbs.size());
    _limbs.push_back(limb);
  }
}

void RagdollGetUp::MarkAnimatedChannels() {
  _channelsMarked = true;
  engine::Animator* animator = _animator.Get();
  const engine::AnimatorController* c = animator ? animator->GetController() : nullptr;
  if (!c) return;
  for (Limb& limb : _limbs) {
    engine::Transform* t = limb.transform.Get();
    if (!t) continue;
    const std::string path = PathBelow(GetTransform(), *t);
    const auto it = std::find(c->bones.begin(), c->bones.end(), path);
    if (it == c->bones.end()) continue;
    const size_t base = static_cast<size_t>(it - c->bones.begin()) * engine::kCurvePropertyCount;
    limb.animatesPosition = c->animatedChannels[base + 0];
    limb.animatesRotation = c->animatedChannels[base + 1];
  }
}

void RagdollGetUp::SetLimbsKinematic(bool kinematic) {
  for (Limb& limb : _limbs) {
    engine::RigidBody* body = limb.body.Get();
    // A limb handed over to something else (a dropped prop) is no longer ours to switch.
    if (!body || !body->GetTransform().IsChildOf(GetTransform())) continue;
    body->isKinematic = kinematic;
  }
}

void RagdollGetUp::SetRagdolled(bool ragdolled) {
  if (ragdolled) {
    if (_state == State::Ragdolled) return;
    _state = State::Ragdolled;
    if (engine::Animator* animator = _animator.Get()) animator->SetEnabled(false);
    SetLimbsKinematic(false);
    return;
  }
  if (_state != State::Ragdolled) return;
  if (!_channelsMarked) MarkAnimatedChannels();
  SetLimbsKinematic(true);
  StorePose();
  _lastFromBack = PlaceRootUnderHips();
  engine::Animator* animator = _animator.Get();
  if (animator) {
    animator->SetEnabled(true);
    animator->SetTrigger(_lastFromBack ? getUpFromBackTrigger : getUpFromBellyTrigger);
    // Takes the trigger's transition now and writes the get-up's first frame, so that this
    // very frame already blends towards it.
    animator->Evaluate(0);
  }
  _state = State::Blending;
  _blendElapsed = 0;
  ApplyBlend(0);
}

void RagdollGetUp::StorePose() {
  if (engine::Transform* hips = _hips.Get()) {
    _storedHipsPosition = hips->GetPosition();
    _storedHipsRotation = hips->GetRotation();
  }
  for (Limb& limb : _limbs) {
    if (engine::Transform* t = limb.transform.Get()) {
      limb.storedPosition = t->GetLocalPosition();
      limb.storedRotation = t->GetLocalRotation();
    }
  }
}

bool RagdollGetUp::PlaceRootUnderHips() {
  engine::Transform* hips = _hips.Get();
  if (!hips) return true;
  engine::Transform& root = GetTransform();
  const engine::Quat q = _storedHipsRotation;
  const engine::Vec3 front = q * engine::Vec3::Forward();
  const engine::Vec3 spine = q * engine::Vec3::Up();
  const bool faceUp = front.y >= 0;
  // The get-up clips start with the body along the root's z axis: on the back with the head
  // behind the root, on the belly with the head in front of it.
  engine::Vec3 facing = Flat(faceUp ? spine * -1.0f : spine);
  if (facing.SqrLength() < 1e-4f) facing = Flat(front);  // lying curled up: keep the front
  engine::Quat rotation = root.GetRotation();
  if (facing.SqrLength() >= 1e-6f) rotation = engine::Quat::LookRotation(facing.Normalized());
  const engine::Vec3 position{_storedHipsPosition.x, GroundBelowHips(root.GetPosition().y),
                              _storedHipsPosition.z};
  root.SetPositionAndRotation(position, rotation);
  return faceUp;
}

float RagdollGetUp::GroundBelowHips(float fallback) const {
  engine::Physics::SyncTransforms();
  const engine::Vec3 from = _storedHipsPosition + engine::Vec3{0, 0.2f, 0};
  engine::Physics::RaycastAll(_groundHits, from, engine::Vec3::Down(), kGroundSearchDistance,
                              engine::kDefaultRaycastLayers,
                              engine::QueryTriggerInteraction::Ignore);
  for (const engine::RaycastHit& hit : _groundHits) {
    const engine::Transform* t = hit.GetTransform();
    if (t && t->IsChildOf(GetTransform())) continue;  // our own limbs
    return hit.point.y;
  }
  return fallback;
}

void RagdollGetUp::ApplyBlend(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  for (size_t i = 0; i < _limbs.size(); ++i) {
    Limb& limb = _limbs[i];
    engine::Transform* tr = limb.transform.Get();
    if (!tr || !tr->IsChildOf(GetTransform())) continue;
    // Channels the animator never writes go back to the rest pose.
    const engine::Vec3 targetPosition =
        limb.animatesPosition ? tr->GetLocalPosition() : limb.restPosition;
    const engine::Quat targetRotation =
        limb.animatesRotation ? tr->GetLocalRotation() : limb.restRotation;
    if (static_cast<int>(i) == _hipsLimb) {
      // The hips blend in world space: the root moved under them.
      const engine::Transform* parent = tr->GetParent();
      const engine::Vec3 worldTarget =
          parent ? parent->TransformPoint(targetPosition) : targetPosition;
      const engine::Quat worldRotation =
          parent ? parent->GetRotation() * targetRotation : targetRotation;
      tr->SetPositionAndRotation(
          engine::Vec3::Lerp(_storedHipsPosition, worldTarget, t),
          engine::Quat::Slerp(_storedHipsRotation, worldRotation, t).Normalized());
      continue;
    }
    tr->SetLocalPositionAndRotation(
        engine::Vec3::Lerp(limb.storedPosition, targetPosition, t),
        engine::Quat::Slerp(limb.storedRotation, targetRotation, t).Normalized());
  }
}

void RagdollGetUp::LateUpdate() {
  if (_state != State::Blending) return;
  _blendElapsed += GetEngine().GetClock().DeltaTime();
  const float t = blendTime > 0 ? _blendElapsed / blendTime : 1.0f;
  ApplyBlend(t);
  if (t >= 1.0f) _state = State::Animated;
}

}  // namespace platform
