/*
 * Owns the 2D physics world and keeps Box2D in step with the scene's transforms. Components enter
 * through Add and leave through Remove; colliders wait in a pending list until Flush creates their
 * fixtures, either on a rigid body found at or above them or on a static body of their own.
 * OnPhysicsStep flushes, steps the world, writes dynamic poses back and then delivers the contacts
 * that BeginContact recorded. Components refer to the world by slot index, with -1 meaning absent,
 * and freed slots are reused.
 */
#include "engine/physics2d/physics2d_system.h"

#include <algorithm>
#include <cmath>

#include "engine/core/assert.h"
#include "engine/math/mathf.h"
#include "engine/physics2d/physics2d_world_impl.h"

namespace engine {

namespace {
// Cached answer for Current, kept per thread. It counts only while gCurrentEngine is the running
// engine, so a change of engine leads to a new lookup.
thread_local Physics2DSystem* gCurrent = nullptr;
thread_local Engine* gCurrentEngine = nullptr;

float ZAngle(const Transform& t) {
  return t.GetEulerAngles().z;
}

// A value outside the enum also ends up dynamic.
b2BodyType ToBox2D(BodyType2D type) {
  switch (type) {
    case BodyType2D::Kinematic:
      return b2_kinematicBody;
    case BodyType2D::Static:
      return b2_staticBody;
    case BodyType2D::Dynamic:
      break;
  }
  return b2_dynamicBody;
}
}  // namespace

// Box2D calls this inside Step, while the world is locked against changes, so the pair is only
// recorded. The Ref members let the delivery loop notice a collider that was destroyed in between.
void Physics2DSystem::Impl::BeginContact(b2Contact* contact) {
  ColliderSlot* a = SlotOf(contact->GetFixtureA());
  ColliderSlot* b = SlotOf(contact->GetFixtureB());
  if (!a || !b || !a->owner || !b->owner) return;
  began.push_back({a->owner, b->owner,
                   contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor()});
}

Physics2DSystem::Physics2DSystem(Engine& engine)
    : _impl(std::make_unique<Impl>()), _engine(engine) {
  _impl->began.reserve(256);
  _impl->delivering.reserve(256);
}

Physics2DSystem::~Physics2DSystem() {
  if (gCurrent == this) {
    gCurrent = nullptr;
    gCurrentEngine = nullptr;
  }
}

Physics2DSystem& Physics2DSystem::Of(Engine& engine) {
  if (auto* existing = engine.GetSystem<Physics2DSystem>()) return *existing;
  auto* made = engine.AddSystem(std::make_unique<Physics2DSystem>(engine));
  gCurrent = made;
  gCurrentEngine = &engine;
  return *made;
}

Physics2DSystem* Physics2DSystem::Current() {
  if (!Engine::Exists()) return nullptr;
  Engine& engine = Engine::Get();
  if (gCurrentEngine == &engine && gCurrent) return gCurrent;
  gCurrent = engine.GetSystem<Physics2DSystem>();
  // Finding no system clears the engine as well, so the next call looks again instead of trusting
  // a cached miss.
  gCurrentEngine = gCurrent ? &engine : nullptr;
  return gCurrent;
}

// ---- Bodies ----

void Physics2DSystem::Add(Rigidbody2D& body) {
  Impl& w = *_impl;
  int32_t slot;
  // Components hold indexes rather than pointers, so a growing vector does not invalidate them.
  // The most recently freed slot is used first.
  if (!w.freeBodies.empty()) {
    slot = w.freeBodies.back();
    w.freeBodies.pop_back();
  } else {
    slot = static_cast<int32_t>(w.bodies.size());
    w.bodies.emplace_back();
  }
  Transform& t = body.GetTransform();
  const Vec3 p = t.GetPosition();
  b2BodyDef def;
  def.type = ToBox2D(body.bodyType);
  def.position.Set(p.x, p.y);
  def.angle = ZAngle(t) * mathf::kDeg2Rad;
  def.gravityScale = body.gravityScale;
  def.fixedRotation = body.freezeRotation;
  def.linearVelocity.Set(body._pendingVelocity.x, body._pendingVelocity.y);
  Impl::BodySlot& s = w.bodies[static_cast<size_t>(slot)];
  s.body = w.world.CreateBody(&def);
  s.owner = &body;
  s.follow = &t;
  s.synced = p;
  s.syncedAngle = ZAngle(t);
  // Flush treats a body whose slot is -1 as disabled, so this has to be set before the colliders
  // below are attached.
  body._slot = slot;
  body._appliedGravityScale = body.gravityScale;
  ++w.liveBodies;
  // Colliders already in the world below this body were static until now: they join it.
  w.childScratch.clear();
  body.GetSceneObject().GetComponentsInChildren(w.childScratch);
  for (Collider2D* c : w.childScratch) {
    // Such a collider is disabled or still pending; a pending one finds this body in Flush without
    // help.
    if (c->_slot < 0) continue;
    // Remove also takes the collider out of the pending list, so the push below must come after
    // it.
    Remove(*c);
    c->_system = this;
    w.pending.push_back(c);
  }
}

void Physics2DSystem::Remove(Rigidbody2D& body) {
  Impl& w = *_impl;
  if (body._slot < 0) return;
  const int32_t slot = body._slot;
  Impl::BodySlot& s = w.bodies[static_cast<size_t>(slot)];
  // Kept for the next enable, when Add gives the new Box2D body this velocity.
  body._pendingVelocity = {s.body->GetLinearVelocity().x, s.body->GetLinearVelocity().y};
  // Its colliders leave with it; the ones still enabled become static at the next flush.
  for (size_t i = 0; i < w.colliders.size(); ++i) {
    Impl::ColliderSlot& c = w.colliders[i];
    // DestroyBody below frees the body's fixtures too, so the slots that point at them are cleared
    // here first.
    if (c.owner && c.body == slot) {
      Collider2D* owner = c.owner;
      c = {};
      w.freeColliders.push_back(static_cast<int32_t>(i));
      --w.liveColliders;
      owner->_slot = -1;
      if (owner->IsActiveAndEnabled()) w.pending.push_back(owner);
    }
  }
  w.world.DestroyBody(s.body);
  s = {};
  w.freeBodies.push_back(slot);
  body._slot = -1;
  --w.liveBodies;
}

Vec2 Physics2DSystem::Velocity(const Rigidbody2D& body) const {
  if (body._slot < 0) return body._pendingVelocity;
  const b2Vec2 v = _impl->bodies[static_cast<size_t>(body._slot)].body->GetLinearVelocity();
  return {v.x, v.y};
}

void Physics2DSystem::SetVelocity(Rigidbody2D& body, Vec2 velocity) {
  if (body._slot < 0) {
    body._pendingVelocity = velocity;
    return;
  }
  _impl->bodies[static_cast<size_t>(body._slot)].body->SetLinearVelocity({velocity.x, velocity.y});
}

void Physics2DSystem::AddImpulse(Rigidbody2D& body, Vec2 impulse) {
  if (body._slot < 0) return;
  _impl->bodies[static_cast<size_t>(body._slot)].body->ApplyLinearImpulseToCenter(
      {impulse.x, impulse.y}, true);
}

float Physics2DSystem::Mass(const Rigidbody2D& body) const {
  if (body._slot < 0) return 0;
  return _impl->bodies[static_cast<size_t>(body._slot)].body->GetMass();
}

Rigidbody2D* Physics2DSystem::BodyOf(const Collider2D& collider) const {
  if (collider._slot < 0) return nullptr;
  const Impl::ColliderSlot& c = _impl->colliders[static_cast<size_t>(collider._slot)];
  // Also nullptr for a lone collider, because its static body slot has no owner.
  return _impl->bodies[static_cast<size_t>(c.body)].owner;
}

// ---- Colliders ----

void Physics2DSystem::Add(Collider2D& collider) {
  // Only queued: the fixture is made in Flush, by which time the rigid body above may have been
  // enabled too.
  _impl->pending.push_back(&collider);
}

void Physics2DSystem::Remove(Collider2D& collider) {
  Impl& w = *_impl;
  // Done even without a slot, or Flush would later read a pointer to a collider that is gone.
  std::erase(w.pending, &collider);
  if (collider._slot < 0) return;
  const int32_t slot = collider._slot;
  Impl::ColliderSlot& c = w.colliders[static_cast<size_t>(slot)];
  Impl::BodySlot& b = w.bodies[static_cast<size_t>(c.body)];
  if (b.owner) {
    b.body->DestroyFixture(c.fixture);
  } else {  // a lone collider owns its static body
    w.world.DestroyBody(b.body);
    b = {};
    w.freeBodies.push_back(c.body);
    --w.liveBodies;
  }
  c = {};
  w.freeColliders.push_back(slot);
  collider._slot = -1;
  --w.liveColliders;
}

void Physics2DSystem::Flush() {
  Impl& w = *_impl;
  for (size_t p = 0; p < w.pending.size(); ++p) {
    Collider2D& collider = *w.pending[p];
    // A collider queued twice already has its slot the second time round.
    if (collider._slot >= 0 || !collider.IsActiveAndEnabled()) continue;
    Transform& t = collider.GetTransform();
    Rigidbody2D* owner = collider.GetSceneObject().GetComponentInParent<Rigidbody2D>();
    if (owner && owner->_slot < 0) owner = nullptr;  // disabled: the collider stands alone
    int32_t bodySlot;
    if (owner) {
      bodySlot = owner->_slot;
    } else {
      if (!w.freeBodies.empty()) {
        bodySlot = w.freeBodies.back();
        w.freeBodies.pop_back();
      } else {
        bodySlot = static_cast<int32_t>(w.bodies.size());
        w.bodies.emplace_back();
      }
      const Vec3 pos = t.GetPosition();
      b2BodyDef def;
      def.type = b2_staticBody;
      def.position.Set(pos.x, pos.y);
      def.angle = ZAngle(t) * mathf::kDeg2Rad;
      Impl::BodySlot& s = w.bodies[static_cast<size_t>(bodySlot)];
      s.body = w.world.CreateBody(&def);
      s.owner = nullptr;
      s.follow = &t;
      s.synced = pos;
      s.syncedAngle = ZAngle(t);
      ++w.liveBodies;
    }
    b2Body* body = w.bodies[static_cast<size_t>(bodySlot)].body;
    const Vec3 scale = t.GetLossyScale();
    // Fixtures are described in the body's own space, so the world centre is converted and the
    // body's angle is subtracted from the collider's.
    const Vec3 centreWorld = t.TransformPoint({collider.offset.x, collider.offset.y, 0});
    const b2Vec2 centre = body->GetLocalPoint({centreWorld.x, centreWorld.y});
    const float angle = ZAngle(t) * mathf::kDeg2Rad - body->GetAngle();

    const Collider2D::Shape shape = collider.DescribeShape();
    b2PolygonShape box;
    b2CircleShape circle;
    b2FixtureDef def;
    if (shape.circle) {
      circle.m_p = centre;
      // Box2D circles cannot be stretched, so the larger scale wins: radius 0.5 at scale (2, -3)
      // becomes 1.5. The lower bound avoids a degenerate shape.
      circle.m_radius =
          std::max(1e-3f, shape.radius * std::max(std::fabs(scale.x), std::fabs(scale.y)));
      def.shape = &circle;
    } else {
      // SetAsBox takes half extents: width 2 at scale 3 gives 3.
      box.SetAsBox(std::max(1e-3f, 0.5f * std::fabs(shape.size.x * scale.x)),
                   std::max(1e-3f, 0.5f * std::fabs(shape.size.y * scale.y)), centre, angle);
      def.shape = &box;
    }
    def.isSensor = collider.isTrigger;
    def.density = collider.density;
    def.friction = collider.friction;

    int32_t slot;
    if (!w.freeColliders.empty()) {
      slot = w.freeColliders.back();
      w.freeColliders.pop_back();
    } else {
      slot = static_cast<int32_t>(w.colliders.size());
      w.colliders.emplace_back();
    }
    // Stored one higher, because SlotOf reads 0 as no slot. Slot 0 is stored as 1.
    def.userData.pointer = static_cast<uintptr_t>(slot) + 1;
    Impl::ColliderSlot& c = w.colliders[static_cast<size_t>(slot)];
    c.fixture = body->CreateFixture(&def);
    c.owner = &collider;
    c.body = bodySlot;
    collider._slot = slot;
    ++w.liveColliders;
  }
  w.pending.clear();

  // Bodies follow transforms that game code moved since the last step.
  for (Impl::BodySlot& s : w.bodies) {
    if (!s.body) continue;
    const Vec3 p = s.follow->GetPosition();
    const float a = ZAngle(*s.follow);
    // The comparison is exact, so a transform nobody touched leaves the body alone and does not
    // wake it. Slots keep degrees, while Box2D takes radians.
    if (p != s.synced || a != s.syncedAngle) {
      s.body->SetTransform({p.x, p.y}, a * mathf::kDeg2Rad);
      s.body->SetAwake(true);
      s.synced = p;
      s.syncedAngle = a;
    }
    if (s.owner && s.owner->gravityScale != s.owner->_appliedGravityScale) {
      s.body->SetGravityScale(s.owner->gravityScale);
      s.owner->_appliedGravityScale = s.owner->gravityScale;
    }
  }
}

void Physics2DSystem::OnPhysicsStep(float dt) {
  Impl& w = *_impl;
  Flush();
  // Gravity is a public field that can change at any time, so it is copied before each step.
  w.world.SetGravity({gravity.x, gravity.y});
  w.began.clear();
  // Eight velocity and three position iterations of the Box2D solver.
  w.world.Step(dt, 8, 3);

  for (Impl::BodySlot& s : w.bodies) {
    // A sleeping body has not moved, so its transform needs no write.
    if (!s.body || !s.owner || s.body->GetType() != b2_dynamicBody || !s.body->IsAwake()) continue;
    const b2Vec2 p = s.body->GetPosition();
    // Starts from the transform's own position so that z survives.
    Vec3 pos = s.follow->GetPosition();
    pos.x = p.x;
    pos.y = p.y;
    const float degrees = s.body->GetAngle() * mathf::kRad2Deg;
    if (s.owner->freezeRotation)
      s.follow->SetPosition(pos);
    else
      s.follow->SetPositionAndRotation(pos, Quat::Euler(0, 0, degrees));
    // Read back rather than copied from Box2D: the trip through a quaternion can round the angle,
    // and Flush would take the difference for a move by game code.
    s.synced = s.follow->GetPosition();
    s.syncedAngle = ZAngle(*s.follow);
  }

  // Deliver after the step: listeners may change the world.
  std::swap(w.began, w.delivering);
  // After the swap, contacts recorded while listeners run go into the other vector, not the one
  // being walked.
  for (const Impl::BeganContact& c : w.delivering) {
    for (int side = 0; side < 2; ++side) {
      Collider2D* self = (side == 0 ? c.a : c.b).Get();
      Collider2D* other = (side == 0 ? c.b : c.a).Get();
      if (!self || !other) break;
      w.listenerScratch.clear();
      auto collect = [&](SceneObject& object) {
        for (const auto& component : object.Components())
          if (component->IsActiveAndEnabled())
            if (auto* l = dynamic_cast<Contact2DListener*>(component.get()))
              w.listenerScratch.push_back(l);
      };
      // Listeners are gathered before one is called, since a callback may change the component
      // list.
      collect(self->GetSceneObject());
      // A collider below its rigid body also reports to listeners on the body's object. When both
      // share one object, the address test prevents a second call.
      if (Rigidbody2D* body = BodyOf(*self);
          body && &body->GetSceneObject() != &self->GetSceneObject())
        collect(body->GetSceneObject());
      for (Contact2DListener* l : w.listenerScratch) {
        // A listener may have destroyed either side already.
        if (!c.a.Get() || !c.b.Get()) break;
        if (c.trigger)
          l->OnTriggerEnter2D(*other);
        else
          l->OnCollisionEnter2D(*other);
      }
    }
  }
  w.delivering.clear();
}

size_t Physics2DSystem::BodyCount() const {
  return _impl->liveBodies;
}
size_t Physics2DSystem::ColliderCount() const {
  return _impl->liveColliders;
}

}  // namespace engine
