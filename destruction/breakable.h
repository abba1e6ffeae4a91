#pragma once
// Furniture and fittings that wear down under impacts and blasts and, once their resistance
// is spent, swap to a broken version; explosive ones blow up and break their neighbours.
//
// Resistance: impacts below kMinimumImpact do nothing; a stronger one that exceeds the
// remaining resistance spends it at once, a weaker one wears it down by half its strength.
// A blast counts as an impact of force x (1 - distance / radius) and also records itself
// (breakForce, breakDist, breakPos), so the pieces of a later break are thrown by it.
//
// Breaking happens once: sound, explosion (its first step at once, so a chain of explosive
// breakables resolves depth first inside the call that set it off), then the swap to the
// broken version or the hand-over to the pane's BreakableSurface, the shatter effects, the
// thick glass that goes with it and the light fitting's glow. Main thread only.
//
// The broken version waits switched off inside the room, so a break instantiates nothing;
// in the frames after the room starts, a slice at a time (PreparationSchedule), each intact
// breakable also makes room for what switching it on needs (the pieces' physics slots and
// renderer places, the shatter effects' particle buffers, the glow's own material), so that
// a break in a warm room allocates nothing of the game's or the engine's. Until then, or if
// the room grew since, a break still works and allocates as needed.

#include <vector>

#include "destruction/rigid_glass.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_clip_field.h"
#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/math/vec.h"

namespace engine {
class Collider;
class RigidBody;
class SceneObject;
}  // namespace engine

namespace Brakkon {

class Breakable : public engine::Component {
  BRAKKON_COMPONENT(Breakable)

 public:
  /// The physics layer of colliders of objects with a Breakable.
  static constexpr int breakableObjectLayer = 16;
  /// Impacts (and blasts, after fall-off) weaker than this leave the object untouched.
  static constexpr float kMinimumImpact = 10.0f;

  // ---- Set in content files ----
  /// A fracturing pane: breaking hands over to the BreakableSurface on this object.
  bool _window = false;
  /// The broken model, kept inactive until the break (may be absent). One kept inside this
  /// object's own tree is moved beside the object when it appears.
  engine::Ref<engine::SceneObject> _brokenVersion;
  /// Effect templates played where the object broke.
  std::vector<engine::Ref<engine::SceneObject>> _shatterParticles;
  /// The remaining resistance; it only goes down. The object can break once it is <= 0.
  float _breakforce = 3;
  /// One is picked at random at the break (may be empty).
  std::vector<engine::AudioClipHandle> _breakSound;
  bool _explosive = false;
  /// The blast of an explosive breakable: force (N) and radius (m).
  float _explosiveForce = 0;
  float _explosiveRange = 0;
  /// The glowing part of a light fitting; its "_Emission_Intensity" goes to 0 at the break.
  engine::Ref<engine::SceneObject> powerConnect;
  /// Thick glass that shatters together with this object.
  engine::Ref<RigidGlass> breakRigidGlass;
  /// Marks light fittings (the room counts broken lights).
  bool IsLight = false;

  // ---- State ----
  bool broken = false;
  /// The last blast that reached the object (all zero until one did).
  float breakForce = 0;
  float breakDist = 0;
  engine::Vec3 breakPos;

  template <class F>
  static void DeclareFields(F& f) {
    f("_window", &Breakable::_window);
    f("_brokenVersion", &Breakable::_brokenVersion);
    f("_shatterParticles", &Breakable::_shatterParticles);
    f("_breakforce", &Breakable::_breakforce);
    f("_breakSound", &Breakable::_breakSound);
    f("_explosive", &Breakable::_explosive);
    f("_explosiveForce", &Breakable::_explosiveForce);
    f("_explosiveRange", &Breakable::_explosiveRange);
    f("powerConnect", &Breakable::powerConnect);
    f("breakRigidGlass", &Breakable::breakRigidGlass);
    f("IsLight", &Breakable::IsLight);
    f("broken", &Breakable::broken);
    f("breakForce", &Breakable::breakForce);
    f("breakDist", &Breakable::breakDist);
    f("breakPos", &Breakable::breakPos);
  }

  /// The Breakable a collider belongs to: on the collider's own object, else on the object
  /// of the body the collider is part of (furniture whose parts are child colliders).
  static Breakable* Of(const engine::Collider& collider);

  /// Breaks the object if it is not broken and its resistance is spent.
  void Break();
  /// An impact of strength `force` (an impact speed in m/s, or a weapon's strength).
  void Break(float force);
  /// A blast of strength `force` and radius `distance` (m) centred at world `position`.
  void Break(float force, float distance, const engine::Vec3& position);
  /// Applies the wear of an impact without breaking; true when it was strong enough to break.
  bool CheckForce(float force);
  /// Blows up (flash, shake, blast) without breaking the object.
  void Explode();
  /// Starts the blast routine at the object's position.
  virtual void BlastBreakObjects();
  /// Applies this breakable's blast to one collider: the first matching rule of breakables,
  /// panes, dummies and plain bodies (these only with a broken version).
  void BreakApart(engine::Collider& _collider);

  /// Makes room ahead for switching the broken version on (see the file comment). Booked
  /// by Start for a frame after it; once only, and not after the break.
  void PrepareBreak();
  /// Whether PrepareBreak has run.
  bool BreakPrepared() const { return _prepared; }
  /// Work units of the frames after a room starts that go to preparing breaks.
  static constexpr int kPreparationUnitsPerFrame = 24;

  /// The broken version's bodies and the shatter instances (made at Start).
  const std::vector<engine::Ref<engine::RigidBody>>& BrokenBodies() const { return _rb; }
  const std::vector<engine::Ref<engine::SceneObject>>& ShatterInstances() const {
    return _shatterParticlesInstances;
  }

  void Start() override;
  void OnCollisionEnter(const engine::Collision& collision) override;

 protected:
  /// Flash, shake, blast; ends a frame later.
  engine::Routine _Explode();
  /// One BlastWalk at the object's position over its range; ends a frame later.
  engine::Routine _BlastBreakObjects();

 private:
  void ShowBrokenVersion();
  void SwitchOffIntact();
  void PlayShatterEffects();
  void PlayBreakSound();
  void PowerDown();
  /// Books PrepareBreak for a frame after this one.
  void BookPreparation();
  /// Runs PrepareBreak in the frame it was booked for.
  engine::Routine _PrepareInFrame(uint64_t frame);
  /// The work units of PrepareBreak (one, one per piece, one per effect).
  int PreparationUnits() const;

  std::vector<engine::Ref<engine::SceneObject>> _shatterParticlesInstances;
  std::vector<engine::Ref<engine::RigidBody>> _rb;
  bool _prepared = false;
  // What PrepareBreak made room for: the pieces' colliders and renderers, and the intact
  // object's colliders that leave the world together at the break.
  int _preparedColliders = 0;
  int _preparedRenderers = 0;
  int _intactColliders = 0;
  int _preparedEffects = 0;  // particle systems of the shatter effects
};

}  // namespace Brakkon
