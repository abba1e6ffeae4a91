/*
 * Passes a limb's physics events on to its owning character and carries out the loss of the limb.
 * A collision goes to the owner for damage first and may then burst the limb, which also kills the
 * owner. A laser hit goes through the owner's blast instead, and a broken joint makes the owner
 * detach the limb.
 */
#include "characters/character_component.h"

#include "characters/character.h"
#include "characters/character_data.h"
#include "engine/core/engine.h"
#include "engine/core/event_log.h"
#include "engine/core/scene_object.h"
#include "engine/physics/character_joint.h"
#include "engine/physics/collision.h"
#include "services/audio_controller.h"

namespace Brakkon {

void CharacterComponent::Awake() {
  joint = GetComponent<engine::CharacterJoint>();
}

void CharacterComponent::OnCollisionEnter(const engine::Collision& collision) {
  if (Character* owner = character.Get()) owner->PassCollision(collision, damageMultiplier);
  // The length of the velocity counts, not its direction: 60 and 80 m/s along two axes make 100,
  // just enough.
  if (collision.relativeVelocity.Length() >= kDestroyVelocity) Destroy();
}

void CharacterComponent::Destroy() {
  if (!SelectedForDestruction || _destroyed) return;
  // Set before the effects, so a later hard collision cannot repeat the burst, the sound and the
  // death.
  _destroyed = true;
  Character* owner = character.Get();
  engine::Transform& t = GetTransform();
  const CharacterData* data = owner ? owner->_data.Get() : nullptr;
  if (const engine::SceneObject* burst = data ? data->_headexplode.Get() : nullptr) {
    const engine::Vec3 position = t.GetPosition();
    const engine::Quat rotation = t.GetRotation();
    engine::InstantiateOptions options;
    options.position = &position;
    options.rotation = &rotation;
    GetEngine().Instantiate(*burst, options);
  }
  if (AudioController::Controller) AudioController::Controller->PlaySound(breakSound, 1, 1, false);
  engine::EventLog::Write("limb_destroyed", {{"character", owner ? owner->GetSceneObject().GetName()
                                                                 : std::string_view()},
                                             {"limb", GetSceneObject().GetName()}});
  t.SetLocalScale(engine::Vec3::Zero());
  GetSceneObject().SetActive(false);
  if (owner) {
    // Health drops to zero before the fall, so the owner already counts as dead when it turns into
    // a ragdoll.
    owner->SetHealthZero();
    owner->TurnToRagdoll();
    owner->LogDied();
  }
}

void CharacterComponent::LaserImpact(float force, const engine::Vec3& position, float distance,
                                     float damage) {
  Character* owner = character.Get();
  if (!owner) return;
  owner->BlastRagdoll(force, position, distance, damage);
  if (owner->IsAlive()) {
    // Health is checked once, after the first blast; a death from this second one does not reach
    // the joint branch below.
    owner->BlastRagdoll(force, position, distance, damage);
  } else if (engine::CharacterJoint* j = joint.Get()) {
    j->breakForce = 0;
    j->breakTorque = 0;
  }
}

void CharacterComponent::OnJointBreak(float) {
  if (Character* owner = character.Get()) owner->DetachLimb(*this);
}

}  // namespace Brakkon
