#pragma once
// ThrowableRemote: the remote charge. The weapon controller's remote path starts it with
// OnInitialiseWeapon, which arms it (onRemoteDetonateE shows the detonate button) and throws
// it at once; it then lies where it lands until the controller detonates it with
// OnUseWeapon, together with every other armed charge, or until the room is reset.

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_clip_field.h"
#include "engine/core/event.h"
#include "weapons/throwable.h"

namespace Brakkon {

class ThrowableRemote : public Throwable {
  BRAKKON_COMPONENT(ThrowableRemote)

 public:
  /// A remote charge has been armed and thrown.
  static inline engine::Event<> onRemoteDetonateE;

  /// Played when the charge arms itself.
  engine::AudioClipHandle armAudio;

  template <class F>
  static void DeclareFields(F& f) {
    Throwable::DeclareFields(f);
    f("armAudio", &ThrowableRemote::armAudio);
  }

  /// The base's initialisation, the arming, then the throw.
  void OnInitialiseWeapon(const engine::RaycastHit& hit) override;
  /// Detonation: the explosion.
  void OnUseWeapon() override;
  /// Lying charges wait: contacts do nothing.
  void CollisionStart(const engine::Collision& collision) override;
};

}  // namespace Brakkon
