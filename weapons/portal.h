#pragma once
// Portal: one of the room's two linked portals, a trigger volume with its effects. Whatever
// solid enters a placed portal while its partner is placed comes out of the partner, with
// its velocity and orientation unchanged: glass that touches a portal shatters, a dummy's
// body falls over. An object that came out of a portal carries that portal's tag while it
// is inside it (so it is not sent straight back) and the tag "NoPortal" once it has left.
// A parked portal waits at kParkedPosition with its trigger off. Main thread only.

#include <string>
#include <string_view>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_clip_field.h"
#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/math/vec.h"
#include "engine/physics/collider.h"
#include "engine/render/particle_system.h"

namespace Brakkon {

class Portal : public engine::Component {
  BRAKKON_COMPONENT(Portal)

 public:
  static constexpr engine::Vec3 kParkedPosition{100, 100, 100};
  /// The tag of an object that has left the portal it came out of.
  static constexpr std::string_view kNoPortalTag = "NoPortal";
  /// Damage and force that shatter glass touching a portal.
  static constexpr float kGlassDamage = 10000;
  /// Above this speed (m/s) a body that passes meets some air (drag 0.5); slower ones none.
  static constexpr float kFastSpeed = 20;
  static constexpr float kFastDrag = 0.5f;

  engine::Ref<Portal> _connectedPortal;
  engine::Ref<engine::ParticleSystem> _particles;
  engine::Ref<engine::ParticleSystem> _blastParticles;
  engine::AudioClipHandle _portalSound;

  template <class F>
  static void DeclareFields(F& f) {
    f("_connectedPortal", &Portal::_connectedPortal);
    f("_particles", &Portal::_particles);
    f("_blastParticles", &Portal::_blastParticles);
    f("_portalSound", &Portal::_portalSound);
  }

  /// Places the portal at `pos`: trigger on, standing effect playing.
  void EnablePortal(const engine::Vec3& pos);
  /// Parks it: trigger off, effect stopped.
  void DisablePortal();
  bool IsPlaced() const;
  const std::string& PortalTag() const { return _portalTag; }

  void Awake() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;

 private:
  engine::Ref<engine::Collider> _collider;
  std::string _portalTag;
};

}  // namespace Brakkon
