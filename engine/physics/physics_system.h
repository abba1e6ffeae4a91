#pragma once
// The physics world's place in the frame loop. Each physics step it
//   1. builds joints added since the last step and applies changed settings,
//   2. pushes transforms moved by game code (and kinematic targets) to the world,
//   3. steps the world,
//   4. writes the poses of moving dynamic bodies back to their transforms (parents first),
//   5. calls OnJointBreak, then the collision and trigger callbacks, in a stable order.
// Contacts are copied out of the world after its step; callbacks run afterwards and may
// add forces, move, disable or destroy objects.
//
// Made on first use by a physics component (PhysicsSystem::Of); Physics (physics.h) is the
// face game code uses.

#include <memory>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "engine/physics/collision.h"
#include "engine/physics/physics_world.h"

namespace engine {

class Collider;
class Joint;
class RigidBody;

class PhysicsSystem final : public EngineSystem {
 public:
  explicit PhysicsSystem(Engine& engine);
  ~PhysicsSystem() override;

  /// The system of `engine`, made and added on first use.
  static PhysicsSystem& Of(Engine& engine);
  /// The system of the running engine, or nullptr (none made yet, or no engine).
  static PhysicsSystem* Current();

  physics::PhysicsWorld& World() { return *_world; }
  const physics::PhysicsWorld& World() const { return *_world; }
  Engine& GetEngine() const { return _engine; }

  void OnPhysicsStep(float dt) override;

  /// Applies every changed transform, setting and shape to the world now.
  void SyncTransforms();
  /// Applies one collider's changed shape now.
  void SyncShape(Collider& collider);
  /// Puts colliders enabled since the last step into the world (queries call it).
  void FlushPending();

  /// Takes every body and collider of `root`'s tree out of the world in one go (see
  /// PhysicsWorld::BeginBulkRemoval) while `switchOff` runs; `switchOff` is expected to
  /// disable or destroy the whole tree, e.g. root.SetActive(false).
  template <class F>
  void RemoveTree(SceneObject& root, F&& switchOff) {
    BeginTreeRemoval(root);
    switchOff();
    EndTreeRemoval();
  }
  void BeginTreeRemoval(SceneObject& root);
  void EndTreeRemoval();

  /// Makes room ahead for `bodies` bodies and `colliders` colliders (at most `collidersEach`
  /// on one body) that will be enabled together later, e.g. the pieces of a broken object:
  /// enabling them then allocates nothing of ours (see PhysicsWorld::Reserve).
  void Reserve(size_t bodies, size_t colliders, size_t collidersEach);

  /// Global choice for queries asked with QueryTriggerInteraction::UseGlobal.
  bool queriesHitTriggers = true;

  // ---- Called by the components ----
  void Add(RigidBody& body);
  void Remove(RigidBody& body);
  void Add(Collider& collider);
  void Remove(Collider& collider);
  void Add(Joint& joint);
  void Remove(Joint& joint);

  /// Scratch for queries that hand back colliders (reused, grows once).
  std::vector<physics::ColliderHandle>& OverlapScratch() { return _overlapScratch; }
  std::vector<physics::RayHit>& RayScratch() { return _rayScratch; }

  size_t BodyCount() const { return _bodies.size(); }
  /// The bodies in the world, in no fixed order (one leaving swaps the last into its place).
  const std::vector<RigidBody*>& Bodies() const { return _bodies; }
  size_t ColliderCount() const { return _colliders.size(); }

 private:
  template <class T>
  static void SwapRemove(std::vector<T*>& list, T& item);
  RigidBody* FindBody(const Collider& collider) const;
  /// Makes `body` the one the collider belongs to, keeping each body's list of colliders.
  static void SetBody(Collider& collider, RigidBody* body);
  /// Appends to _childScratch the colliders of `object`'s tree that are in the world.
  void CollidersInWorldBelow(const SceneObject& object);
  void CreateWorldCollider(Collider& collider);
  void ColliderPose(const Collider& collider, Vec3& position, Quat& rotation, Vec3& scale) const;
  void SyncCollider(Collider& collider, bool poseOnly);
  /// Tells the world whether the collider's pairs and lasting contacts are wanted.
  void ApplyListeners(Collider& collider);
  /// Starts loading what the step reads of a component (see prefetch.h).
  static void PrefetchHot(const Collider& collider);
  static void PrefetchHot(const RigidBody& body);
  void PushToWorld();
  void BuildJoints();
  void BuildJoint(Joint& joint);
  void DestroyWorldJoint(Joint& joint);
  void WriteBack();
  void DispatchJointBreaks();
  void DispatchPairs();
  void Deliver(Collider& self, Collider& other, const physics::PairEvent& e, bool sideA);
  /// The hooks (type_info.h) of the components that take physics callbacks on the
  /// collider's object or its body's object (all but the transform, the collider and the
  /// body); 0 when there are none.
  static uint32_t ListenerHooks(const Collider& collider);

  Engine& _engine;
  std::unique_ptr<physics::PhysicsWorld> _world;
  std::vector<RigidBody*> _bodies;
  std::vector<Collider*> _colliders;
  std::vector<Joint*> _joints;
  // Colliders enabled but not yet in the world: they go in at the next step or query, so
  // that a body added in the same frame takes them in directly.
  std::vector<Collider*> _pending;
  // Colliders on child objects of their body (their transforms move with it); rebuilt
  // when colliders or bodies come and go.
  std::vector<Collider*> _riders;
  bool _ridersDirty = true;
  // The engine's change counters as of the last step (listeners and layers are looked up
  // again only when they moved).
  uint64_t _seenLiveChanges = ~uint64_t{0};
  uint64_t _seenLayerChanges = ~uint64_t{0};

  // Reused every step.
  std::vector<std::pair<int, int32_t>> _writeOrder;  // (depth, body slot), nested bodies
  std::vector<RigidBody*> _movedByCode;  // moved by MovePosition / MoveRotation this step
  std::vector<ContactPoint> _contactScratch;
  std::vector<Collider*> _childScratch;
  std::vector<Collider*> _detachScratch;  // a removed body's colliders
  std::vector<physics::ColliderHandle> _overlapScratch;
  std::vector<physics::RayHit> _rayScratch;
  PhysicsSystem* _next = nullptr;  // every live system, for Current()
  std::vector<physics::BodyHandle> _leavingBodyHandles;
  std::vector<physics::ColliderHandle> _leavingColliderHandles;
};

}  // namespace engine
