#pragma once
// CharacterComponent: one limb of a character. Its collisions are judged by the owner, a
// blow of 100 m/s or more bursts a limb selected for destruction (normally the head), and
// the laser hits the character through it.

#include "characters/character.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_clip_field.h"
#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/math/vec.h"

namespace engine {
class CharacterJoint;
struct Collision;
}  // namespace engine

namespace Brakkon {

class CharacterComponent : public engine::Component {
  BRAKKON_COMPONENT(CharacterComponent)

 public:
  /// Relative speed (m/s) from which a collision bursts a limb selected for destruction.
  static constexpr float kDestroyVelocity = 100;

  /// The owner.
  engine::Ref<Character> character;
  /// Factor on weapon damage taken through this limb.
  float damageMultiplier = 1;
  /// Played when the limb bursts (content: a sound name, "limb_burst").
  engine::AudioClipHandle breakSound;
  /// This limb bursts on a hard blow.
  bool SelectedForDestruction = false;
  /// The limb's own joint, looked up when the component is created (may be absent).
  engine::Ref<engine::CharacterJoint> joint;

  template <class F>
  static void DeclareFields(F& f) {
    f("character", &CharacterComponent::character);
    f("damageMultiplier", &CharacterComponent::damageMultiplier);
    f("breakSound", &CharacterComponent::breakSound);
    f("SelectedForDestruction", &CharacterComponent::SelectedForDestruction);
  }

  /// Bursts the limb if it is selected for destruction: the owner's burst effect, the break
  /// sound, the limb shrinks away, and the owner dies.
  void Destroy();
  /// The laser's hit: blasts the owner, twice while it survives; a dead owner loses this limb.
  void LaserImpact(float force, const engine::Vec3& position, float distance, float damage);

  void Awake() override;
  void OnCollisionEnter(const engine::Collision& collision) override;
  /// The limb's joint broke: it leaves its character.
  void OnJointBreak(float breakForce) override;

 private:
  bool _destroyed = false;
};

}  // namespace Brakkon
