#pragma once
// Private to the physics module: the state behind PhysicsWorld, shared by the
// bullet_*.cpp files. Includes Bullet; never include it from a public header.

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/physics/physics_world.h"
#include "engine/physics/prefetch.h"

namespace engine::physics {

inline btVector3 ToBt(const Vec3& v) {
  return {v.x, v.y, v.z};
}
inline Vec3 FromBt(const btVector3& v) {
  return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(const Quat& q) {
  return {q.x, q.y, q.z, q.w};
}
inline Quat FromBt(const btQuaternion& q) {
  return {q.x(), q.y(), q.z(), q.w()};
}
inline btTransform ToBt(const Vec3& p, const Quat& q) {
  return btTransform(ToBt(q), ToBt(p));
}

/// What a Bullet collision object stands for; stored in its user index.
enum ObjectKind : int {
  kObjectBody = 1,             // a rigid body's compound of solid colliders
  kObjectStaticCollider = 2,   // a collider without a body (solid or trigger)
  kObjectAttachedTrigger = 3,  // a trigger collider that follows a body
};

/// Set in a collision object's flags (a bit Bullet does not use) when some collider of it
/// wants pair events. The flags sit beside the activation state, which Bullet reads for
/// every pair each step, so the walk over the manifolds after the step finds them in the
/// cache; the user index would be one more miss per object.
constexpr int kReportFlag = 1 << 14;
inline int KindOf(const btCollisionObject* o) {
  return o->getUserIndex() & 0xff;
}
inline bool Reports(const btCollisionObject* o) {
  return (o->getCollisionFlags() & kReportFlag) != 0;
}
inline void SetReports(btCollisionObject* o, bool report) {
  const int flags = o->getCollisionFlags();
  o->setCollisionFlags(report ? (flags | kReportFlag) : (flags & ~kReportFlag));
}

/// A built shape plus the storage it points into.
struct BuiltShape {
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btTriangleIndexVertexArray> meshInterface;
  std::vector<btScalar> meshVertices;
  std::vector<int> meshIndices;
  /// Centre of the shape in the collider object's frame (scaled).
  btVector3 offset{0, 0, 0};
  /// Approximate volume (m³), for the automatic centre of mass.
  float volume = 0.0f;
  bool concave = false;
};

/// Builds the Bullet shape for `desc` with `scale` baked in. A triangle mesh becomes its
/// convex hull when `allowConcave` is false (moving bodies cannot carry concave shapes).
BuiltShape BuildShape(const ShapeDesc& desc, const Vec3& scale, bool allowConcave);
/// Hands over a shape built ahead for exactly these inputs (prepared_shapes.h), if any.
bool TakePreparedShape(const ShapeDesc& desc, const Vec3& scale, bool allowConcave,
                       BuiltShape& out);

struct ColliderSlot {
  uint32_t generation = 1;
  uint32_t nextFree = 0;
  bool used = false;
  void* user = nullptr;
  ShapeDesc shapeDesc;
  bool trigger = false;
  int layer = 0;
  uint32_t body = 0;  // body slot, 0 = static
  Vec3 position;
  Quat rotation;
  Vec3 scale{1, 1, 1};
  BuiltShape built;
  /// Static colliders and attached triggers have their own collision object.
  std::unique_ptr<btCollisionObject> object;
  int childIndex = -1;  // in the body's compound, for solid attached colliders
  bool inWorld = false;
  bool report = true;  // pair events wanted
  bool stay = true;    // Stay events wanted
};

struct BodySlot {
  uint32_t generation = 1;
  uint32_t nextFree = 0;
  bool used = false;
  void* user = nullptr;
  BodyDesc desc;
  std::unique_ptr<btRigidBody> rb;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btDefaultMotionState> motion;  // kinematic bodies only
  std::vector<uint32_t> colliders;               // attached collider slots, in order
  std::vector<uint32_t> childColliders;          // compound child index -> collider slot
  std::vector<uint32_t> joints;                  // joint slots that use this body
  Vec3 centerOfMass;                             // object frame
  bool autoCenterOfMass = true;
  bool dirty = true;
  bool inWorld = false;
  bool kinematicMoved = false;   // a kinematic body given a new pose since the last step
  bool held = false;             // held still by PhysicsWorld::Hold (bullet_hold.cpp)
  bool sweepStaticOnly = false;  // PhysicsWorld::SetSweepStaticOnly (bullet_crowd_sweeps.h)
  float radius = 0.0f;           // bounding sphere of its shape, for the small-piece rules
};

struct JointSlot {
  uint32_t generation = 1;
  uint32_t nextFree = 0;
  bool used = false;
  bool broken = false;
  void* user = nullptr;
  JointDesc desc;
  Quat frameRotationA;  // joint frame in A's object frame
  Quat frameRotationB;  // in B's object frame, or the world when there is no B
  std::unique_ptr<btTypedConstraint> constraint;
  std::unique_ptr<btJointFeedback> feedback;
  bool inWorld = false;
};

struct PairRecord {
  uint64_t key = 0;
  ColliderHandle a, b;
  BodyHandle bodyA, bodyB;
  bool trigger = false;
  bool awake = false;
  uint32_t firstRaw = 0, rawCount = 0;  // its manifolds in `raw` (this step's pairs only)
  uint32_t firstContact = 0, contactCount = 0;
};

/// Bits of PhysicsWorld::Impl::colliderReport.
constexpr uint8_t kReportPairs = 1;  // pair events wanted (SetReportContacts)
constexpr uint8_t kReportStay = 2;   // and Stay events too (SetReportStay)

/// One touching manifold of the last step, keyed by its collider pair (slot indices).
struct ManifoldRef {
  uint64_t key = 0;
  uint32_t order = 0;
  int manifold = 0;
  uint32_t a = 0, b = 0;          // collider slots
  uint32_t bodyA = 0, bodyB = 0;  // body slots, 0 for static
  bool swapped = false;           // Bullet's body 0 is our collider b
  bool trigger = false;
  bool awake = false;  // a body of the pair took part in the step
};

/// A body's motion at the start of a step (kept apart from the bodies, small and hot).
struct PreStep {
  btVector3 velocity{0, 0, 0}, angular{0, 0, 0}, centre{0, 0, 0};
};

class LayerFilter;

/// Bullet's solver keeps its scratch arrays between steps but grows them a little at a
/// time; this one makes room ahead of a step (with headroom), so steps do not allocate
/// once the world has reached its size. Room asked for ahead of time (the pieces of breaks
/// to come) is made a slice at a time, at most kAheadBytesPerSlice of fresh memory a slice
/// (one array at the least): the physics library zeroes what it takes, so taking megabytes
/// at once is a frame's worth of page faults.
ATTRIBUTE_ALIGNED16(class)
ReservingSolver : public btSequentialImpulseConstraintSolver {
 public:
  BT_DECLARE_ALIGNED_ALLOCATOR();
  static constexpr size_t kAheadBytesPerSlice = size_t{1} << 20;

  /// The room this step needs, made now; then the next slice of the room asked for ahead.
  void Reserve(int bodies, int contacts, int rows) {
    Grow(m_tmpSolverBodyPool, bodies + 1);
    Grow(m_tmpSolverContactConstraintPool, contacts);
    Grow(m_tmpSolverContactFrictionConstraintPool, contacts * 2);
    // Up to three (spin and two rolling axes) per manifold of a body with rolling friction.
    Grow(m_tmpSolverContactRollingFrictionConstraintPool, contacts);
    Grow(m_tmpSolverNonContactConstraintPool, rows);
    Grow(m_orderTmpConstraintPool, contacts);
    Grow(m_orderNonContactConstraintPool, rows);
    Grow(m_orderFrictionConstraintPool, contacts * 2);
    Grow(m_tmpConstraintSizesPool, rows);
    static_cast<void>(GrowAhead());
  }
  /// Asks for room ahead (the most asked for is kept), made a slice at the start of each
  /// step from the next on (GrowAhead): a frame that asks several times takes nothing more.
  void ReserveAhead(int bodies, int contacts, int rows);
  /// Makes the next slice of the room asked for ahead; true once all of it is there.
  bool GrowAhead();
  /// Whether room asked for ahead is still to be made.
  bool AheadPending() const {
    return _aheadPending;
  }

 private:
  template <class Array>
  static void Grow(Array & a, int count) {
    if (a.capacity() < count) a.reserve(count * 2);
  }
  int _aheadBodies = 0, _aheadContacts = 0, _aheadRows = 0;
  bool _aheadPending = false;
};

struct PhysicsWorld::Impl {
  Impl();
  ~Impl();

  std::unique_ptr<btDefaultCollisionConfiguration> configuration;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  std::unique_ptr<btBroadphaseInterface> broadphase;
  std::unique_ptr<ReservingSolver> solver;
  std::unique_ptr<btDiscreteDynamicsWorld> world;
  std::unique_ptr<btOverlapFilterCallback> filter;
  std::unique_ptr<btEmptyShape> emptyShape;
  std::unique_ptr<btSphereShape> probeShape;
  std::unique_ptr<btCollisionObject> probe;
  /// What joints without a connected body hold on to (one per world: Bullet's shared
  /// fixed body would tie worlds together through the solver's bookkeeping).
  std::unique_ptr<btRigidBody> fixedBody;

  btVector3 gravity{0, -9.81f, 0};
  uint32_t layerMatrix[32];  // bit b of row a: layers a and b collide
  bool filterDirty = false;
  /// The broadphase asks `filter` only while it can refuse a pair Bullet's group test lets
  /// through: some layers do not collide, or a trigger follows a body (and must not pair with
  /// it). Otherwise Bullet's own test alone decides, without a call per candidate pair.
  bool filterInstalled = false;
  void RefreshOverlapFilter();
  float lastDt = 0.02f;

  std::vector<BodySlot> bodies;
  std::vector<ColliderSlot> colliders;
  // Compact copies of what the per-step passes read, by slot.
  std::vector<uint32_t> bodyGeneration, colliderGeneration;
  std::vector<void*> bodyUser, colliderUser;
  std::vector<uint8_t> colliderReport;  // kReportPairs | kReportStay
  std::vector<PreStep> pre;
  /// The next step's `pre`, noted after this step (this step's impacts still read `pre`);
  /// the two trade places when the step ends.
  std::vector<PreStep> preNext;
  /// The body's Bullet object while it is in the world, else nullptr (the walks over every
  /// body read this and the object, not the slot table).
  std::vector<btRigidBody*> bodyInWorld;

  // ---- What a step left as it was (see ExtractContacts) ----
  /// Counts the steps ended; a slot changed since the last step ended carries its value.
  uint32_t stepSerial = 1;
  std::vector<uint32_t> bodyTouched, colliderTouched;  // by slot
  /// By body slot: the body slept through this step (asleep before it and after it) and
  /// nothing was changed on it, so Bullet left its contacts as they were.
  std::vector<uint8_t> bodyFrozen;
  /// By body slot: asleep (or out of the world) when the last step ended.
  std::vector<uint8_t> bodyRested;
  /// Slots touched since the last step began, each once: their velocities before the next
  /// step are read again (the pass after a step notes every other body's).
  std::vector<uint32_t> touchedBodies;
  void TouchBody(uint32_t index) {
    if (index >= bodyTouched.size() || bodyTouched[index] == stepSerial) return;
    bodyTouched[index] = stepSerial;
    touchedBodies.push_back(index);
  }
  void TouchCollider(uint32_t index) {
    if (index < colliderTouched.size()) colliderTouched[index] = stepSerial;
  }
  /// True when Bullet's step cannot have changed the object's contacts with another such
  /// object: a body that slept through it, or a static collider nobody changed.
  bool Frozen(const btCollisionObject* o) const {
    const auto index = static_cast<uint32_t>(o->getUserIndex2());
    switch (KindOf(o)) {
      case kObjectBody:
        return bodyFrozen[index] != 0;
      case kObjectStaticCollider:
        return colliderTouched[index] != stepSerial;
      default:
        return false;
    }
  }
  std::vector<JointSlot> joints;
  uint32_t freeBody = 0, freeCollider = 0, freeJoint = 0;
  size_t liveBodies = 0, liveColliders = 0;
  std::vector<uint32_t> dirtyBodies;
  std::vector<uint32_t> staticSweepBodies;       // slots SetSweepStaticOnly marked (may be stale)
  std::vector<uint32_t> attachedTriggers;        // collider slots that follow a body
  std::vector<uint32_t> destroyedBodyColliders;  // DestroyBody's list, kept for reuse

  std::vector<ManifoldRef> raw, sortedRaw;
  struct RawKey {
    uint64_t key;
    uint32_t order;
  };
  std::vector<RawKey> rawKeys, rawKeysScratch;
  std::vector<PairRecord> pairs, previousPairs, carriedPairs;
  std::vector<PairEvent> events;
  std::vector<ContactData> contacts;
  std::vector<JointBreakEvent> breaks;
  std::vector<BodyHandle> moved;
  std::vector<BodyPose> movedPoses;  // in the order of `moved`
  std::vector<void*> movedUsers;     // in the order of `moved`
  int lastContactCount = 0;          // all contact points of the last step, for the solver's room

  // ---- Bulk removal (bullet_bulk_removal.cpp) ----
  /// Stands in for the broadphase's pair cache while a bulk removal runs.
  std::unique_ptr<btHashedOverlappingPairCache> bulkCache;
  btOverlappingPairCache* heldCache = nullptr;
  bool bulk = false;
  std::vector<uint32_t> leavingBodies;  // sorted body slots
  std::vector<uint32_t> forgotten;      // collider slots whose pair records go at the end
  // Scratch of one bulk removal, kept for the next.
  std::vector<btBroadphaseProxy*> bulkProxies;
  std::vector<std::pair<btBroadphaseProxy*, btBroadphaseProxy*>> bulkKept;
  bool Leaving(uint32_t bodyIndex) const {
    return bulk && std::binary_search(leavingBodies.begin(), leavingBodies.end(), bodyIndex);
  }

  // ---- Slots ----
  BodySlot* Body(BodyHandle h);
  const BodySlot* Body(BodyHandle h) const;
  ColliderSlot* Collider(ColliderHandle h);
  const ColliderSlot* Collider(ColliderHandle h) const;
  JointSlot* Joint(JointHandle h);
  const JointSlot* Joint(JointHandle h) const;
  BodyHandle BodyHandleOf(uint32_t index) const {
    return index == 0 ? BodyHandle{} : BodyHandle{index, bodyGeneration[index]};
  }
  ColliderHandle ColliderHandleOf(uint32_t index) const {
    return ColliderHandle{index, colliderGeneration[index]};
  }
  /// Keeps the compact per-slot arrays in step with the slot tables.
  void SyncBodyHot(uint32_t index);
  void SyncColliderHot(uint32_t index);
  /// Collider and body slots of a Bullet object, without touching the slot tables in the
  /// common cases (one collider per body, static colliders).
  uint32_t ColliderSlotOf(const btCollisionObject* object, int childIndex) const;
  uint32_t BodySlotOf(const btCollisionObject* object) const;

  // ---- Bodies (bullet_world.cpp) ----
  void RebuildBody(uint32_t index);
  /// A body held still by Hold dynamic again (a rebuild from its settings); nothing if not held.
  void LetGoIfHeld(uint32_t index);
  void AddBodyToWorld(BodySlot& b);
  void RemoveBodyFromWorld(BodySlot& b);
  void MarkDirty(uint32_t bodyIndex);
  void RefreshBodyReports(BodySlot& b);
  void Flush();
  btVector3 LocalInertia(const BodySlot& b, float mass) const;
  /// A new mass on a dynamic body in the world, without taking it out.
  void ApplyMass(BodySlot& b);
  void ApplyDamping(BodySlot& b);
  void ApplyFactors(BodySlot& b);
  void ApplyCcd(BodySlot& b);
  // ---- Settling (bullet_settling.cpp) ----
  /// Keeps count of the trigger objects in the world: while there are any, trigger pairs
  /// collide without friction anchors.
  void CountTriggers(int change);
  int triggerObjects = 0;
  void WakeKinematic(BodySlot& b);
  /// One pass over the bodies after a step: caps spin, lists the moved bodies, rests still
  /// kinematic bodies and hurries slow small pieces to sleep.
  void SettleAfterStep(float dt);
  /// What a body's impacts in the coming step are measured against: its velocities as the
  /// step begins (see PreStep), and its gravity kept in line with the world's.
  void NoteBeforeStep(const BodySlot& b, btRigidBody& rb, PreStep& p);
  /// The same for the bodies touched since the last step (the others were noted after it).
  void NoteTouchedBeforeStep();
  /// Starts loading what the per-step passes read first of a body (see prefetch.h).
  static void PrefetchActivation(const btRigidBody* rb);
  static void PrefetchMotion(const btRigidBody* rb);
  btTransform ComTransform(const BodySlot& b, const Vec3& p, const Quat& q) const;
  void ObjectPose(const BodySlot& b, Vec3& p, Quat& q) const;

  // ---- Colliders ----
  void AddStaticObject(uint32_t index);
  void RemoveColliderObject(ColliderSlot& c);
  btTransform ShapePose(const ColliderSlot& c) const;  // centre pose in object/world frame
  void UpdateAttachedTriggers();

  // ---- Joints (bullet_joints.cpp) ----
  void BuildConstraint(uint32_t index);
  void RemoveConstraint(JointSlot& j);
  void RefreshJointsOf(uint32_t bodyIndex);
  void ApplySpringJoints();
  void CheckJointBreaks();
  void BreakJoint(uint32_t index, float force, float torque);

  // ---- Contacts (bullet_contacts.cpp) ----
  ColliderHandle ColliderOf(const btCollisionObject* object, int childIndex) const;
  /// Fills `hit` from the nearest hit of a ray or sweep of `length` m (bullet_queries.cpp);
  /// false when what was struck is not one of ours.
  bool FillHit(const btCollisionObject* object, int childIndex, const btVector3& point,
               const btVector3& normal, float fraction, float length, RayHit& hit) const;
  void ExtractContacts();
  /// Both objects of a manifold left as they were by the step (at least one a body).
  bool FrozenPair(const btCollisionObject* o0, const btCollisionObject* o1) const {
    return (KindOf(o0) == kObjectBody || KindOf(o1) == kObjectBody) && Frozen(o0) && Frozen(o1);
  }
  bool FrozenSide(ColliderHandle collider, BodyHandle body) const;
  void CarryFrozenPairs();
  void ForgetPairsOf(uint32_t colliderIndex);

  // ---- Filtering ----
  bool LayersCollide(int a, int b) const { return (layerMatrix[a & 31] >> (b & 31)) & 1u; }
  bool QueryAccepts(const btCollisionObject* object, LayerMask mask, bool triggers) const;
};

}  // namespace engine::physics
