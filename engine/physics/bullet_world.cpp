// The physics world over Bullet: slots, bodies, colliders, forces and the step.

#include <BulletCollision/CollisionShapes/btEmptyShape.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/assert.h"
#include "engine/math/mathf.h"
#include "engine/physics/bullet_allocations.h"
#include "engine/physics/bullet_crowd_sweeps.h"
#include "engine/physics/bullet_world_impl.h"

namespace engine::physics {

// Broadphase filter: Bullet's group test, then the layer matrix, then a body against its
// own trigger colliders.
class LayerFilter : public btOverlapFilterCallback {
 public:
  explicit LayerFilter(const PhysicsWorld::Impl& world) : _world(world) {}

  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    if ((p0->m_collisionFilterGroup & p1->m_collisionFilterMask) == 0 ||
        (p1->m_collisionFilterGroup & p0->m_collisionFilterMask) == 0)
      return false;
    const auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
    const auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
    if (!_world.LayersCollide(o0->getUserIndex3(), o1->getUserIndex3())) return false;
    const uint32_t owner0 = Owner(o0), owner1 = Owner(o1);
    return owner0 == 0 || owner0 != owner1;
  }

 private:
  uint32_t Owner(const btCollisionObject* o) const {
    const auto index = static_cast<uint32_t>(o->getUserIndex2());
    switch (KindOf(o)) {
      case kObjectBody:
        return index;
      case kObjectAttachedTrigger:
        return _world.colliders[index].body;
      default:
        return 0;
    }
  }
  const PhysicsWorld::Impl& _world;
};

namespace {

// Broadphase groups. Solid static colliders and kinematic bodies never pair with each
// other; triggers pair with anything that moves or is moved, and a moving trigger also
// with static solids.
constexpr int kDynamicGroup = btBroadphaseProxy::DefaultFilter;
constexpr int kStaticGroup = btBroadphaseProxy::StaticFilter;
constexpr int kKinematicGroup = btBroadphaseProxy::KinematicFilter;
constexpr int kStaticTriggerGroup = btBroadphaseProxy::SensorTrigger;
constexpr int kAttachedTriggerGroup = 64;
constexpr int kAllGroups = btBroadphaseProxy::AllFilter;

// A slot back to its defaults. A body slot keeps its lists' storage, so that a pooled
// object switched off and on again (its body freed and made anew) allocates nothing here.
template <class Slot>
void ResetKeepingBuffers(Slot& s) {
  s = Slot{};
}
void ResetKeepingBuffers(BodySlot& s) {
  std::vector<uint32_t> colliders = std::move(s.colliders);
  std::vector<uint32_t> childColliders = std::move(s.childColliders);
  std::vector<uint32_t> joints = std::move(s.joints);
  s = BodySlot{};
  colliders.clear();
  childColliders.clear();
  joints.clear();
  s.colliders = std::move(colliders);
  s.childColliders = std::move(childColliders);
  s.joints = std::move(joints);
}

template <class Slot>
uint32_t AllocateSlot(std::vector<Slot>& slots, uint32_t& freeHead) {
  uint32_t index;
  if (freeHead != 0) {
    index = freeHead;
    freeHead = slots[index].nextFree;
  } else {
    index = static_cast<uint32_t>(slots.size());
    slots.emplace_back();
  }
  Slot& s = slots[index];
  const uint32_t generation = s.generation;
  ResetKeepingBuffers(s);
  s.generation = generation;
  s.used = true;
  return index;
}

template <class Slot>
void FreeSlot(std::vector<Slot>& slots, uint32_t& freeHead, uint32_t index) {
  Slot& s = slots[index];
  const uint32_t generation = s.generation + 1 == 0 ? 1 : s.generation + 1;
  ResetKeepingBuffers(s);
  s.generation = generation;
  s.nextFree = freeHead;
  freeHead = index;
}

uint8_t ReportBits(const ColliderSlot& c) {
  if (!c.used || !c.report) return 0;
  return c.stay ? kReportPairs | kReportStay : kReportPairs;
}

bool Finite(const Vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Impl

PhysicsWorld::Impl::Impl() {
  UseBulletPool();  // before anything of Bullet's is made, so that it all comes from the pool
  // Pools big enough for a room full of debris, so that steps do not allocate.
  btDefaultCollisionConstructionInfo pools;
  pools.m_defaultMaxPersistentManifoldPoolSize = 8192;
  pools.m_defaultMaxCollisionAlgorithmPoolSize = 16384;
  configuration = std::make_unique<btDefaultCollisionConfiguration>(pools);
  dispatcher = std::make_unique<btCollisionDispatcher>(configuration.get());
  broadphase = std::make_unique<btDbvtBroadphase>();
  solver = std::make_unique<ReservingSolver>();
  world = std::make_unique<CrowdSweepWorld>(dispatcher.get(), broadphase.get(), solver.get(),
                                            configuration.get(), bodies, staticSweepBodies);
  filter = std::make_unique<LayerFilter>(*this);
  world->setGravity(gravity);
  world->setForceUpdateAllAabbs(false);
  // Two friction directions, kept from step to step: with one, resting furniture and the
  // props on it crept a few centimetres a minute and rocked the room's islands awake.
  world->getSolverInfo().m_solverMode |=
      SOLVER_USE_2_FRICTION_DIRECTIONS | SOLVER_ENABLE_FRICTION_DIRECTION_CACHING;
  emptyShape = std::make_unique<btEmptyShape>();
  probeShape = std::make_unique<btSphereShape>(1.0f);
  probe = std::make_unique<btCollisionObject>();
  probe->setCollisionShape(probeShape.get());
  fixedBody = std::make_unique<btRigidBody>(0.0f, nullptr, emptyShape.get());
  fixedBody->setMassProps(0.0f, btVector3(0, 0, 0));
  for (uint32_t& row : layerMatrix)
    row = 0xffffffffu;
  // Slot 0 of each table is never used, so that a zero handle is always empty.
  bodies.resize(1);
  colliders.resize(1);
  joints.resize(1);
  bodyGeneration.resize(1);
  colliderGeneration.resize(1);
  bodyUser.resize(1);
  colliderUser.resize(1);
  colliderReport.resize(1);
  pre.resize(1);
  preNext.resize(1);
  bodyInWorld.resize(1);
  bodyTouched.resize(1);
  bodyFrozen.resize(1);
  bodyRested.resize(1);
  colliderTouched.resize(1);
  raw.reserve(4096);
  sortedRaw.reserve(4096);
  rawKeys.reserve(4096);
  rawKeysScratch.reserve(4096);
  pairs.reserve(2048);
  previousPairs.reserve(2048);
  events.reserve(4096);
  contacts.reserve(8192);
  breaks.reserve(64);
  moved.reserve(1024);
  movedPoses.reserve(1024);
  movedUsers.reserve(1024);
  touchedBodies.reserve(1024);
  dirtyBodies.reserve(256);
}

PhysicsWorld::Impl::~Impl() {
  if (bulk) static_cast<btDbvtBroadphase*>(broadphase.get())->m_paircache = heldCache;
  // Constraints first, then bodies and colliders, while the world still knows them.
  for (JointSlot& j : joints)
    RemoveConstraint(j);
  for (BodySlot& b : bodies) {
    if (b.used) RemoveBodyFromWorld(b);
  }
  for (ColliderSlot& c : colliders) {
    if (c.used) RemoveColliderObject(c);
  }
}

// The lookups for changing a slot note the change (see ExtractContacts): every edit of a
// body or collider from outside the step starts with one of them.
BodySlot* PhysicsWorld::Impl::Body(BodyHandle h) {
  const BodySlot* b = std::as_const(*this).Body(h);
  if (!b) return nullptr;
  TouchBody(h.index);
  return const_cast<BodySlot*>(b);
}
const BodySlot* PhysicsWorld::Impl::Body(BodyHandle h) const {
  if (h.index == 0 || h.index >= bodies.size()) return nullptr;
  const BodySlot& b = bodies[h.index];
  return b.used && b.generation == h.generation ? &b : nullptr;
}
ColliderSlot* PhysicsWorld::Impl::Collider(ColliderHandle h) {
  const ColliderSlot* c = std::as_const(*this).Collider(h);
  if (!c) return nullptr;
  TouchCollider(h.index);
  TouchBody(c->body);
  return const_cast<ColliderSlot*>(c);
}
const ColliderSlot* PhysicsWorld::Impl::Collider(ColliderHandle h) const {
  if (h.index == 0 || h.index >= colliders.size()) return nullptr;
  const ColliderSlot& c = colliders[h.index];
  return c.used && c.generation == h.generation ? &c : nullptr;
}
JointSlot* PhysicsWorld::Impl::Joint(JointHandle h) {
  if (h.index == 0 || h.index >= joints.size()) return nullptr;
  JointSlot& j = joints[h.index];
  return j.used && j.generation == h.generation ? &j : nullptr;
}
const JointSlot* PhysicsWorld::Impl::Joint(JointHandle h) const {
  return const_cast<Impl*>(this)->Joint(h);
}

btTransform PhysicsWorld::Impl::ComTransform(const BodySlot& b, const Vec3& p,
                                             const Quat& q) const {
  // The centre-of-mass frame shares the object's rotation; only its origin moves.
  return btTransform(ToBt(q), ToBt(p + q * b.centerOfMass));
}

void PhysicsWorld::Impl::ObjectPose(const BodySlot& b, Vec3& p, Quat& q) const {
  const btTransform& t = b.rb->getWorldTransform();
  q = FromBt(t.getRotation());
  p = FromBt(t.getOrigin());
  // Most bodies have their centre of mass at their origin.
  if (b.centerOfMass.x != 0.0f || b.centerOfMass.y != 0.0f || b.centerOfMass.z != 0.0f)
    p -= q * b.centerOfMass;
}

btTransform PhysicsWorld::Impl::ShapePose(const ColliderSlot& c) const {
  btTransform t = ToBt(c.position, c.rotation);
  t.setOrigin(t.getOrigin() + t.getBasis() * c.built.offset);
  return t;
}

void PhysicsWorld::Impl::SyncBodyHot(uint32_t index) {
  if (bodyGeneration.size() <= index) {
    bodyGeneration.resize(bodies.size());
    bodyUser.resize(bodies.size());
    pre.resize(bodies.size());
    preNext.resize(bodies.size());
  }
  if (bodyInWorld.size() < bodies.size()) {
    bodyInWorld.resize(bodies.size());
    bodyTouched.resize(bodies.size());
    bodyFrozen.resize(bodies.size());
    bodyRested.resize(bodies.size());
    // A slot is listed once a step, and once more when the step itself touched it.
    touchedBodies.reserve(2 * bodies.size());
  }
  bodyGeneration[index] = bodies[index].generation;
  bodyUser[index] = bodies[index].used ? bodies[index].user : nullptr;
  pre[index] = preNext[index] = PreStep{};
  TouchBody(index);
}

void PhysicsWorld::Impl::SyncColliderHot(uint32_t index) {
  if (colliderGeneration.size() <= index) {
    colliderGeneration.resize(colliders.size());
    colliderUser.resize(colliders.size());
    colliderReport.resize(colliders.size());
  }
  if (colliderTouched.size() < colliders.size()) colliderTouched.resize(colliders.size());
  TouchCollider(index);
  const ColliderSlot& c = colliders[index];
  colliderGeneration[index] = c.generation;
  colliderUser[index] = c.used ? c.user : nullptr;
  colliderReport[index] = ReportBits(c);
}

void PhysicsWorld::Impl::MarkDirty(uint32_t bodyIndex) {
  TouchBody(bodyIndex);
  BodySlot& b = bodies[bodyIndex];
  if (!b.dirty) {
    b.dirty = true;
    dirtyBodies.push_back(bodyIndex);
  }
}

void PhysicsWorld::Impl::RefreshBodyReports(BodySlot& b) {
  bool report = false;
  for (uint32_t ci : b.childColliders)
    report = report || colliders[ci].report;
  SetReports(b.rb.get(), report);
}

void PhysicsWorld::Impl::Flush() {
  if (!dirtyBodies.empty()) {
    // Rebuild in slot order so that the outcome does not depend on the order of edits.
    std::sort(dirtyBodies.begin(), dirtyBodies.end());
    for (uint32_t index : dirtyBodies) {
      if (bodies[index].used && bodies[index].dirty) RebuildBody(index);
    }
    dirtyBodies.clear();
  }
  if (filterDirty) {
    filterDirty = false;
    // Pairs the new matrix forbids must go, and forbidden ones may now be allowed.
    btCollisionObjectArray& objects = world->getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) {
      btBroadphaseProxy* proxy = objects[i]->getBroadphaseHandle();
      if (proxy) {
        broadphase->getOverlappingPairCache()->cleanProxyFromPairs(proxy, dispatcher.get());
      }
    }
    for (int i = 0; i < objects.size(); ++i)
      objects[i]->activate();
  }
}

void PhysicsWorld::Impl::RefreshOverlapFilter() {
  bool allLayersCollide = true;
  for (const uint32_t row : layerMatrix)
    allLayersCollide = allLayersCollide && row == 0xffffffffu;
  const bool needed = !allLayersCollide || !attachedTriggers.empty();
  if (needed == filterInstalled) return;
  filterInstalled = needed;
  // While a bulk removal runs, the broadphase holds the stand-in cache (which always filters).
  btOverlappingPairCache* cache = bulk ? heldCache : broadphase->getOverlappingPairCache();
  cache->setOverlapFilterCallback(needed ? filter.get() : nullptr);
}

void PhysicsWorld::Impl::AddBodyToWorld(BodySlot& b) {
  if (b.inWorld) return;
  // A held body pairs as a kinematic one does.
  const bool still = b.desc.isKinematic || b.held;
  int group = still ? kKinematicGroup : kDynamicGroup;
  int mask = still ? (kAllGroups ^ (kStaticGroup | kKinematicGroup)) : kAllGroups;
  if (b.childColliders.empty()) group = mask = 0;
  world->addRigidBody(b.rb.get(), group, mask);
  b.inWorld = true;
  const auto index = static_cast<uint32_t>(&b - bodies.data());
  bodyInWorld[index] = b.rb.get();
  TouchBody(index);
}

void PhysicsWorld::Impl::RemoveBodyFromWorld(BodySlot& b) {
  if (!b.inWorld) return;
  world->removeRigidBody(b.rb.get());
  b.inWorld = false;
  const auto index = static_cast<uint32_t>(&b - bodies.data());
  bodyInWorld[index] = nullptr;
  TouchBody(index);
}

void PhysicsWorld::Impl::ApplyDamping(BodySlot& b) {
  // v *= 1 / (1 + drag * dt) per step, expressed as Bullet's per-second damping factor
  // (Bullet scales by (1 - d)^dt).
  const float dt = lastDt > 0.0f ? lastDt : 0.02f;
  auto factor = [dt](float drag) {
    if (drag <= 0.0f) return 0.0f;
    const float keep = std::pow(1.0f + drag * dt, -1.0f / dt);
    return mathf::Clamp(1.0f - keep, 0.0f, 1.0f);
  };
  b.rb->setDamping(factor(b.desc.drag), factor(b.desc.angularDrag));
}

void PhysicsWorld::Impl::ApplyFactors(BodySlot& b) {
  const uint32_t c = b.desc.constraints;
  auto on = [c](uint32_t flag) { return (c & flag) ? 0.0f : 1.0f; };
  b.rb->setLinearFactor(
      btVector3(on(kFreezePositionX), on(kFreezePositionY), on(kFreezePositionZ)));
  b.rb->setAngularFactor(
      btVector3(on(kFreezeRotationX), on(kFreezeRotationY), on(kFreezeRotationZ)));
}

void PhysicsWorld::Impl::ApplyCcd(BodySlot& b) {
  btVector3 lo, hi;
  b.rb->getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
  const btVector3 half = (hi - lo) * 0.5f;
  b.radius = b.childColliders.empty() ? 0.0f : half.length();
  if (b.desc.collisionDetectionMode == CollisionDetectionMode::Discrete ||
      b.childColliders.empty()) {
    b.rb->setCcdMotionThreshold(0.0f);
    b.rb->setCcdSweptSphereRadius(0.0f);
    return;
  }
  // Swept only while fast: a body whose centre moves less than its smallest half extent in a
  // step cannot carry its centre past a surface it meets, so the discrete contact pushes it
  // back out on the near side. Sweeping slower bodies too (a heap the black hole crushes,
  // pieces settling) cost a sweep through the crowd per body and step and changed nothing.
  const float r = std::max(0.005f, std::min(half.x(), std::min(half.y(), half.z())));
  b.rb->setCcdMotionThreshold(r);
  b.rb->setCcdSweptSphereRadius(r * 0.8f);
}

btVector3 PhysicsWorld::Impl::LocalInertia(const BodySlot& b, float mass) const {
  btVector3 inertia(0.1f * mass, 0.1f * mass, 0.1f * mass);
  if (!b.childColliders.empty()) {
    const btCollisionShape* shape = b.rb->getCollisionShape();
    // Concave shapes have no inertia of their own: use their box.
    if (shape->isConcave()) {
      btVector3 lo, hi;
      shape->getAabb(btTransform::getIdentity(), lo, hi);
      const btVector3 e = hi - lo;
      inertia = btVector3(e.y() * e.y() + e.z() * e.z(), e.x() * e.x() + e.z() * e.z(),
                          e.x() * e.x() + e.y() * e.y()) *
                (mass / 12.0f);
    } else {
      shape->calculateLocalInertia(mass, inertia);
    }
  }
  for (int axis = 0; axis < 3; ++axis) {
    if (!(inertia[axis] > 1e-9f)) inertia[axis] = 1e-9f;
  }
  return inertia;
}

void PhysicsWorld::Impl::ApplyMass(BodySlot& b) {
  const float mass = std::max(b.desc.mass, 1e-7f);
  b.rb->setMassProps(mass, LocalInertia(b, mass));
  b.rb->updateInertiaTensor();
  // Bullet keeps gravity as a force: it has to be worked out again for the new mass.
  if (b.desc.useGravity) b.rb->setGravity(gravity);
}

void PhysicsWorld::Impl::RebuildBody(uint32_t index) {
  BodySlot& b = bodies[index];
  // The pose is kept as Bullet holds it: a round trip through a quaternion would turn the
  // body by a rounding each time it is rebuilt (a collider added, a new mass).
  const btTransform before = b.rb->getWorldTransform();
  const Vec3 centreBefore = b.centerOfMass;
  const btVector3 v = b.rb->getLinearVelocity(), w = b.rb->getAngularVelocity();
  // A kinematic body at rest also sleeps; a switch to dynamic must not keep that sleep.
  const bool wasKinematic = b.rb->isKinematicObject();
  const bool wasSleeping = b.rb->getActivationState() == ISLAND_SLEEPING && !wasKinematic;
  RemoveBodyFromWorld(b);
  b.held = false;  // built again from its settings: dynamic bodies move

  if (b.autoCenterOfMass) {
    Vec3 sum;
    float total = 0.0f;
    int count = 0;
    for (uint32_t ci : b.colliders) {
      const ColliderSlot& c = colliders[ci];
      if (c.trigger) continue;
      const Vec3 centre = FromBt(ShapePose(c).getOrigin());
      sum += centre * c.built.volume;
      total += c.built.volume;
      ++count;
    }
    b.centerOfMass = total > 0.0f ? sum / total : Vec3{};
  }

  std::unique_ptr<btCompoundShape> old = std::move(b.compound);
  b.childColliders.clear();
  for (uint32_t ci : b.colliders) {
    ColliderSlot& c = colliders[ci];
    c.childIndex = -1;
    if (c.trigger) continue;
    // Moving bodies cannot carry concave meshes: they use the mesh's hull instead.
    const bool wantConcave = b.desc.isKinematic && c.shapeDesc.kind == ShapeKind::TriangleMesh;
    if (wantConcave != c.built.concave && c.shapeDesc.kind == ShapeKind::TriangleMesh) {
      c.built = BuildShape(c.shapeDesc, c.scale, wantConcave);
    }
    c.childIndex = static_cast<int>(b.childColliders.size());
    b.childColliders.push_back(ci);
  }
  // One collider at the centre of mass (the usual case, and every pooled bullet): the body
  // carries the shape itself, which spares Bullet the compound's per-child work and a body
  // switched on again the compound's allocations.
  btCollisionShape* single = nullptr;
  if (b.childColliders.size() == 1) {
    const ColliderSlot& c = colliders[b.childColliders[0]];
    btTransform child = ShapePose(c);
    child.setOrigin(child.getOrigin() - ToBt(b.centerOfMass));
    const btQuaternion r = child.getRotation();
    if (child.getOrigin().length2() < 1e-12f && std::fabs(r.w()) > 1.0f - 1e-7f)
      single = c.built.shape.get();
  }
  if (!single && !b.childColliders.empty()) {
    b.compound = std::make_unique<btCompoundShape>(true);
    for (uint32_t ci : b.childColliders) {
      const ColliderSlot& c = colliders[ci];
      btTransform child = ShapePose(c);
      child.setOrigin(child.getOrigin() - ToBt(b.centerOfMass));
      b.compound->addChildShape(child, c.built.shape.get());
    }
  }
  if (single) {
    b.rb->setCollisionShape(single);
  } else if (b.compound) {
    b.rb->setCollisionShape(b.compound.get());
  } else {
    b.rb->setCollisionShape(emptyShape.get());
  }
  old.reset();

  const float mass = std::max(b.desc.mass, 1e-7f);
  b.rb->setMotionState(nullptr);
  if (b.desc.isKinematic) {
    b.rb->setMassProps(0.0f, btVector3(0, 0, 0));
    b.rb->setCollisionFlags((b.rb->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT) &
                            ~btCollisionObject::CF_HAS_FRICTION_ANCHOR);
    b.rb->forceActivationState(DISABLE_DEACTIVATION);
    if (!b.motion) b.motion = std::make_unique<btDefaultMotionState>();
  } else {
    b.rb->setMassProps(mass, LocalInertia(b, mass));
    // Friction anchors: a contact that friction holds keeps its place instead of being
    // re-found a little further along each step, so stacked and leaning pieces stay put
    // instead of creeping until they topple (a creeping pile never falls asleep). Not for
    // balls: their contact point travels as they roll, and a kept one pushed a ball resting
    // on a triangle mesh into rolling away. (Capsules keep them: a fallen dummy's limbs
    // settle with them, and it gets up.)
    const bool rolls = b.rb->getCollisionShape()->getShapeType() == SPHERE_SHAPE_PROXYTYPE;
    int flags = b.rb->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
    flags = rolls ? (flags & ~btCollisionObject::CF_HAS_FRICTION_ANCHOR)
                  : (flags | btCollisionObject::CF_HAS_FRICTION_ANCHOR);
    b.rb->setCollisionFlags(flags);
    if (wasKinematic || b.rb->getActivationState() == DISABLE_DEACTIVATION) {
      b.rb->forceActivationState(ACTIVE_TAG);
      b.rb->setDeactivationTime(0.0f);
    }
    b.motion.reset();
  }
  btTransform t = before;
  if (!(b.centerOfMass == centreBefore)) {
    // The object stays where it is while its centre of mass moves.
    t.setOrigin(before.getOrigin() + before.getBasis() * ToBt(b.centerOfMass - centreBefore));
  }
  b.rb->setWorldTransform(t);
  b.rb->setInterpolationWorldTransform(t);
  if (b.motion) {
    b.motion->m_graphicsWorldTrans = t;
    b.rb->setMotionState(b.motion.get());
  }
  b.rb->updateInertiaTensor();
  if (b.desc.useGravity && !b.desc.isKinematic) {
    b.rb->setFlags(b.rb->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    b.rb->setGravity(gravity);
  } else {
    b.rb->setFlags(b.rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    b.rb->setGravity(btVector3(0, 0, 0));
  }
  ApplyDamping(b);
  ApplyFactors(b);
  ApplyCcd(b);
  if (b.desc.isKinematic) {
    b.rb->setLinearVelocity(btVector3(0, 0, 0));
    b.rb->setAngularVelocity(btVector3(0, 0, 0));
  } else {
    b.rb->setLinearVelocity(v);
    b.rb->setAngularVelocity(w);
  }
  b.rb->setUserIndex3(b.desc.layer);
  // The collider of a one-collider body rides in the user pointer, so that contact
  // extraction finds it without a table look-up.
  b.rb->setUserPointer(b.childColliders.size() == 1
                           ? reinterpret_cast<void*>(static_cast<uintptr_t>(b.childColliders[0]))
                           : nullptr);
  RefreshBodyReports(b);
  AddBodyToWorld(b);
  if (wasSleeping && !b.desc.isKinematic) b.rb->setActivationState(ISLAND_SLEEPING);
  b.dirty = false;
  RefreshJointsOf(index);
}

void PhysicsWorld::Impl::AddStaticObject(uint32_t index) {
  ColliderSlot& c = colliders[index];
  if (!c.object) {
    c.object = std::make_unique<btCollisionObject>();
  }
  c.object->setCollisionShape(c.built.shape.get());
  c.object->setUserIndex(c.body == 0 ? kObjectStaticCollider : kObjectAttachedTrigger);
  c.object->setUserIndex2(static_cast<int>(index));
  c.object->setUserIndex3(c.layer);
  int flags = c.trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0;
  int group, mask;
  if (c.body == 0) {
    flags |= btCollisionObject::CF_STATIC_OBJECT;
    group = c.trigger ? kStaticTriggerGroup : kStaticGroup;
    mask = c.trigger ? (kAllGroups ^ (kStaticGroup | kStaticTriggerGroup))
                     : (kAllGroups ^ (kStaticGroup | kKinematicGroup));
  } else {
    // A trigger riding on a body: moved by us before each step, never simulated.
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    group = kAttachedTriggerGroup;
    mask = kAllGroups;
  }
  c.object->setCollisionFlags(flags);
  SetReports(c.object.get(), c.report);
  if (c.body != 0) {
    c.object->forceActivationState(DISABLE_DEACTIVATION);
    const BodySlot& b = bodies[c.body];
    Vec3 p;
    Quat q;
    ObjectPose(b, p, q);
    c.object->setWorldTransform(ToBt(p, q) * ShapePose(c));
  } else {
    c.object->setWorldTransform(ShapePose(c));
  }
  world->addCollisionObject(c.object.get(), group, mask);
  c.inWorld = true;
  TouchCollider(index);
  if (c.trigger) CountTriggers(+1);
}

void PhysicsWorld::Impl::RemoveColliderObject(ColliderSlot& c) {
  TouchCollider(static_cast<uint32_t>(&c - colliders.data()));
  if (c.object && c.inWorld) {
    world->removeCollisionObject(c.object.get());
    if (c.trigger) CountTriggers(-1);
  }
  c.inWorld = false;
}

void PhysicsWorld::Impl::UpdateAttachedTriggers() {
  for (uint32_t ci : attachedTriggers) {
    ColliderSlot& c = colliders[ci];
    const BodySlot& b = bodies[c.body];
    // Where the body is when this step's collision detection runs: kinematic bodies jump
    // to their target first.
    const btTransform& com = b.motion ? b.motion->m_graphicsWorldTrans : b.rb->getWorldTransform();
    btTransform objectPose = com;
    objectPose.setOrigin(com.getOrigin() - com.getBasis() * ToBt(b.centerOfMass));
    c.object->setWorldTransform(objectPose * ShapePose(c));
    world->updateSingleAabb(c.object.get());
  }
}

bool PhysicsWorld::Impl::QueryAccepts(const btCollisionObject* o, LayerMask mask,
                                      bool triggers) const {
  if (o == probe.get()) return false;
  const int kind = KindOf(o);
  if (kind != kObjectBody && kind != kObjectStaticCollider && kind != kObjectAttachedTrigger)
    return false;
  if (((mask >> (o->getUserIndex3() & 31)) & 1u) == 0) return false;
  if (!triggers && (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE))
    return false;
  if (kind == kObjectBody) {
    const BodySlot& b = bodies[static_cast<uint32_t>(o->getUserIndex2())];
    if (b.childColliders.empty()) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// PhysicsWorld: settings

PhysicsWorld::PhysicsWorld() : _impl(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

Vec3 PhysicsWorld::Gravity() const {
  return FromBt(_impl->gravity);
}

void PhysicsWorld::SetGravity(const Vec3& gravity) {
  if (!Finite(gravity)) return;
  _impl->gravity = ToBt(gravity);
  // Bullet's own setGravity would only reach awake bodies too; Step() keeps every awake
  // body's gravity in line, so a body that wakes later picks up the new value.
  _impl->world->setGravity(_impl->gravity);
}

void PhysicsWorld::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
  if (layerA < 0 || layerA > 31 || layerB < 0 || layerB > 31) return;
  const bool before = !_impl->LayersCollide(layerA, layerB);
  if (ignore) {
    _impl->layerMatrix[layerA] &= ~(1u << layerB);
    _impl->layerMatrix[layerB] &= ~(1u << layerA);
  } else {
    _impl->layerMatrix[layerA] |= 1u << layerB;
    _impl->layerMatrix[layerB] |= 1u << layerA;
  }
  if (before != ignore) {
    _impl->filterDirty = true;
    _impl->RefreshOverlapFilter();
  }
}

bool PhysicsWorld::GetIgnoreLayerCollision(int layerA, int layerB) const {
  if (layerA < 0 || layerA > 31 || layerB < 0 || layerB > 31) return false;
  return !_impl->LayersCollide(layerA, layerB);
}

// ---------------------------------------------------------------------------------------
// Bodies

BodyHandle PhysicsWorld::CreateBody(const BodyDesc& desc, void* user) {
  Impl& w = *_impl;
  const uint32_t index = AllocateSlot(w.bodies, w.freeBody);
  BodySlot& b = w.bodies[index];
  b.user = user;
  w.SyncBodyHot(index);
  b.desc = desc;
  b.desc.layer = mathf::Clamp(desc.layer, 0, 31);
  if (!(b.desc.mass > 0.0f) || !std::isfinite(b.desc.mass)) b.desc.mass = 1.0f;
  btRigidBody::btRigidBodyConstructionInfo info(b.desc.mass, nullptr, w.emptyShape.get(),
                                                btVector3(1, 1, 1));
  info.m_friction = 0.6f;
  info.m_restitution = 0.0f;
  info.m_linearSleepingThreshold = 0.2f;
  info.m_angularSleepingThreshold = 0.6f;
  if (std::isfinite(desc.rollingFriction))
    info.m_rollingFriction = std::max(desc.rollingFriction, 0.0f);
  b.rb = std::make_unique<btRigidBody>(info);
  b.rb->setUserIndex(kObjectBody);
  b.rb->setUserIndex2(static_cast<int>(index));
  b.rb->setUserIndex3(b.desc.layer);
  const btTransform t = w.ComTransform(b, desc.position, desc.rotation.Normalized());
  b.rb->setWorldTransform(t);
  b.rb->setInterpolationWorldTransform(t);
  b.rb->setLinearVelocity(ToBt(desc.velocity));
  b.rb->setAngularVelocity(ToBt(desc.angularVelocity));
  b.dirty = false;
  w.MarkDirty(index);
  ++w.liveBodies;
  return {index, b.generation};
}

void PhysicsWorld::DestroyBody(BodyHandle body) {
  Impl& w = *_impl;
  BodySlot* b = w.Body(body);
  if (!b) return;
  // Joints that hold on to this body stop holding (they report no break).
  for (uint32_t ji : b->joints) {
    JointSlot& j = w.joints[ji];
    if (j.used) {
      w.RemoveConstraint(j);
      j.broken = true;
      for (BodyHandle other : {j.desc.body, j.desc.connectedBody}) {
        if (BodySlot* o = w.Body(other); o && o != b) o->rb->activate();
      }
    }
  }
  Vec3 p;
  Quat q;
  w.ObjectPose(*b, p, q);
  // Copied into storage kept for it: the loop below changes the slots it names.
  std::vector<uint32_t>& attached = w.destroyedBodyColliders;
  attached.assign(b->colliders.begin(), b->colliders.end());
  w.RemoveBodyFromWorld(*b);
  // A body leaving with its colliders in a bulk removal: they stay out of the world until
  // they are destroyed too.
  const bool leavingWithColliders = w.Leaving(body.index);
  // Attached colliders stay where they are, as static colliders.
  for (uint32_t ci : attached) {
    ColliderSlot& c = w.colliders[ci];
    w.RemoveColliderObject(c);
    if (c.body != 0 && c.trigger) {
      w.attachedTriggers.erase(
          std::remove(w.attachedTriggers.begin(), w.attachedTriggers.end(), ci),
          w.attachedTriggers.end());
      w.RefreshOverlapFilter();
    }
    if (leavingWithColliders) {
      c.position = p + q * c.position;
      c.rotation = q * c.rotation;
      c.body = 0;
      c.childIndex = -1;
      w.ForgetPairsOf(ci);
      continue;
    }
    c.position = p + q * c.position;
    c.rotation = q * c.rotation;
    c.body = 0;
    c.childIndex = -1;
    if (c.built.concave == false && c.shapeDesc.kind == ShapeKind::TriangleMesh) {
      c.built = BuildShape(c.shapeDesc, c.scale, true);
    }
    w.AddStaticObject(ci);
    w.ForgetPairsOf(ci);
  }
  b->rb->setCollisionShape(w.emptyShape.get());
  FreeSlot(w.bodies, w.freeBody, body.index);
  w.SyncBodyHot(body.index);
  --w.liveBodies;
}

bool PhysicsWorld::IsValid(BodyHandle body) const {
  return std::as_const(*_impl).Body(body) != nullptr;
}

void* PhysicsWorld::UserOf(BodyHandle body) const {
  const Impl& w = *_impl;
  if (body.index == 0 || body.index >= w.bodyGeneration.size() ||
      w.bodyGeneration[body.index] != body.generation)
    return nullptr;
  return w.bodyUser[body.index];
}

void PhysicsWorld::SetMass(BodyHandle body, float mass) {
  BodySlot* b = _impl->Body(body);
  if (!b || !(mass > 0.0f) || !std::isfinite(mass)) return;
  _impl->LetGoIfHeld(body.index);
  b->desc.mass = mass;
  if (!b->dirty && b->inWorld && !b->desc.isKinematic) {
    // Only the mass properties change: the body stays in the world with its contacts and its
    // place in Bullet's list (taken out and put back, it would move to the end of it, and
    // the solver would take the bodies in another order).
    _impl->ApplyMass(*b);
    return;
  }
  _impl->MarkDirty(body.index);
  _impl->Flush();  // forces added right after must see the new mass
}

float PhysicsWorld::Mass(BodyHandle body) const {
  const BodySlot* b = std::as_const(*_impl).Body(body);
  return b ? b->desc.mass : 0.0f;
}

void PhysicsWorld::SetDrag(BodyHandle body, float drag) {
  BodySlot* b = _impl->Body(body);
  if (!b || !std::isfinite(drag)) return;
  b->desc.drag = std::max(drag, 0.0f);
  _impl->ApplyDamping(*b);
}

void PhysicsWorld::SetAngularDrag(BodyHandle body, float angularDrag) {
  BodySlot* b = _impl->Body(body);
  if (!b || !std::isfinite(angularDrag)) return;
  b->desc.angularDrag = std::max(angularDrag, 0.0f);
  _impl->ApplyDamping(*b);
}

void PhysicsWorld::SetUseGravity(BodyHandle body, bool useGravity) {
  BodySlot* b = _impl->Body(body);
  if (!b || b->desc.useGravity == useGravity) return;
  b->desc.useGravity = useGravity;
  if (useGravity && !b->desc.isKinematic) {
    b->rb->setFlags(b->rb->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    b->rb->setGravity(_impl->gravity);
    b->rb->activate();
  } else {
    b->rb->setFlags(b->rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    b->rb->setGravity(btVector3(0, 0, 0));
  }
}

void PhysicsWorld::SetKinematic(BodyHandle body, bool kinematic) {
  BodySlot* b = _impl->Body(body);
  if (!b || b->desc.isKinematic == kinematic) return;
  b->desc.isKinematic = kinematic;
  _impl->MarkDirty(body.index);
  _impl->Flush();
}

bool PhysicsWorld::IsKinematic(BodyHandle body) const {
  const BodySlot* b = std::as_const(*_impl).Body(body);
  return b && b->desc.isKinematic;
}

void PhysicsWorld::SetCollisionDetectionMode(BodyHandle body, CollisionDetectionMode mode) {
  BodySlot* b = _impl->Body(body);
  if (!b) return;
  b->desc.collisionDetectionMode = mode;
  _impl->ApplyCcd(*b);
}

void PhysicsWorld::SetConstraints(BodyHandle body, uint32_t constraints) {
  BodySlot* b = _impl->Body(body);
  if (!b) return;
  b->desc.constraints = constraints;
  _impl->ApplyFactors(*b);
}

void PhysicsWorld::SetMaxAngularVelocity(BodyHandle body, float maxAngularVelocity) {
  BodySlot* b = _impl->Body(body);
  if (!b || std::isnan(maxAngularVelocity)) return;
  b->desc.maxAngularVelocity = std::max(maxAngularVelocity, 0.0f);
}

void PhysicsWorld::SetBodyLayer(BodyHandle body, int layer) {
  BodySlot* b = _impl->Body(body);
  if (!b) return;
  layer = mathf::Clamp(layer, 0, 31);
  if (b->desc.layer == layer) return;
  b->desc.layer = layer;
  b->rb->setUserIndex3(layer);
  _impl->MarkDirty(body.index);
}

void PhysicsWorld::SetCenterOfMass(BodyHandle body, const Vec3& local, bool automatic) {
  BodySlot* b = _impl->Body(body);
  if (!b || !Finite(local)) return;
  Vec3 p;
  Quat q;
  _impl->ObjectPose(*b, p, q);
  b->autoCenterOfMass = automatic;
  if (!automatic) b->centerOfMass = local;
  // Keep the object where it is while its centre of mass moves.
  const btTransform t = _impl->ComTransform(*b, p, q);
  b->rb->setWorldTransform(t);
  b->rb->setInterpolationWorldTransform(t);
  _impl->MarkDirty(body.index);
}

Vec3 PhysicsWorld::CenterOfMass(BodyHandle body) const {
  _impl->Flush();
  const BodySlot* b = std::as_const(*_impl).Body(body);
  return b ? b->centerOfMass : Vec3{};
}

Vec3 PhysicsWorld::WorldCenterOfMass(BodyHandle body) const {
  _impl->Flush();
  const BodySlot* b = std::as_const(*_impl).Body(body);
  return b ? FromBt(b->rb->getCenterOfMassPosition()) : Vec3{};
}

void PhysicsWorld::SetPose(BodyHandle body, const Vec3& position, const Quat& rotation) {
  BodySlot* b = _impl->Body(body);
  if (!b || !Finite(position)) return;
  const btTransform t = _impl->ComTransform(*b, position, rotation.Normalized());
  b->rb->setWorldTransform(t);
  b->rb->setInterpolationWorldTransform(t);
  if (b->motion) b->motion->m_graphicsWorldTrans = t;
  if (b->inWorld) {
    _impl->world->updateSingleAabb(b->rb.get());
    if (!b->desc.isKinematic) b->rb->activate();
  }
  if (b->desc.isKinematic) _impl->WakeKinematic(*b);
}

void PhysicsWorld::MoveKinematic(BodyHandle body, const Vec3& position, const Quat& rotation) {
  BodySlot* b = _impl->Body(body);
  if (!b || !Finite(position)) return;
  if (!b->desc.isKinematic || !b->motion) {
    SetPose(body, position, rotation);
    return;
  }
  b->motion->m_graphicsWorldTrans = _impl->ComTransform(*b, position, rotation.Normalized());
  _impl->WakeKinematic(*b);
}

void PhysicsWorld::GetPose(BodyHandle body, Vec3& position, Quat& rotation) const {
  const BodySlot* b = std::as_const(*_impl).Body(body);
  if (!b) return;
  _impl->ObjectPose(*b, position, rotation);
}

Vec3 PhysicsWorld::Velocity(BodyHandle body) const {
  const BodySlot* b = std::as_const(*_impl).Body(body);
  return b ? FromBt(b->rb->getLinearVelocity()) : Vec3{};
}

void PhysicsWorld::SetVelocity(BodyHandle body, const Vec3& velocity) {
  BodySlot* b = _impl->Body(body);
  if (!b || !Finite(velocity) || b->desc.isKinematic) return;
  _impl->LetGoIfHeld(body.index);
  b->rb->setLinearVelocity(ToBt(velocity) * b->rb->getLinearFactor());
  if (velocity.SqrLength() > 0.0f) b->rb->activate();
}

Vec3 PhysicsWorld::AngularVelocity(BodyHandle body) const {
  const BodySlot* b = std::as_const(*_impl).Body(body);
  return b ? FromBt(b->rb->getAngularVelocity()) : Vec3{};
}

void PhysicsWorld::SetAngularVelocity(BodyHandle body, const Vec3& angularVelocity) {
  BodySlot* b = _impl->Body(body);
  if (!b || !Finite(angularVelocity) || b->desc.isKinematic) return;
  _impl->LetGoIfHeld(body.index);
  Vec3 w = angularVelocity;
  const float len = w.Length();
  if (len > b->desc.maxAngularVelocity && len > 0.0f) w *= b->desc.maxAngularVelocity / len;
  b->rb->setAngularVelocity(ToBt(w) * b->rb->getAngularFactor());
  if (len > 0.0f) b->rb->activate();
}

Vec3 PhysicsWorld::PointVelocity(BodyHandle body, const Vec3& worldPoint) const {
  const BodySlot* b = std::as_const(*_impl).Body(body);
  if (!b) return {};
  return FromBt(
      b->rb->getVelocityInLocalPoint(ToBt(worldPoint) - b->rb->getCenterOfMassPosition()));
}

void PhysicsWorld::Sleep(BodyHandle body) {
  BodySlot* b = _impl->Body(body);
  if (!b || b->desc.isKinematic) return;
  b->rb->setLinearVelocity(btVector3(0, 0, 0));
  b->rb->setAngularVelocity(btVector3(0, 0, 0));
  b->rb->clearForces();
  b->rb->setActivationState(ISLAND_SLEEPING);
}

void PhysicsWorld::WakeUp(BodyHandle body) {
  BodySlot* b = _impl->Body(body);
  if (!b || b->desc.isKinematic) return;
  _impl->LetGoIfHeld(body.index);
  b->rb->activate(true);
}

bool PhysicsWorld::IsSleeping(BodyHandle body) const {
  const BodySlot* b = std::as_const(*_impl).Body(body);
  return b && !b->desc.isKinematic && b->rb->getActivationState() == ISLAND_SLEEPING;
}

// ---------------------------------------------------------------------------------------
// Forces

namespace {

btVector3 WorldInertiaTimes(const btRigidBody& rb, const btVector3& v) {
  // I_world * v = R * diag(1 / invInertiaLocal) * R^T * v, with locked axes left at 0.
  const btMatrix3x3& r = rb.getWorldTransform().getBasis();
  const btVector3 inv = rb.getInvInertiaDiagLocal();
  btVector3 local = r.transpose() * v;
  for (int i = 0; i < 3; ++i)
    local[i] = inv[i] > 0.0f ? local[i] / inv[i] : 0.0f;
  return r * local;
}

}  // namespace

void PhysicsWorld::AddForce(BodyHandle body, const Vec3& force, ForceMode mode) {
  _impl->Flush();  // a body built this frame gets its mass properties first
  BodySlot* b = _impl->Body(body);
  if (!b || b->desc.isKinematic || !Finite(force)) return;
  _impl->LetGoIfHeld(body.index);
  btRigidBody& rb = *b->rb;
  const btVector3 f = ToBt(force);
  switch (mode) {
    case ForceMode::Force:
      rb.applyCentralForce(f);
      break;
    case ForceMode::Acceleration:
      rb.applyCentralForce(f * b->desc.mass);
      break;
    case ForceMode::Impulse:
      rb.applyCentralImpulse(f);
      break;
    case ForceMode::VelocityChange:
      rb.setLinearVelocity(rb.getLinearVelocity() + f * rb.getLinearFactor());
      break;
  }
  rb.activate();
}

void PhysicsWorld::AddTorque(BodyHandle body, const Vec3& torque, ForceMode mode) {
  _impl->Flush();  // a body built this frame gets its mass properties first
  BodySlot* b = _impl->Body(body);
  if (!b || b->desc.isKinematic || !Finite(torque)) return;
  _impl->LetGoIfHeld(body.index);
  btRigidBody& rb = *b->rb;
  const btVector3 t = ToBt(torque);
  switch (mode) {
    case ForceMode::Force:
      rb.applyTorque(t);
      break;
    case ForceMode::Acceleration:
      rb.applyTorque(WorldInertiaTimes(rb, t));
      break;
    case ForceMode::Impulse:
      rb.applyTorqueImpulse(t);
      break;
    case ForceMode::VelocityChange:
      rb.setAngularVelocity(rb.getAngularVelocity() + t * rb.getAngularFactor());
      break;
  }
  rb.activate();
}

void PhysicsWorld::AddForceAtPosition(BodyHandle body, const Vec3& force, const Vec3& worldPoint,
                                      ForceMode mode) {
  _impl->Flush();  // a body built this frame gets its mass properties first
  BodySlot* b = _impl->Body(body);
  if (!b || b->desc.isKinematic || !Finite(force) || !Finite(worldPoint)) return;
  _impl->LetGoIfHeld(body.index);
  btRigidBody& rb = *b->rb;
  const btVector3 rel = ToBt(worldPoint) - rb.getCenterOfMassPosition();
  const btVector3 f = ToBt(force);
  switch (mode) {
    case ForceMode::Force:
      rb.applyForce(f, rel);
      break;
    case ForceMode::Acceleration:
      rb.applyForce(f * b->desc.mass, rel);
      break;
    case ForceMode::Impulse:
      rb.applyImpulse(f, rel);
      break;
    case ForceMode::VelocityChange:
      rb.applyImpulse(f * b->desc.mass, rel);
      break;
  }
  rb.activate();
}

void PhysicsWorld::AddExplosionForce(BodyHandle body, float force, const Vec3& centre, float radius,
                                     float upwardsModifier, ForceMode mode) {
  BodySlot* b = _impl->Body(body);
  if (!b || b->desc.isKinematic || !std::isfinite(force) || !Finite(centre)) return;
  _impl->Flush();
  const Vec3 com = FromBt(b->rb->getCenterOfMassPosition());
  const float distance = Vec3::Distance(com, centre);
  float scale = 1.0f;
  if (radius > 0.0f) {
    if (distance >= radius) return;
    scale = 1.0f - distance / radius;
  }
  const Vec3 from = centre - Vec3::Up() * upwardsModifier;
  Vec3 direction = (com - from).Normalized();
  if (direction.SqrLength() == 0.0f) direction = Vec3::Up();
  AddForce(body, direction * (force * scale), mode);
}

// ---------------------------------------------------------------------------------------
// Colliders

ColliderHandle PhysicsWorld::CreateCollider(const ColliderDesc& desc, void* user) {
  Impl& w = *_impl;
  BodySlot* body = desc.body.Empty() ? nullptr : w.Body(desc.body);
  const uint32_t index = AllocateSlot(w.colliders, w.freeCollider);
  ColliderSlot& c = w.colliders[index];
  c.user = user;
  w.SyncColliderHot(index);
  c.shapeDesc = desc.shape;
  c.trigger = desc.isTrigger;
  c.layer = mathf::Clamp(desc.layer, 0, 31);
  c.body = body ? desc.body.index : 0;
  c.position = Finite(desc.position) ? desc.position : Vec3{};
  c.rotation = desc.rotation.Normalized();
  c.scale = Finite(desc.scale) ? desc.scale : Vec3::One();
  const bool concaveAllowed = !body || body->desc.isKinematic || c.trigger;
  if (!TakePreparedShape(c.shapeDesc, c.scale, concaveAllowed, c.built))
    c.built = BuildShape(c.shapeDesc, c.scale, concaveAllowed);
  if (body) {
    body->colliders.push_back(index);
    if (c.trigger) {
      w.attachedTriggers.push_back(index);
      w.RefreshOverlapFilter();
      w.AddStaticObject(index);
    }
    w.MarkDirty(c.body);
  } else {
    w.AddStaticObject(index);
  }
  ++w.liveColliders;
  return {index, c.generation};
}

void PhysicsWorld::DestroyCollider(ColliderHandle collider) {
  Impl& w = *_impl;
  ColliderSlot* c = w.Collider(collider);
  if (!c) return;
  w.RemoveColliderObject(*c);
  if (c->body != 0) {
    BodySlot& b = w.bodies[c->body];
    b.colliders.erase(std::remove(b.colliders.begin(), b.colliders.end(), collider.index),
                      b.colliders.end());
    w.attachedTriggers.erase(
        std::remove(w.attachedTriggers.begin(), w.attachedTriggers.end(), collider.index),
        w.attachedTriggers.end());
    w.RefreshOverlapFilter();
    if (!c->trigger && w.Leaving(c->body)) {
      // Its body is on its way out too: it only has to stop pointing at the shape.
      b.rb->setCollisionShape(w.emptyShape.get());
      b.compound.reset();
      b.childColliders.clear();
      w.MarkDirty(c->body);
    } else if (!c->trigger) {
      // The compound points at this shape: rebuild it now, before the shape goes.
      w.MarkDirty(c->body);
      w.Flush();
    }
  }
  w.ForgetPairsOf(collider.index);
  FreeSlot(w.colliders, w.freeCollider, collider.index);
  w.SyncColliderHot(collider.index);
  --w.liveColliders;
}

bool PhysicsWorld::IsValid(ColliderHandle collider) const {
  return std::as_const(*_impl).Collider(collider) != nullptr;
}

void* PhysicsWorld::UserOf(ColliderHandle collider) const {
  const Impl& w = *_impl;
  if (collider.index == 0 || collider.index >= w.colliderGeneration.size() ||
      w.colliderGeneration[collider.index] != collider.generation)
    return nullptr;
  return w.colliderUser[collider.index];
}

BodyHandle PhysicsWorld::BodyOf(ColliderHandle collider) const {
  const ColliderSlot* c = std::as_const(*_impl).Collider(collider);
  return c ? _impl->BodyHandleOf(c->body) : BodyHandle{};
}

void PhysicsWorld::SetShape(ColliderHandle collider, const ShapeDesc& shape) {
  Impl& w = *_impl;
  ColliderSlot* c = w.Collider(collider);
  if (!c) return;
  const uint32_t index = collider.index;
  c->shapeDesc = shape;
  if (c->body != 0 && !c->trigger) {
    // Build the new shape, swap it into a rebuilt compound, then drop the old one.
    BuiltShape old = std::move(c->built);
    const bool concave = w.bodies[c->body].desc.isKinematic;
    c->built = BuildShape(shape, c->scale, concave);
    w.MarkDirty(c->body);
    w.Flush();
    return;
  }
  // Own collision object: take it out of the world (which drops its contact pairs),
  // replace the shape, put it back.
  w.RemoveColliderObject(*c);
  c->built = BuildShape(shape, c->scale, c->body == 0 || c->trigger);
  w.AddStaticObject(index);
}

void PhysicsWorld::SetColliderPose(ColliderHandle collider, const Vec3& position,
                                   const Quat& rotation, const Vec3& scale) {
  Impl& w = *_impl;
  ColliderSlot* c = w.Collider(collider);
  if (!c || !Finite(position) || !Finite(scale)) return;
  const bool rescale = !(c->scale == scale);
  c->position = position;
  c->rotation = rotation.Normalized();
  if (rescale) {
    c->scale = scale;
    SetShape(collider, c->shapeDesc);
    return;
  }
  if (c->body != 0) {
    if (!c->trigger) w.MarkDirty(c->body);
    return;
  }
  c->object->setWorldTransform(w.ShapePose(*c));
  w.world->updateSingleAabb(c->object.get());
  // Bodies resting on a moved static collider must notice.
  c->object->activate();
}

void PhysicsWorld::SetTrigger(ColliderHandle collider, bool isTrigger) {
  Impl& w = *_impl;
  ColliderSlot* c = w.Collider(collider);
  if (!c || c->trigger == isTrigger) return;
  const uint32_t index = collider.index;
  w.ForgetPairsOf(index);
  if (c->body == 0) {
    w.RemoveColliderObject(*c);
    c->trigger = isTrigger;
    w.AddStaticObject(index);
    return;
  }
  if (isTrigger) {
    c->trigger = true;
    w.MarkDirty(c->body);
    w.Flush();
    w.attachedTriggers.push_back(index);
    w.RefreshOverlapFilter();
    w.AddStaticObject(index);
  } else {
    w.RemoveColliderObject(*c);
    w.attachedTriggers.erase(
        std::remove(w.attachedTriggers.begin(), w.attachedTriggers.end(), index),
        w.attachedTriggers.end());
    w.RefreshOverlapFilter();
    c->trigger = false;
    w.MarkDirty(c->body);
  }
}

void PhysicsWorld::SetReportContacts(ColliderHandle collider, bool report) {
  ColliderSlot* c = _impl->Collider(collider);
  if (!c || c->report == report) return;
  c->report = report;
  _impl->colliderReport[collider.index] = ReportBits(*c);
  if (c->object) SetReports(c->object.get(), report);
  if (c->body != 0) _impl->RefreshBodyReports(_impl->bodies[c->body]);
}

void PhysicsWorld::SetReportStay(ColliderHandle collider, bool stay) {
  ColliderSlot* c = _impl->Collider(collider);
  if (!c) return;
  c->stay = stay;
  _impl->colliderReport[collider.index] = ReportBits(*c);
}

bool PhysicsWorld::IsTrigger(ColliderHandle collider) const {
  const ColliderSlot* c = std::as_const(*_impl).Collider(collider);
  return c && c->trigger;
}

void PhysicsWorld::SetColliderLayer(ColliderHandle collider, int layer) {
  Impl& w = *_impl;
  ColliderSlot* c = w.Collider(collider);
  if (!c) return;
  c->layer = mathf::Clamp(layer, 0, 31);
  if (c->object) {
    c->object->setUserIndex3(c->layer);
    w.filterDirty = true;
  }
}

Bounds PhysicsWorld::GetBounds(ColliderHandle collider) const {
  Impl& w = *_impl;
  w.Flush();
  const ColliderSlot* c = std::as_const(w).Collider(collider);
  if (!c) return {};
  btTransform t = w.ShapePose(*c);
  if (c->body != 0) {
    const BodySlot& b = w.bodies[c->body];
    Vec3 p;
    Quat q;
    w.ObjectPose(b, p, q);
    t = ToBt(p, q) * t;
  }
  btVector3 lo, hi;
  c->built.shape->getAabb(t, lo, hi);
  return Bounds::FromMinMax(FromBt(lo), FromBt(hi));
}

// ---------------------------------------------------------------------------------------
// Stepping

void PhysicsWorld::Step(float dt) {
  Impl& w = *_impl;
  if (!(dt > 0.0f) || !std::isfinite(dt)) return;
  if (dt != w.lastDt) {
    w.lastDt = dt;
    for (BodySlot& b : w.bodies) {
      if (b.used) w.ApplyDamping(b);
    }
  }
  w.Flush();
  w.events.clear();
  w.contacts.clear();
  w.breaks.clear();
  w.moved.clear();
  w.movedPoses.clear();
  w.movedUsers.clear();

  // Velocities before the solve, for the relative velocity of this step's impacts: the pass
  // after the last step noted them for every body; those changed since are read again.
  w.NoteTouchedBeforeStep();
  w.UpdateAttachedTriggers();
  w.ApplySpringJoints();
  for (JointSlot& j : w.joints) {
    if (j.used && j.feedback) {
      j.feedback->m_appliedForceBodyA.setZero();
      j.feedback->m_appliedTorqueBodyA.setZero();
      j.feedback->m_appliedForceBodyB.setZero();
      j.feedback->m_appliedTorqueBodyB.setZero();
    }
  }

  w.solver->Reserve(w.world->getNumCollisionObjects(), w.lastContactCount + 1024,
                    w.world->getNumConstraints() * 6 + 64);
  w.world->stepSimulation(dt, 0, dt);

  w.SettleAfterStep(dt);
  w.CheckJointBreaks();
  w.ExtractContacts();
  std::swap(w.pre, w.preNext);
  ++w.stepSerial;
}

std::span<const PairEvent> PhysicsWorld::PairEvents() const {
  return _impl->events;
}
std::span<const ContactData> PhysicsWorld::Contacts() const {
  return _impl->contacts;
}
std::span<const JointBreakEvent> PhysicsWorld::JointBreaks() const {
  return _impl->breaks;
}
std::span<const BodyHandle> PhysicsWorld::MovedBodies() const {
  return _impl->moved;
}
std::span<const BodyPose> PhysicsWorld::MovedPoses() const {
  return _impl->movedPoses;
}
std::span<void* const> PhysicsWorld::MovedUsers() const {
  return _impl->movedUsers;
}
size_t PhysicsWorld::BodyCount() const {
  return _impl->liveBodies;
}
size_t PhysicsWorld::ColliderCount() const {
  return _impl->liveColliders;
}
size_t PhysicsWorld::ManifoldCount() const {
  return static_cast<size_t>(_impl->dispatcher->getNumManifolds());
}

}  // namespace engine::physics
