#pragma once
// Thick glass with hit points whose cracks are painted into the red channel of its vertex
// colours (the "Brakkon/Cracks" shader shows them). Once its hit points drop below 0 it
// shatters. The space variant looks out into space: the first space pane to break opens
// the room, has the scene's GravityController switch gravity off and lock it there until
// the next reset, and sucks the room's contents out through the hole.

#include <array>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_clip_field.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/fields.h"
#include "engine/core/routine.h"
#include "engine/math/vec.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/particle_system.h"

namespace engine {
class Collider;
class RigidBody;
}  // namespace engine

namespace Brakkon {

class RigidGlass : public engine::Component {
  BRAKKON_COMPONENT(RigidGlass)

 public:
  /// The physics layer of thick glass.
  static constexpr int RigidGlassLayer = 20;
  /// The one buffer of the suction's overlap query.
  static inline std::array<engine::Collider*, 100> rbColliders{};

  /// Ordinary glass: an effect template copied at the break. Space glass: an effect child
  /// of the pane, detached and played at the break.
  engine::Ref<engine::ParticleSystem> glassShatter;
  engine::AudioClipHandle breakSound;
  float hp = 10.0f;
  /// Removed part-way through the suction; may be absent.
  engine::Ref<engine::SceneObject> forcefield;
  /// World point the room is emptied towards.
  engine::Vec3 suckPos;
  bool IsSpaceGlass = false;
  bool broken = false;

  /// The pane's vertex colours and positions (local), copied when the component starts.
  std::vector<engine::Color> colours;
  std::vector<engine::Vec3> vertices;
  engine::Ref<engine::MeshFilter> meshFilter;

  template <class F>
  static void DeclareFields(F& f) {
    f("glassShatter", &RigidGlass::glassShatter);
    f("breakSound", &RigidGlass::breakSound);
    f("hp", &RigidGlass::hp);
    f("forcefield", &RigidGlass::forcefield);
    f("suckPos", &RigidGlass::suckPos);
    f("IsSpaceGlass", &RigidGlass::IsSpaceGlass);
  }

  /// A hit of `damage` at world point `position`: hp drops by |damage|; below 0 the pane
  /// shatters, otherwise the vertices within 0.5 m are marked red (cracks).
  void GlassHit(const engine::Vec3& position, float damage);
  /// Breaks the pane (once): sound, effect, and either removal or, for the first space
  /// pane, the opening of the room and the suction.
  void ShatterGlass();
  /// The suction routine: 37 steps 0.1 s apart, then the pane goes.
  engine::Routine PullObjects();
  /// One suction step: every body with a collider within 100 m of suckPos (on the body or
  /// on one of its children) is accelerated towards suckPos, once.
  void SuckObjects();
  /// Suction steps run so far.
  int SuctionSteps() const { return _suctionSteps; }
  /// Whether a space pane has opened the room: the gravity controller's lock, or without a
  /// controller in the scene RoomController::OxygenRemoved. Both are cleared by a reset.
  static bool RoomOpenToSpace();

  void Start() override;
  void OnCollisionEnter(const engine::Collision& collision) override;

 private:
  static void ShakeCamera(float magnitude);
  /// Whether a collider before `index` in this step's buffer belongs to `body`.
  static bool PulledEarlierInStep(const engine::RigidBody* body, int index);

  int _suctionSteps = 0;
};

}  // namespace Brakkon
