#pragma once
// The 3D physics world: rigid bodies, colliders, joints and queries over Bullet, addressed
// through generation-checked handles. This is the engine-side layer under the physics
// components (RigidBody, Collider, joints, Physics); it knows nothing of scene objects.
// Bullet stays behind a pimpl: nothing here includes a Bullet header.
//
// Conventions: positions in metres, velocities in m/s, angular velocities in rad/s,
// forces in N, torques in N·m, masses in kg. A body's pose is the pose of its scene
// object's origin (not of its centre of mass). Nothing here may be called from inside
// Step(): reports are read after it returns.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/math/bounds.h"
#include "engine/math/quat.h"
#include "engine/math/vec.h"
#include "engine/physics/cell_mesh.h"
#include "engine/physics/physics_types.h"

namespace engine::physics {

/// A slot index plus a generation; reads as invalid once its object is gone.
template <class Tag>
struct Handle {
  uint32_t index = 0;  // 0 is never used
  uint32_t generation = 0;
  constexpr bool Empty() const { return index == 0; }
  constexpr bool operator==(const Handle&) const = default;
};
struct BodyTag;
struct ColliderTag;
struct JointTag;
using BodyHandle = Handle<BodyTag>;
using ColliderHandle = Handle<ColliderTag>;
using JointHandle = Handle<JointTag>;

enum class ShapeKind : uint8_t { Box, Sphere, Capsule, ConvexMesh, TriangleMesh };

/// A collider's geometry in its scene object's local space, before the object's scale.
struct ShapeDesc {
  ShapeKind kind = ShapeKind::Box;
  Vec3 center;          ///< offset of the shape's centre (not used by meshes)
  Vec3 size{1, 1, 1};   ///< box edge lengths
  float radius = 0.5f;  ///< sphere and capsule radius
  float height = 2.0f;  ///< capsule height, end to end
  int direction = 1;    ///< capsule axis: 0 x, 1 y, 2 z
  SharedMeshData mesh;  ///< ConvexMesh and TriangleMesh
  /// TriangleMesh: a surface read in place instead of `mesh` (see CellMeshChanged).
  SharedCellMesh cells;
};

/// Where a body's object lies.
struct BodyPose {
  Vec3 position;
  Quat rotation;
};

struct BodyDesc {
  float mass = 1.0f;
  float drag = 0.0f;
  float angularDrag = 0.05f;
  bool useGravity = true;
  bool isKinematic = false;
  CollisionDetectionMode collisionDetectionMode = CollisionDetectionMode::Discrete;
  uint32_t constraints = kFreezeNone;
  float maxAngularVelocity = 7.0f;  ///< rad/s
  float rollingFriction = 0.0f;     ///< resistance to rolling, as a length (m)
  int layer = 0;
  Vec3 position;
  Quat rotation;
  Vec3 velocity;
  Vec3 angularVelocity;
};

struct ColliderDesc {
  ShapeDesc shape;
  bool isTrigger = false;
  int layer = 0;
  /// The body this collider joins; empty for a static collider.
  BodyHandle body;
  /// Pose of the collider's scene object: in the world for a static collider; relative to
  /// the body's object (rotation and translation only) for an attached one.
  Vec3 position;
  Quat rotation;
  /// World scale of the collider's scene object; applied to the shape.
  Vec3 scale{1, 1, 1};
};

enum class JointKind : uint8_t { Fixed, Spring, Character };

struct JointDesc {
  JointKind kind = JointKind::Fixed;
  BodyHandle body;           ///< the body that owns the joint
  BodyHandle connectedBody;  ///< empty: the joint holds on to a point of the world
  /// Anchor in the owning body's object frame (already scaled), metres.
  Vec3 anchor;
  /// Anchor in the connected body's object frame (already scaled), or a world point
  /// when there is no connected body.
  Vec3 connectedAnchor;
  /// Character joints: twist axis and swing axis, in the owning body's object frame.
  Vec3 axis{1, 0, 0};
  Vec3 swingAxis{0, 1, 0};
  float lowTwistLimit = -20.0f, highTwistLimit = 70.0f;  ///< degrees
  float swing1Limit = 40.0f, swing2Limit = 40.0f;        ///< degrees
  /// Spring joints: N/m, N·s/m and the slack range in metres.
  float spring = 10.0f, damper = 0.2f, minDistance = 0.0f, maxDistance = 0.0f;
  float breakForce = kInfinity;   ///< N
  float breakTorque = kInfinity;  ///< N·m
};

/// A query's hit in handles, for this layer and the physics components only: everything
/// above them sees engine::RaycastHit (physics.h), which Physics fills from this one.
struct RayHit {
  ColliderHandle collider;
  BodyHandle body;  ///< empty for a static collider
  Vec3 point;
  Vec3 normal;
  float distance = 0.0f;
};

/// Colliders gathered around a box for segment casts inside it (GatherNearby); reused from
/// call to call so that gathering allocates nothing once it has grown.
struct NearbyObjects {
  struct Entry {
    const void* object = nullptr;  ///< the Bullet object
    Vec3 lo, hi;                   ///< its broadphase bounds
    /// After SortNearby, of a narrow entry: the largest hi.x of the narrow entries up to it.
    float reachX = 0.0f;
  };
  std::vector<Entry> entries;
  Vec3 lo, hi;  ///< the gathered box
  LayerMask mask = 0;
  bool includeTriggers = false;
  bool gathered = false;
  /// After SortNearby: the first `wideCount` entries are the wide ones (floors, walls), the
  /// rest are in order of lo.x.
  bool sorted = false;
  size_t wideCount = 0;
};

/// One contact point of a touching pair, as seen from the pair's collider `a`.
struct ContactData {
  Vec3 pointOnA;     ///< on a's surface
  Vec3 pointOnB;     ///< on b's surface (the surface a struck)
  Vec3 normal;       ///< out of b's surface, towards a
  float separation;  ///< negative when penetrating, metres
  float impulse;     ///< normal impulse the solver applied, N·s
};

enum class PairPhase : uint8_t { Enter, Stay, Exit };

/// A change or continuation of contact between two colliders in the last step. Pairs are
/// ordered by collider slot, so the order is the same on every run. Solid pairs whose
/// bodies all sleep report no Stay (they still report Exit when they part).
struct PairEvent {
  PairPhase phase = PairPhase::Enter;
  bool trigger = false;
  ColliderHandle a, b;
  BodyHandle bodyA, bodyB;
  /// Velocity of a relative to b at the first contact point, measured before the step's
  /// solve (so an impact reports its full speed). Zero for exits and triggers.
  Vec3 relativeVelocity;
  uint32_t firstContact = 0;  ///< into Contacts(); exits and triggers carry none
  uint32_t contactCount = 0;
  /// Whether a and b asked for reports (SetReportContacts); a pair comes when either did.
  bool reportA = true, reportB = true;
};

struct JointBreakEvent {
  JointHandle joint;
  float force = 0.0f;   ///< the force (N) that was applied when it broke
  float torque = 0.0f;  ///< and the torque (N·m)
};

class PhysicsWorld {
 public:
  PhysicsWorld();
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // ---- World settings ----

  Vec3 Gravity() const;
  /// Bodies awake now follow the new gravity from the next step; sleeping bodies keep
  /// resting until something wakes them.
  void SetGravity(const Vec3& gravity);
  void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
  bool GetIgnoreLayerCollision(int layerA, int layerB) const;

  // ---- Bodies ----

  BodyHandle CreateBody(const BodyDesc& desc, void* user = nullptr);
  /// Makes room ahead, so that creating up to `bodies` bodies and `colliders` colliders
  /// (at most `collidersEach` on one body) allocates nothing of ours: free slots with their
  /// lists sized. The physics library still makes its own objects (bodies, shapes, proxies).
  /// The solver's rows for their contacts are made in slices of about a megabyte of fresh
  /// memory (the physics library zeroes what it takes), one at the start of each of the next
  /// steps (ReservePending until the last).
  void Reserve(size_t bodies, size_t colliders, size_t collidersEach);
  bool ReservePending() const;
  /// Colliders still attached become static where they are.
  void DestroyBody(BodyHandle body);
  bool IsValid(BodyHandle body) const;
  void* UserOf(BodyHandle body) const;

  void SetMass(BodyHandle body, float mass);
  float Mass(BodyHandle body) const;
  void SetDrag(BodyHandle body, float drag);
  void SetAngularDrag(BodyHandle body, float angularDrag);
  void SetUseGravity(BodyHandle body, bool useGravity);
  void SetKinematic(BodyHandle body, bool kinematic);
  bool IsKinematic(BodyHandle body) const;
  void SetCollisionDetectionMode(BodyHandle body, CollisionDetectionMode mode);
  void SetConstraints(BodyHandle body, uint32_t constraints);
  void SetMaxAngularVelocity(BodyHandle body, float maxAngularVelocity);
  void SetBodyLayer(BodyHandle body, int layer);
  /// Local centre of mass in the object's frame; `automatic` recomputes it from the
  /// colliders instead (the default).
  void SetCenterOfMass(BodyHandle body, const Vec3& local, bool automatic = false);
  Vec3 CenterOfMass(BodyHandle body) const;
  Vec3 WorldCenterOfMass(BodyHandle body) const;

  /// Teleports the body (its object's origin) to a pose; for kinematic bodies as well.
  void SetPose(BodyHandle body, const Vec3& position, const Quat& rotation);
  /// Kinematic bodies: where the body arrives at the end of the next step (it sweeps and
  /// pushes dynamic bodies on the way). Dynamic bodies: the same as SetPose.
  void MoveKinematic(BodyHandle body, const Vec3& position, const Quat& rotation);
  void GetPose(BodyHandle body, Vec3& position, Quat& rotation) const;

  Vec3 Velocity(BodyHandle body) const;
  void SetVelocity(BodyHandle body, const Vec3& velocity);
  Vec3 AngularVelocity(BodyHandle body) const;
  void SetAngularVelocity(BodyHandle body, const Vec3& angularVelocity);
  /// Velocity of the body at a world point (linear plus angular part).
  Vec3 PointVelocity(BodyHandle body, const Vec3& worldPoint) const;

  void Sleep(BodyHandle body);
  void WakeUp(BodyHandle body);
  bool IsSleeping(BodyHandle body) const;

  /// Holds a dynamic body still where it is (bullet_hold.cpp): it stops and is no longer
  /// simulated, while what moves still collides with it as with a kinematic body at rest;
  /// held bodies do not collide with each other. It reads as asleep. Anything that would
  /// set it moving lets it go first: a force, torque or impulse, a new velocity, WakeUp, a
  /// new mass, a rebuild of its shape or settings. Refused (false) for a kinematic body, one
  /// out of the world or without solid colliders, and one in a joint.
  bool Hold(BodyHandle body);
  /// A held body dynamic again, awake and at rest where it was held.
  void LetGo(BodyHandle body);
  bool IsHeld(BodyHandle body) const;
  /// For a dynamic body in a crowd pulled together (bullet_crowd_sweeps.h): its continuous
  /// collision takes one sweep a step instead of two, against static colliders and kinematic
  /// or held bodies only, so that it does not sweep through the crowd. It still cannot pass
  /// through walls and floors. Returns whether the setting changed.
  bool SetSweepStaticOnly(BodyHandle body, bool on);
  bool SweepsStaticOnly(BodyHandle body) const;

  /// Forces of the Force and Acceleration modes act over the next step; Impulse and
  /// VelocityChange change the velocity at once. Each wakes the body; kinematic bodies
  /// ignore them.
  void AddForce(BodyHandle body, const Vec3& force, ForceMode mode = ForceMode::Force);
  void AddTorque(BodyHandle body, const Vec3& torque, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(BodyHandle body, const Vec3& force, const Vec3& worldPoint,
                          ForceMode mode = ForceMode::Force);
  /// A push away from `centre` (moved down by `upwardsModifier` metres for the direction),
  /// of strength `force` × (1 − d / radius) where d is the distance from the centre to the
  /// body's centre of mass: zero outside the radius. A radius of 0 or less means no
  /// fall-off and no limit.
  void AddExplosionForce(BodyHandle body, float force, const Vec3& centre, float radius,
                         float upwardsModifier = 0.0f, ForceMode mode = ForceMode::Force);

  // ---- Colliders ----

  ColliderHandle CreateCollider(const ColliderDesc& desc, void* user = nullptr);
  void DestroyCollider(ColliderHandle collider);
  bool IsValid(ColliderHandle collider) const;
  void* UserOf(ColliderHandle collider) const;
  BodyHandle BodyOf(ColliderHandle collider) const;
  /// Replaces the geometry (a new mesh for a mesh collider, a new size...).
  void SetShape(ColliderHandle collider, const ShapeDesc& shape);
  /// A cell-mesh collider's surface was re-made in place between `localLo` and `localHi`
  /// (its object's local space before scale): the shape stays, contacts with what is
  /// near the change are found again on the new surface, and bodies there wake up.
  /// Allocates nothing on a static collider.
  void CellMeshChanged(ColliderHandle collider, const Vec3& localLo, const Vec3& localHi);
  /// See ColliderDesc for the frame of `position` / `rotation`.
  void SetColliderPose(ColliderHandle collider, const Vec3& position, const Quat& rotation,
                       const Vec3& scale);
  void SetTrigger(ColliderHandle collider, bool isTrigger);
  bool IsTrigger(ColliderHandle collider) const;
  void SetColliderLayer(ColliderHandle collider, int layer);
  /// World-space box around the collider.
  Bounds GetBounds(ColliderHandle collider) const;
  /// Whether contacts and pair events are wanted for this collider (default true). A pair
  /// is reported when either collider wants it; pairs nobody listens to cost nothing.
  void SetReportContacts(ColliderHandle collider, bool report);
  /// Whether Stay events are wanted for this collider's pairs (default true). A pair that
  /// lasts reports Stay when a side that asked for reports wants them; otherwise it reports
  /// nothing between its Enter and its Exit, and its points are not copied.
  void SetReportStay(ColliderHandle collider, bool stay);

  // ---- Joints ----

  JointHandle CreateJoint(const JointDesc& desc, void* user = nullptr);
  void DestroyJoint(JointHandle joint);
  bool IsValid(JointHandle joint) const;
  void* UserOf(JointHandle joint) const;
  bool IsBroken(JointHandle joint) const;
  void SetBreakLimits(JointHandle joint, float breakForce, float breakTorque);
  /// Moves a spring joint's anchors (same frames as in its description).
  void SetSpringAnchors(JointHandle joint, const Vec3& anchor, const Vec3& connectedAnchor);
  void SetSpring(JointHandle joint, float spring, float damper, float minDistance,
                 float maxDistance);

  // ---- Queries (no allocation unless stated) ----

  /// Nearest hit along a ray. `maxDistance` may be infinite.
  bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, LayerMask mask,
               bool includeTriggers, RayHit& hit) const;
  /// Every hit along the ray, nearest first, appended to `hits` (cleared first).
  void RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance, LayerMask mask,
                  bool includeTriggers, std::vector<RayHit>& hits) const;
  /// Nearest hit of a sphere swept along a ray.
  bool SphereCast(const Vec3& origin, float radius, const Vec3& direction, float maxDistance,
                  LayerMask mask, bool includeTriggers, RayHit& hit) const;
  /// Colliders overlapping a sphere, written to `out` in a stable order; returns how many
  /// were written (at most out.size()).
  size_t OverlapSphere(const Vec3& centre, float radius, LayerMask mask, bool includeTriggers,
                       std::span<ColliderHandle> out) const;

  /// Gathers once the colliders whose bounds meet the box [lo, hi] on `mask`'s layers, so
  /// that many short segment casts inside the box (a particle system's step) test only them
  /// instead of walking the whole world each time. Valid until the world next changes.
  void GatherNearby(const Vec3& lo, const Vec3& hi, LayerMask mask, bool includeTriggers,
                    NearbyObjects& out) const;
  /// Nearest hit on the segment from `from` to `to` among `nearby`'s colliders (distance in
  /// metres from `from`). A segment that leaves the gathered box is cast against the world.
  bool SegmentCast(const NearbyObjects& nearby, const Vec3& from, const Vec3& to,
                   RayHit& hit) const;
  /// Orders what GatherNearby found so that each segment cast skips the colliders that lie
  /// wholly to one side of it along x instead of testing every one: worth it before many
  /// casts among many colliders. Casts answer the same (ties between colliders struck at
  /// the very same distance aside).
  static void SortNearby(NearbyObjects& nearby);

  // ---- Taking many objects out at once ----

  /// Starts taking a set of bodies and colliders out of the world (a room being torn
  /// down): one pass over the broadphase's pairs drops every pair that involves them, so
  /// that destroying each one afterwards no longer scans every pair of the world. Until
  /// EndBulkRemoval, destroying a listed body leaves its colliders out of the world (they
  /// are expected to go too) instead of re-adding them as static ones. Nothing may step
  /// in between.
  void BeginBulkRemoval(std::span<const BodyHandle> bodies,
                        std::span<const ColliderHandle> colliders);
  void EndBulkRemoval();
  bool InBulkRemoval() const;

  // ---- Stepping ----

  /// Advances the world by `dt` seconds: one Bullet step, then joint break checks and
  /// contact extraction. Must not be called while reports of the last step are in use.
  void Step(float dt);
  /// Reports of the last step; valid until the next Step().
  std::span<const PairEvent> PairEvents() const;
  std::span<const ContactData> Contacts() const;
  std::span<const JointBreakEvent> JointBreaks() const;
  /// Dynamic bodies that were awake in the last step (their pose may have changed).
  std::span<const BodyHandle> MovedBodies() const;
  /// Their poses after the step (their objects' origins), in the same order.
  std::span<const BodyPose> MovedPoses() const;
  /// Their user pointers (as given at creation), in the same order.
  std::span<void* const> MovedUsers() const;

  size_t BodyCount() const;
  size_t ColliderCount() const;
  /// Contact manifolds Bullet holds after the last step (pairs close enough to touch).
  size_t ManifoldCount() const;

  /// The Bullet side (bullet_world_impl.h); opaque outside the physics module.
  struct Impl;

 private:
  std::unique_ptr<Impl> _impl;
};

}  // namespace engine::physics
