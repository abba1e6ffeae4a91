#pragma once
// Takes broken pieces that have come to rest out of the physics world while they leave
// nothing to see: a tiny piece far from the camera, or a small one lying still (or asleep)
// and not near it.
// A retired piece keeps its look where it lies; only its body and colliders are switched
// off, so it costs the physics step nothing.
//
// Only pieces lying on static ground are retired (the first thing below them, along
// gravity, is a collider without a body), so nothing can leave one hanging in the air.
// A retired piece comes back as a body, asleep, when a blast or a weapon's reach touches it
// (BlastWalk, CollidersAround and the tornado ask BringBackAround first), when a moving
// body (a dummy, a barrel, a bullet; not one that only creeps) comes within reach of it, when the
// camera comes near it, and when gravity changes. A room reset forgets them with their room.
//
// A piece is a plain dynamic body: its object has a renderer, no children, and nothing
// but bodies, colliders, the mesh, its material properties, the broken state of a
// breakable and a pane's shard. Characters, weapons, projectiles and intact breakables
// are never touched. Main thread only.

#include <cstddef>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/math/vec.h"
#include "engine/physics/physics_world.h"

namespace engine {
class PhysicsSystem;
class RigidBody;
class SceneObject;
}  // namespace engine

namespace Brakkon {

class DebrisRetirement : public engine::Component {
  BRAKKON_COMPONENT(DebrisRetirement)

 public:
  static inline engine::Ref<DebrisRetirement> instance;

  // ---- Set in content files ----
  /// A piece this small (bounding radius, m) is tiny: retired far away even while it rocks.
  float tinyRadius = 0.05f;
  /// Distance (m) from the camera beyond which a tiny piece is far.
  float farDistance = 8.0f;
  /// A piece this small is retired once it lies still (or sleeps) and is not near the
  /// camera (a chair's leg, half its seat, a shard of a pane).
  float smallRadius = 0.3f;
  /// Within this distance (m) of the camera nothing is retired, and retired pieces return.
  float nearDistance = 3.0f;
  /// Bodies looked at each frame (the world's bodies are visited in turn).
  int checksPerFrame = 24;
  /// Pieces retired in one frame at most (each removal is a walk of the world's pairs).
  int retirementsPerFrame = 4;
  /// Seconds after the last blast or pull (BringBackAround) before pieces are retired
  /// again: while weapons push the room about, what settles is soon pushed again.
  float calmSeconds = 2.0f;
  /// Seconds a piece that came back stays a body before it may be retired again.
  float returnSeconds = 4.0f;

  template <class F>
  static void DeclareFields(F& f) {
    f("tinyRadius", &DebrisRetirement::tinyRadius);
    f("farDistance", &DebrisRetirement::farDistance);
    f("smallRadius", &DebrisRetirement::smallRadius);
    f("nearDistance", &DebrisRetirement::nearDistance);
    f("checksPerFrame", &DebrisRetirement::checksPerFrame);
    f("retirementsPerFrame", &DebrisRetirement::retirementsPerFrame);
    f("calmSeconds", &DebrisRetirement::calmSeconds);
    f("returnSeconds", &DebrisRetirement::returnSeconds);
  }

  /// Brings back as bodies the retired pieces whose look reaches into the sphere, so that
  /// a query of the sphere that follows finds them. Does nothing without an instance.
  static void BringBackAround(const engine::Vec3& centre, float radius);

  /// Why a body is kept as it is, or that it may be retired.
  enum class Verdict {
    Retire,
    NotAPiece,    // not a plain dynamic piece (or switched off)
    TooLarge,     // larger than a small piece
    Moving,       // not at rest (tiny far ones: slow; the others: still or asleep)
    TooNear,      // within nearDistance of the camera
    NotOnGround,  // the first thing below it is not static ground
    Disturbed     // a body moving within reach of it would bring it back at once
  };
  /// What the rules say of `body` now (the camera's position given), without retiring it.
  Verdict Judge(engine::RigidBody& body, const engine::Vec3& camera);

  /// Retires the body's piece now if the rules allow it; true when retired.
  bool TryRetire(engine::RigidBody& body);
  bool IsRetired(const engine::RigidBody& body) const;
  size_t RetiredCount() const;
  /// Pieces retired since the scene started (returned ones counted again if retired again).
  size_t RetiredTotal() const { return _retiredTotal; }
  /// Every retired piece back as a body.
  void BringBackAll();

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  struct Retired {
    engine::Ref<engine::RigidBody> body;
    engine::Vec3 centre;  // of its look
    float radius = 0;
  };
  bool IsPiece(engine::SceneObject& object) const;
  /// Whether the list of retired pieces takes one more without growing.
  bool HasRoom() const;
  bool OnStaticGround(engine::RigidBody& body, const engine::Bounds& look);
  void Retire(engine::RigidBody& body, const engine::Vec3& centre, float radius);
  void BringBack(Retired& piece);
  void BringBackWhere(const engine::Vec3& centre, float radius);
  void BringBackBeforeMovers(engine::PhysicsSystem& system);
  /// How far around `mover` (its centre of mass, written to `at`) pieces come back; negative
  /// for a body that only creeps.
  float MoverReach(engine::physics::PhysicsWorld& world, engine::physics::BodyHandle mover,
                   engine::Vec3& at, bool countCreep) const;
  bool MoverWithinReach(engine::physics::PhysicsWorld& world, engine::physics::BodyHandle self,
                        const engine::Vec3& centre, float radius) const;
  void Forget();
  void ForgetRetired();

  struct Returned {
    engine::Ref<engine::RigidBody> body;
    double time = 0;  // game time it came back
  };
  bool ReturnedLately(const engine::RigidBody& body) const;

  std::vector<Retired> _retired;
  std::vector<Returned> _returned;             // pieces that came back lately, oldest first
  std::vector<engine::physics::RayHit> _hits;  // reused by the ground test
  size_t _cursor = 0;
  size_t _retiredTotal = 0;
  double _lastPush = -1e9;  // game time of the last BringBackAround
  engine::Vec3 _gravity;
  bool _gravityKnown = false;
};

}  // namespace Brakkon
