#include "engine/physics/physics_system.h"

#include <algorithm>
#include <cmath>

#include "engine/core/frame_timing.h"
#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/component_kind.h"
#include "engine/physics/joint.h"
#include "engine/physics/prefetch.h"
#include "engine/physics/rigid_body.h"

namespace engine {
namespace {

PhysicsSystem* gSystems = nullptr;

// Transforms read back from the world carry rounding noise; only real moves count.
bool Near(const Vec3& a, const Vec3& b) {
  return (a - b).SqrLength() <= 1e-10f;
}
bool Near(const Quat& a, const Quat& b) {
  // Component-wise (q and -q are the same rotation); a dot product near 1 is below float
  // precision.
  const float same = std::max(
      {std::fabs(a.x - b.x), std::fabs(a.y - b.y), std::fabs(a.z - b.z), std::fabs(a.w - b.w)});
  const float flipped = std::max(
      {std::fabs(a.x + b.x), std::fabs(a.y + b.y), std::fabs(a.z + b.z), std::fabs(a.w + b.w)});
  return std::min(same, flipped) <= 2e-6f;
}

int Depth(const Transform& t) {
  int depth = 0;
  for (const Transform* p = t.GetParent(); p; p = p->GetParent())
    ++depth;
  return depth;
}

}  // namespace

template <class T>
void PhysicsSystem::SwapRemove(std::vector<T*>& list, T& item) {
  const int32_t slot = item._slot;
  if (slot < 0 || static_cast<size_t>(slot) >= list.size() || list[slot] != &item) return;
  list[slot] = list.back();
  list[slot]->_slot = slot;
  list.pop_back();
  item._slot = -1;
}

PhysicsSystem::PhysicsSystem(Engine& engine)
    : _engine(engine), _world(std::make_unique<physics::PhysicsWorld>()) {
  _next = gSystems;
  gSystems = this;
  _bodies.reserve(1024);
  _colliders.reserve(1024);
  _joints.reserve(128);
  _writeOrder.reserve(1024);
  _movedByCode.reserve(64);
  _contactScratch.reserve(256);
  _childScratch.reserve(64);
  _detachScratch.reserve(64);
  _overlapScratch.reserve(1024);  // as many as the colliders above: any sphere's overlaps
  _rayScratch.reserve(64);
}

PhysicsSystem::~PhysicsSystem() {
  for (PhysicsSystem** p = &gSystems; *p; p = &(*p)->_next) {
    if (*p == this) {
      *p = _next;
      break;
    }
  }
  // Components still registered (the engine normally removes them first) forget us.
  for (RigidBody* b : _bodies) {
    b->_system = nullptr;
    b->_handle = {};
    b->_slot = -1;
    b->_firstCollider = nullptr;
  }
  for (Collider* c : _colliders) {
    c->_system = nullptr;
    c->_handle = {};
    c->_body = nullptr;
    c->_prevOnBody = c->_nextOnBody = nullptr;
    c->_slot = -1;
  }
  for (Joint* j : _joints) {
    j->_system = nullptr;
    j->_handle = {};
    j->_slot = -1;
  }
}

PhysicsSystem& PhysicsSystem::Of(Engine& engine) {
  // Every physics component asks as it is switched on: the live systems first, without a
  // cast of each of the engine's systems.
  for (PhysicsSystem* s = gSystems; s; s = s->_next)
    if (&s->_engine == &engine) return *s;
  if (PhysicsSystem* s = engine.GetSystem<PhysicsSystem>()) return *s;
  return *engine.AddSystem(std::make_unique<PhysicsSystem>(engine));
}

PhysicsSystem* PhysicsSystem::Current() {
  if (!Engine::Exists()) return nullptr;
  const Engine* engine = &Engine::Get();
  for (PhysicsSystem* s = gSystems; s; s = s->_next) {
    if (&s->_engine == engine) return s;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------
// Registration

void PhysicsSystem::SetBody(Collider& c, RigidBody* body) {
  if (c._body == body) return;
  if (c._body) {
    (c._prevOnBody ? c._prevOnBody->_nextOnBody : c._body->_firstCollider) = c._nextOnBody;
    if (c._nextOnBody) c._nextOnBody->_prevOnBody = c._prevOnBody;
    c._prevOnBody = c._nextOnBody = nullptr;
  }
  c._body = body;
  if (body) {
    c._nextOnBody = body->_firstCollider;
    if (c._nextOnBody) c._nextOnBody->_prevOnBody = &c;
    body->_firstCollider = &c;
  }
}

RigidBody* PhysicsSystem::FindBody(const Collider& collider) const {
  for (const Transform* t = &collider.GetTransform(); t; t = t->GetParent()) {
    RigidBody* b = physics::ComponentKind<RigidBody>::On(t->GetSceneObject());
    if (b && b->_system == this && !b->_handle.Empty()) return b;
  }
  return nullptr;
}

void PhysicsSystem::ColliderPose(const Collider& c, Vec3& position, Quat& rotation,
                                 Vec3& scale) const {
  const Transform& t = c.GetTransform();
  scale = t.GetLossyScale();
  if (!c._body) {
    position = t.GetPosition();
    rotation = t.GetRotation();
    return;
  }
  const Transform& bt = c._body->GetTransform();
  if (&bt == &t) {
    position = Vec3{};
    rotation = Quat::Identity();
    return;
  }
  const Quat inverse = bt.GetRotation().Inverse();
  position = inverse * (t.GetPosition() - bt.GetPosition());
  rotation = (inverse * t.GetRotation()).Normalized();
}

void PhysicsSystem::CreateWorldCollider(Collider& c) {
  _ridersDirty = true;
  SetBody(c, FindBody(c));
  physics::ColliderDesc d;
  d.shape = c.DescribeShape();
  d.isTrigger = c.isTrigger;
  d.layer = c.GetSceneObject().GetLayer();
  d.body = c._body ? c._body->_handle : physics::BodyHandle{};
  ColliderPose(c, d.position, d.rotation, d.scale);
  c._handle = _world->CreateCollider(d, &c);
  c._transform = &c.GetTransform();
  c._listenersStale = true;
  c.NoteShapeFields();
  c._appliedShape = d.shape;
  c._appliedTrigger = d.isTrigger;
  c._appliedLayer = d.layer;
  c._appliedPosition = d.position;
  c._appliedRotation = d.rotation;
  c._appliedScale = d.scale;
}

void PhysicsSystem::Add(RigidBody& rb) {
  if (!rb._handle.Empty()) return;
  rb._system = this;
  physics::BodyDesc d;
  d.mass = rb.mass;
  d.drag = rb.drag;
  d.angularDrag = rb.angularDrag;
  d.useGravity = rb.useGravity;
  d.isKinematic = rb.isKinematic;
  d.collisionDetectionMode = rb.collisionDetectionMode;
  d.constraints = rb.constraints;
  d.maxAngularVelocity = rb.maxAngularVelocity;
  d.rollingFriction = rb.rollingFriction;
  d.layer = rb.GetSceneObject().GetLayer();
  const Transform& t = rb.GetTransform();
  d.position = t.GetPosition();
  d.rotation = t.GetRotation();
  if (!(rb.mass > 0.0f)) {
    Log::Warning(Log::Join("RigidBody on '", rb.GetSceneObject().Path(), "': mass ", rb.mass,
                           " is not a positive number; using 1 kg"));
  }
  rb._handle = _world->CreateBody(d, &rb);
  rb._transform = &rb.GetTransform();
  rb.NoteSettings();
  rb._applied = d;
  rb._appliedLayer = d.layer;
  rb._movedThisStep = false;
  rb._slot = static_cast<int32_t>(_bodies.size());
  _bodies.push_back(&rb);
  // Colliders at or below the body that now belong to it (those still pending find the body
  // when they go in).
  _childScratch.clear();
  CollidersInWorldBelow(rb.GetSceneObject());
  for (Collider* c : _childScratch) {
    if (c->_body == &rb) continue;
    if (FindBody(*c) != &rb) continue;
    _world->DestroyCollider(c->_handle);
    CreateWorldCollider(*c);
  }
}

void PhysicsSystem::CollidersInWorldBelow(const SceneObject& object) {
  // What GetComponentsInChildren finds, in its order, of the colliders in this world.
  if (!object.IsActiveInHierarchy() && !object.IsTemplate()) return;
  for (const auto& component : object.Components()) {
    Collider* c = physics::ComponentKind<Collider>::As(*component);
    if (c && !c->IsDestroyQueued() && c->_system == this && !c->_handle.Empty())
      _childScratch.push_back(c);
  }
  for (const Transform* child : object.GetTransform().Children())
    CollidersInWorldBelow(child->GetSceneObject());
}

void PhysicsSystem::Remove(RigidBody& rb) {
  if (rb._handle.Empty()) return;
  const physics::BodyHandle handle = rb._handle;
  // Joints that used the body are rebuilt when it (or another) is back.
  for (Joint* j : _joints) {
    if (j->_bodyHandle == handle || j->_connectedHandle == handle) DestroyWorldJoint(*j);
  }
  _world->DestroyBody(handle);  // its colliders stay, as static ones
  _ridersDirty = true;
  rb._handle = {};
  if (rb._listedMoved) {
    std::erase(_movedByCode, &rb);
    rb._listedMoved = false;
  }
  SwapRemove(_bodies, rb);
  // Its colliders, in the order of the system's list (re-homed ones go into the world in
  // that order, as a walk over every collider would take them).
  _detachScratch.clear();
  for (Collider* c = rb._firstCollider; c; c = c->_nextOnBody)
    _detachScratch.push_back(c);
  std::sort(_detachScratch.begin(), _detachScratch.end(),
            [](const Collider* a, const Collider* b) { return a->_slot < b->_slot; });
  for (Collider* c : _detachScratch) {
    SetBody(*c, nullptr);
    c->_listenersStale = true;
    // Leaving with it: it goes next, nothing to re-home.
    if (c->_leaving) continue;
    if (FindBody(*c)) {
      _world->DestroyCollider(c->_handle);
      CreateWorldCollider(*c);
    } else {
      ColliderPose(*c, c->_appliedPosition, c->_appliedRotation, c->_appliedScale);
      _world->SetColliderPose(c->_handle, c->_appliedPosition, c->_appliedRotation,
                              c->_appliedScale);
    }
  }
}

void PhysicsSystem::BeginTreeRemoval(SceneObject& root) {
  if (_world->InBulkRemoval()) return;
  const Transform& top = root.GetTransform();
  _leavingBodyHandles.clear();
  _leavingColliderHandles.clear();
  for (RigidBody* rb : _bodies) {
    if (rb->GetTransform().IsChildOf(top)) _leavingBodyHandles.push_back(rb->_handle);
  }
  for (Collider* c : _colliders) {
    if (!c->GetTransform().IsChildOf(top)) continue;
    c->_leaving = true;
    if (!c->_handle.Empty()) _leavingColliderHandles.push_back(c->_handle);
  }
  _world->BeginBulkRemoval(_leavingBodyHandles, _leavingColliderHandles);
}

void PhysicsSystem::EndTreeRemoval() {
  _world->EndBulkRemoval();
  // Whatever is still in the system (a component that stayed enabled) is an ordinary
  // member again.
  for (Collider* c : _colliders)
    c->_leaving = false;
}

void PhysicsSystem::Reserve(size_t bodies, size_t colliders, size_t collidersEach) {
  _world->Reserve(bodies, colliders, collidersEach);
  _bodies.reserve(_bodies.size() + bodies);
  _colliders.reserve(_colliders.size() + colliders);
  _pending.reserve(_pending.size() + colliders);
  _riders.reserve(_riders.size() + colliders);
  _childScratch.reserve(collidersEach);
  _detachScratch.reserve(collidersEach);
  _leavingBodyHandles.reserve(collidersEach);
  _leavingColliderHandles.reserve(collidersEach);
}

void PhysicsSystem::Add(Collider& c) {
  if (c._slot >= 0) return;
  c._system = this;
  c._slot = static_cast<int32_t>(_colliders.size());
  _colliders.push_back(&c);
  _pending.push_back(&c);
}

void PhysicsSystem::Remove(Collider& c) {
  if (c._slot < 0) return;
  if (!c._handle.Empty()) {
    _world->DestroyCollider(c._handle);
  } else {
    std::erase(_pending, &c);
  }
  c._handle = {};
  SetBody(c, nullptr);
  c._leaving = false;
  SwapRemove(_colliders, c);
  _ridersDirty = true;
}

void PhysicsSystem::FlushPending() {
  if (_pending.empty()) return;
  for (size_t i = 0; i < _pending.size(); ++i) {
    Collider* c = _pending[i];
    if (c->_handle.Empty()) CreateWorldCollider(*c);
  }
  _pending.clear();
}

void PhysicsSystem::Add(Joint& j) {
  if (j._slot >= 0) return;
  j._system = this;
  j._slot = static_cast<int32_t>(_joints.size());
  _joints.push_back(&j);
}

void PhysicsSystem::Remove(Joint& j) {
  DestroyWorldJoint(j);
  SwapRemove(_joints, j);
}

// ---------------------------------------------------------------------------------------
// Before the step

void PhysicsSystem::SyncCollider(Collider& c, bool poseOnly) {
  if (c._handle.Empty()) return;
  if (!poseOnly) {
    if (c.ShapeFieldsChanged()) {
      const physics::ShapeDesc shape = c.DescribeShape();
      if (!SameShape(shape, c._appliedShape)) {
        _world->SetShape(c._handle, shape);
        c._appliedShape = shape;
      }
      c.NoteShapeFields();
    }
    if (c.isTrigger != c._appliedTrigger) {
      _world->SetTrigger(c._handle, c.isTrigger);
      c._appliedTrigger = c.isTrigger;
    }
    const int layer = c.GetSceneObject().GetLayer();
    if (layer != c._appliedLayer) {
      _world->SetColliderLayer(c._handle, layer);
      c._appliedLayer = layer;
    }
  }
  if (!c._transform->hasChanged) return;
  Vec3 p, s;
  Quat q;
  ColliderPose(c, p, q, s);
  if (Near(p, c._appliedPosition) && Near(q, c._appliedRotation) && s == c._appliedScale) return;
  _world->SetColliderPose(c._handle, p, q, s);
  c._appliedPosition = p;
  c._appliedRotation = q;
  c._appliedScale = s;
}

void PhysicsSystem::SyncShape(Collider& c) {
  if (c._system == this) SyncCollider(c, false);
}

void PhysicsSystem::PushToWorld() {
  FlushPending();
  // What may have changed since the last step is read from each component's own fields
  // (a byte compare); listeners and layers are looked up again only when the engine counts
  // a change of them.
  const uint64_t liveChanges = _engine.LiveComponentChanges();
  const uint64_t layerChanges = _engine.LayerChanges();
  const bool listenersChanged = liveChanges != _seenLiveChanges;
  const bool layersChanged = layerChanges != _seenLayerChanges;
  _seenLiveChanges = liveChanges;
  _seenLayerChanges = layerChanges;
  // Colliders first: one on a body's own object still needs the transform's change flag,
  // which the body pass below reads and clears.
  // Little is done for each component, so the loads are asked for further ahead than in
  // the other walks: far enough to cover a miss to memory.
  constexpr size_t kObjectsAhead = 4 * physics::kPrefetchAhead;
  constexpr size_t kTransformsAhead = 2 * physics::kPrefetchAhead;
  const size_t colliderCount = _colliders.size();
  for (size_t i = 0; i < colliderCount; ++i) {
    // The objects some colliders on, and the transforms of those nearer (their addresses
    // are read from the colliders asked for earlier).
    if (i + kObjectsAhead < colliderCount) PrefetchHot(*_colliders[i + kObjectsAhead]);
    if (i + kTransformsAhead < colliderCount) {
      if (const Transform* next = _colliders[i + kTransformsAhead]->_transform)
        physics::PrefetchBytes(next, 128);
    }
    Collider* c = _colliders[i];
    Transform& t = c->_transform ? *c->_transform : c->GetTransform();
    if (!c->_handle.Empty()) {
      const bool settings =
          layersChanged || c->isTrigger != c->_appliedTrigger || c->ShapeFieldsChanged();
      if (settings || t.hasChanged) SyncCollider(*c, !settings);
      if (listenersChanged || c->_listenersStale) ApplyListeners(*c);
    }
    if (t.hasChanged && (!c->_body || c->_body->_transform != &t)) t.hasChanged = false;
  }
  const size_t bodyCount = _bodies.size();
  for (size_t i = 0; i < bodyCount; ++i) {
    if (i + kObjectsAhead < bodyCount) PrefetchHot(*_bodies[i + kObjectsAhead]);
    if (i + kTransformsAhead < bodyCount) {
      if (const Transform* next = _bodies[i + kTransformsAhead]->_transform)
        physics::PrefetchBytes(next, 128);
    }
    RigidBody* rb = _bodies[i];
    if (layersChanged || rb->SettingsChanged()) rb->Sync();
    Transform& t = *rb->_transform;
    if (rb->_movedThisStep && !rb->_listedMoved) {
      // Written back after the step (kinematic ones) without a walk over every body.
      _movedByCode.push_back(rb);
      rb->_listedMoved = true;
    }
    if (rb->_movedThisStep && rb->isKinematic) {
      _world->MoveKinematic(rb->_handle, rb->_target, rb->_targetRotation);
    } else if (t.hasChanged) {
      const Vec3 p = t.GetPosition();
      const Quat q = t.GetRotation();
      Vec3 wp;
      Quat wq;
      _world->GetPose(rb->_handle, wp, wq);
      if (!Near(p, wp) || !Near(q, wq)) {
        if (rb->isKinematic) {
          _world->MoveKinematic(rb->_handle, p, q);
        } else {
          _world->SetPose(rb->_handle, p, q);
        }
      }
    }
    if (t.hasChanged) t.hasChanged = false;
  }
}

void PhysicsSystem::PrefetchHot(const Collider& c) {
  physics::Prefetch(&c.isTrigger);
  physics::PrefetchBytes(&c._handle, 128);
}

void PhysicsSystem::PrefetchHot(const RigidBody& rb) {
  physics::PrefetchBytes(&rb.mass, 128);
}

void PhysicsSystem::ApplyListeners(Collider& c) {
  c._listenersStale = false;
  // Pairs between colliders nobody listens to are not even copied out of Bullet, and
  // lasting contacts nobody follows report only their start and end.
  const uint32_t hooks = ListenerHooks(c);
  const bool report = (hooks & (kHookCollision | kHookTrigger)) != 0;
  const bool stay = (hooks & (kHookCollisionStay | kHookTriggerStay)) != 0;
  if (report != c._appliedReport) {
    _world->SetReportContacts(c._handle, report);
    c._appliedReport = report;
  }
  if (stay != c._appliedStay) {
    _world->SetReportStay(c._handle, stay);
    c._appliedStay = stay;
  }
}

void PhysicsSystem::SyncTransforms() {
  PushToWorld();
  BuildJoints();
}

void PhysicsSystem::DestroyWorldJoint(Joint& j) {
  if (!j._handle.Empty()) _world->DestroyJoint(j._handle);
  j._handle = {};
  j._bodyHandle = {};
  j._connectedHandle = {};
}

void PhysicsSystem::BuildJoint(Joint& j) {
  RigidBody* own = j.GetComponent<RigidBody>();
  RigidBody* other = j.connectedBody.Get();
  physics::JointDesc d;
  j.Describe(d);
  d.body = own->_handle;
  d.connectedBody = other ? other->_handle : physics::BodyHandle{};
  const Transform& ta = own->GetTransform();
  d.anchor = Vec3::Scale(j.anchor, ta.GetLossyScale());
  if (j.autoConfigureConnectedAnchor) {
    const Vec3 worldAnchor = ta.TransformPoint(j.anchor);
    j.connectedAnchor =
        other ? other->GetTransform().InverseTransformPoint(worldAnchor) : worldAnchor;
  }
  d.connectedAnchor = other ? Vec3::Scale(j.connectedAnchor, other->GetTransform().GetLossyScale())
                            : j.connectedAnchor;
  d.breakForce = j.breakForce;
  d.breakTorque = j.breakTorque;
  j._handle = _world->CreateJoint(d, &j);
  j._applied = d;
  j._bodyHandle = d.body;
  j._connectedHandle = d.connectedBody;
  j._connectedId = j.connectedBody.Id();
  if (j._handle.Empty()) {
    Log::Warning(
        Log::Join("Joint on '", j.GetSceneObject().Path(), "' cannot connect its body to itself"));
    j._broken = true;
  }
}

void PhysicsSystem::BuildJoints() {
  for (size_t i = 0; i < _joints.size(); ++i) {
    Joint& j = *_joints[i];
    if (j._broken) continue;
    // Asked every step: found without a cast of each of the object's components.
    RigidBody* own = physics::ComponentKind<RigidBody>::On(j.GetSceneObject());
    const physics::BodyHandle body = own ? own->_handle : physics::BodyHandle{};
    RigidBody* other = j.connectedBody.Get();
    const physics::BodyHandle connected = other ? other->_handle : physics::BodyHandle{};
    if (!j._handle.Empty()) {
      physics::JointDesc d;
      j.Describe(d);
      const bool sameKind =
          d.kind == j._applied.kind && d.axis == j._applied.axis &&
          d.swingAxis == j._applied.swingAxis && d.lowTwistLimit == j._applied.lowTwistLimit &&
          d.highTwistLimit == j._applied.highTwistLimit &&
          d.swing1Limit == j._applied.swing1Limit && d.swing2Limit == j._applied.swing2Limit;
      if (body != j._bodyHandle || connected != j._connectedHandle ||
          !(j.connectedBody.Id() == j._connectedId) || !sameKind) {
        DestroyWorldJoint(j);
      } else {
        if (j.breakForce != j._applied.breakForce || j.breakTorque != j._applied.breakTorque) {
          _world->SetBreakLimits(j._handle, j.breakForce, j.breakTorque);
          j._applied.breakForce = j.breakForce;
          j._applied.breakTorque = j.breakTorque;
        }
        if (d.kind == physics::JointKind::Spring &&
            (d.spring != j._applied.spring || d.damper != j._applied.damper ||
             d.minDistance != j._applied.minDistance || d.maxDistance != j._applied.maxDistance)) {
          _world->SetSpring(j._handle, d.spring, d.damper, d.minDistance, d.maxDistance);
          j._applied.spring = d.spring;
          j._applied.damper = d.damper;
          j._applied.minDistance = d.minDistance;
          j._applied.maxDistance = d.maxDistance;
        }
        // A spring's anchors may move while it holds (a body tied to a moving point).
        if (d.kind == physics::JointKind::Spring) {
          const Vec3 anchor = Vec3::Scale(j.anchor, own->GetTransform().GetLossyScale());
          const Vec3 connectedAnchor =
              other ? Vec3::Scale(j.connectedAnchor, other->GetTransform().GetLossyScale())
                    : j.connectedAnchor;
          if (anchor != j._applied.anchor || connectedAnchor != j._applied.connectedAnchor) {
            _world->SetSpringAnchors(j._handle, anchor, connectedAnchor);
            j._applied.anchor = anchor;
            j._applied.connectedAnchor = connectedAnchor;
          }
        }
        continue;
      }
    }
    // A connected body that is set but out of the world (inactive) is waited for; one that
    // was destroyed leaves the joint holding on to the world.
    const bool waiting = other && connected.Empty();
    if (!own && !j._warnedNoBody && j.IsActiveAndEnabled()) {
      Log::Warning(Log::Join("Joint on '", j.GetSceneObject().Path(),
                             "' has no RigidBody on its object; it holds nothing"));
      j._warnedNoBody = true;
    }
    if (!body.Empty() && !waiting) BuildJoint(j);
  }
}

// ---------------------------------------------------------------------------------------
// Stepping

void PhysicsSystem::OnPhysicsStep(float dt) {
  PushToWorld();
  BuildJoints();
  _world->Step(dt);
  WriteBack();
  TimedSection timed(FrameSection::Contacts);
  DispatchJointBreaks();
  DispatchPairs();
}

void PhysicsSystem::WriteBack() {
  auto write = [](RigidBody& rb, const physics::BodyPose& pose) {
    Transform& t = *rb._transform;
    t.SetPositionAndRotation(pose.position, pose.rotation);
    t.hasChanged = false;
  };
  auto writeFromWorld = [&](RigidBody& rb) {
    physics::BodyPose pose;
    _world->GetPose(rb._handle, pose.position, pose.rotation);
    write(rb, pose);
  };
  // Bodies at the top of their trees go at once; a body under another object waits, so
  // that it is set against its parents' new poses (parents first; bodies at one depth
  // cannot be each other's parents). `pose` is the step's record, when there is one.
  _writeOrder.clear();
  auto visit = [&](RigidBody& rb, const physics::BodyPose* pose) {
    if (rb._transform->GetParent()) {
      _writeOrder.emplace_back(Depth(*rb._transform), rb._slot);
    } else if (pose) {
      write(rb, *pose);
    } else {
      writeFromWorld(rb);
    }
  };
  const std::span<void* const> moved = _world->MovedUsers();
  const std::span<const physics::BodyPose> poses = _world->MovedPoses();
  // The bodies some way on, and the transforms of those nearer (see prefetch.h): each body
  // costs little here, so the loads are asked for well ahead.
  constexpr size_t kBodiesAhead = 2 * physics::kPrefetchAhead;
  constexpr size_t kTransformsAhead = physics::kPrefetchAhead;
  for (size_t i = 0; i < moved.size(); ++i) {
    if (i + kBodiesAhead < moved.size()) {
      if (const void* ahead = moved[i + kBodiesAhead])
        PrefetchHot(*static_cast<const RigidBody*>(ahead));
    }
    if (i + kTransformsAhead < moved.size()) {
      if (const void* ahead = moved[i + kTransformsAhead])
        physics::PrefetchBytes(static_cast<const RigidBody*>(ahead)->_transform, 192);
    }
    if (auto* rb = static_cast<RigidBody*>(moved[i])) visit(*rb, &poses[i]);
  }
  for (RigidBody* rb : _movedByCode) {
    rb->_listedMoved = false;
    rb->_movedThisStep = false;
    if (rb->isKinematic) visit(*rb, nullptr);
  }
  _movedByCode.clear();
  if (_writeOrder.size() > 1) std::sort(_writeOrder.begin(), _writeOrder.end());
  for (const auto& [depth, slot] : _writeOrder)
    writeFromWorld(*_bodies[static_cast<size_t>(slot)]);
  // Colliders riding on bodies moved with them; nothing to tell the world.
  if (_ridersDirty) {
    _riders.clear();
    for (Collider* c : _colliders) {
      if (c->_body && &c->_body->GetSceneObject() != &c->GetSceneObject()) _riders.push_back(c);
    }
    _ridersDirty = false;
  }
  for (Collider* c : _riders)
    c->_transform->hasChanged = false;
}

void PhysicsSystem::DispatchJointBreaks() {
  for (const physics::JointBreakEvent& e : _world->JointBreaks()) {
    auto* j = static_cast<Joint*>(_world->UserOf(e.joint));
    if (!j || j->_broken) continue;
    j->_broken = true;
    SceneObject& object = j->GetSceneObject();
    for (size_t i = 0; i < object.Components().size(); ++i) {
      Component* c = object.Components()[i].get();
      if (c->IsActiveAndEnabled()) c->OnJointBreak(e.force);
    }
    _engine.Destroy(j);
  }
}

void PhysicsSystem::DispatchPairs() {
  const std::span<const physics::PairEvent> events = _world->PairEvents();
  for (const physics::PairEvent& e : events) {
    // Both sides are looked up before either hears of the contact: a callback that switches
    // its own object off takes its collider out of the world, and the other side must still
    // learn what it struck.
    auto* a = static_cast<Collider*>(_world->UserOf(e.a));
    auto* b = static_cast<Collider*>(_world->UserOf(e.b));
    if (!a || !b) continue;
    // A side that asked for no reports has no listeners (ListenerHooks before the step).
    if (e.reportA) Deliver(*a, *b, e, true);
    if (e.reportB) Deliver(*b, *a, e, false);
  }
}

namespace {

// Calls `call` on each live component of the collider's object and of its body's object that
// overrides one of the callbacks in `hook` (the collider and body themselves excepted).
template <class F>
void ForEachListener(Collider& self, RigidBody* body, uint32_t hook, F&& call) {
  SceneObject* targets[2] = {&self.GetSceneObject(), nullptr};
  if (body && &body->GetSceneObject() != targets[0]) targets[1] = &body->GetSceneObject();
  for (SceneObject* target : targets) {
    if (!target) continue;
    // Index loop: a callback may add components. Component 0 is always the transform.
    for (size_t i = 1; i < target->Components().size(); ++i) {
      Component* c = target->Components()[i].get();
      if (c == &self || c == body || !(c->GetType().hooks & hook) || !c->IsActiveAndEnabled())
        continue;
      call(*c);
    }
  }
}

}  // namespace

uint32_t PhysicsSystem::ListenerHooks(const Collider& c) {
  uint32_t hooks = 0;
  ForEachListener(const_cast<Collider&>(c), c._body, kHookCollision | kHookTrigger,
                  [&](Component& listener) { hooks |= listener.GetType().hooks; });
  return hooks;
}

void PhysicsSystem::Deliver(Collider& self, Collider& otherSide, const physics::PairEvent& e,
                            bool sideA) {
  Collider* other = &otherSide;
  // _appliedReport and _appliedStay are this step's listeners of self, worked out before the
  // step.
  if (!self._appliedReport) return;
  const bool stay = e.phase == physics::PairPhase::Stay;
  if (stay && !self._appliedStay) return;
  if (e.trigger) {
    ForEachListener(self, self._body, stay ? kHookTriggerStay : kHookTrigger, [&](Component& c) {
      switch (e.phase) {
        case physics::PairPhase::Enter:
          c.OnTriggerEnter(*other);
          break;
        case physics::PairPhase::Stay:
          c.OnTriggerStay(*other);
          break;
        case physics::PairPhase::Exit:
          c.OnTriggerExit(*other);
          break;
      }
    });
    return;
  }
  _contactScratch.clear();
  Vec3 impulse;
  const std::span<const physics::ContactData> contacts = _world->Contacts();
  for (uint32_t k = e.firstContact; k < e.firstContact + e.contactCount; ++k) {
    const physics::ContactData& d = contacts[k];
    ContactPoint cp;
    cp.point = sideA ? d.pointOnB : d.pointOnA;
    cp.normal = sideA ? d.normal : -d.normal;
    cp.thisCollider = &self;
    cp.otherCollider = other;
    cp.separation = d.separation;
    cp.impulse = d.impulse;
    impulse += cp.normal * d.impulse;
    _contactScratch.push_back(cp);
  }
  Collision collision;
  collision.collider = other;
  collision.rigidbody = other->_body;
  collision.gameObject = &other->GetSceneObject();
  collision.transform = &other->GetTransform();
  collision.relativeVelocity = sideA ? -e.relativeVelocity : e.relativeVelocity;
  collision.impulse = impulse;
  collision.contacts = _contactScratch;
  ForEachListener(self, self._body, stay ? kHookCollisionStay : kHookCollision, [&](Component& c) {
    switch (e.phase) {
      case physics::PairPhase::Enter:
        c.OnCollisionEnter(collision);
        break;
      case physics::PairPhase::Stay:
        c.OnCollisionStay(collision);
        break;
      case physics::PairPhase::Exit:
        c.OnCollisionExit(collision);
        break;
    }
  });
}

}  // namespace engine
