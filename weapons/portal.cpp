/*
 * Teleports objects between two linked portals. A portal counts as placed while its collider is
 * enabled, and an object passes only when the partner is placed too. The tag on a passing object
 * is the shared state: entering stamps it with the exit's tag, the exit ignores objects bearing
 * its own tag, and leaving the exit replaces that tag. This stops an object from bouncing back and
 * forth.
 */
#include "weapons/portal.h"

#include "characters/character.h"
#include "destruction/breakable_surface.h"
#include "destruction/rigid_glass.h"
#include "engine/core/event_log.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigid_body.h"
#include "services/audio_controller.h"
#include "weapons/weapon_reach.h"

namespace Brakkon {

void Portal::Awake() {
  _collider = GetComponent<engine::Collider>();
  _portalTag = GetSceneObject().GetTag();
}

bool Portal::IsPlaced() const {
  const engine::Collider* collider = _collider.Get();
  return collider && collider->IsEnabled();
}

// Position first, collider second, so a parked portal counts as placed only at its new spot.
// Without a collider it never does, and its partner sends nothing through.
void Portal::EnablePortal(const engine::Vec3& pos) {
  GetTransform().SetPosition(pos);
  if (engine::Collider* collider = _collider.Get()) collider->SetEnabled(true);
  if (engine::ParticleSystem* particles = _particles.Get()) particles->Play();
}

void Portal::DisablePortal() {
  GetTransform().SetPosition(kParkedPosition);
  if (engine::Collider* collider = _collider.Get()) collider->SetEnabled(false);
  if (engine::ParticleSystem* particles = _particles.Get()) particles->Stop(true, true);
}

void Portal::OnTriggerEnter(engine::Collider& other) {
  Portal* exit = _connectedPortal.Get();
  if (!exit || !exit->IsPlaced()) return;  // the pair is not complete
  engine::SceneObject& object = other.GetSceneObject();
  // This portal's own tag marks an object that has just arrived here; sending it on would return
  // it at once.
  if (object.CompareTag(_portalTag) || other.isTrigger || IsBeingRemoved(object)) return;

  // The kind is settled before the move, because SetTag below overwrites the RagdollTag it is
  // judged by.
  enum class Kind { GlassBlock, GlassPane, CharacterBody, Other } kind = Kind::Other;
  if (object.GetLayer() == RigidGlass::RigidGlassLayer) {
    kind = Kind::GlassBlock;
  } else if (object.GetLayer() == BreakableSurface::glassLayer) {
    kind = Kind::GlassPane;
  } else if (object.CompareTag(Character::RagdollTag)) {
    kind = Kind::CharacterBody;
  } else if (auto* body = object.GetComponent<engine::RigidBody>()) {
    // Fast objects are slowed a little by air from now on; slower ones fly without drag.
    body->drag = body->GetVelocity().Length() > kFastSpeed ? kFastDrag : 0.0f;
  } else if (!other.GetAttachedRigidbody()) {
    return;  // the room itself (a wall, a shelf) stays where it is
  }

  const engine::Vec3 from = GetTransform().GetPosition();
  const engine::Vec3 to = exit->GetTransform().GetPosition();
  const engine::RigidBody* moved = object.GetComponent<engine::RigidBody>();
  const float speed = moved ? moved->GetVelocity().Length() : 0.0f;
  // For portals tagged A and B: an object entering A becomes B, so B's trigger ignores its
  // arrival, and leaving A changes nothing since its tag is no longer A. Leaving B then resets it.
  object.SetTag(exit->PortalTag());
  object.GetTransform().SetPosition(to);
  // The body is given the same position as the transform, so that the two agree.
  if (auto* body = object.GetComponent<engine::RigidBody>()) body->SetPosition(to);

  if (engine::ParticleSystem* blast = _blastParticles.Get()) blast->Play();
  if (engine::ParticleSystem* blast = exit->_blastParticles.Get()) blast->Play();
  if (_portalSound && AudioController::Controller)
    AudioController::Controller->PlaySound(_portalSound, 1, 1, false);
  engine::EventLog::Write("portal_passed", {{"name", object.GetName()},
                                            {"from", _portalTag},
                                            {"to", exit->PortalTag()},
                                            {"speed", speed}});

  // The reactions run after the move, so a dummy turns into a ragdoll at the exit, not at the
  // entrance.
  switch (kind) {
    case Kind::GlassBlock:
      if (auto* glass = object.GetComponent<RigidGlass>()) glass->GlassHit(from, kGlassDamage);
      break;
    case Kind::GlassPane:
      if (auto* pane = object.GetComponent<BreakableSurface>())
        pane->Break(from, other.ClosestPointOnBounds(from), kGlassDamage, 0, false);
      break;
    case Kind::CharacterBody:
      if (auto* character = object.GetComponent<Character>()) character->TurnToRagdoll();
      break;
    case Kind::Other:
      // A dummy's limb drags its dummy down with it.
      if (Character* character = CharacterOf(object); character && !character->IsRagdoll())
        character->TurnToRagdoll();
      break;
  }
}

void Portal::OnTriggerExit(engine::Collider& other) {
  engine::SceneObject& object = other.GetSceneObject();
  if (!object.CompareTag(_portalTag) || other.isTrigger) return;
  object.SetTag(std::string(kNoPortalTag));
  const engine::RigidBody* body = object.GetComponent<engine::RigidBody>();
  engine::EventLog::Write("portal_left", {{"name", object.GetName()},
                                          {"portal", _portalTag},
                                          {"speed", body ? body->GetVelocity().Length() : 0.0f}});
}

}  // namespace Brakkon
