#include "destruction/debris_retirement.h"

#include <algorithm>
#include <cmath>

#include "destruction/breakable.h"
#include "destruction/breakable_surface.h"
#include "destruction/object_properties.h"
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/renderer.h"
#include "world/room_controller.h"

namespace Brakkon {
namespace {

// Slower than this (m/s, rad/s) a piece counts as lying still (a wrecked room's pieces
// often stay awake for good, their islands kept awake by a neighbour's creep).
constexpr float kStillSpeed = 0.02f;
constexpr float kStillSpin = 0.1f;
// A tiny piece far from the camera may rock this much: nobody sees it stop.
constexpr float kFarStillSpeed = 0.05f;
constexpr float kFarStillSpin = 0.3f;
// Faster than this a body may reach a retired piece (slower ones only creep)...
constexpr float kMoverSpeed = 0.05f;
constexpr float kMoverSpin = 0.3f;
// ...and no piece is retired beside one faster than this, so that a neighbour creeping
// about the first limit does not bring it back and forth.
constexpr float kCreepSpeed = 0.01f;
constexpr float kCreepSpin = 0.05f;
// How far below the bottom of its look the ground may be (m): resting on it, it touches.
constexpr float kGroundReach = 0.02f;
// How far (m) around a moving body's centre of mass pieces come back, besides its speed:
// the half size of the larger props (a barrel, a dummy's torso).
constexpr float kMoverReach = 0.75f;
// Room made once for the retired pieces and those back lately (a wrecked room retires a few
// hundred in a run), and for the hits of one ground test: retiring allocates nothing. With
// the room full a piece stays a body, and the oldest of those back lately is forgotten.
constexpr size_t kRetiredRoom = 512;
constexpr size_t kGroundHitsRoom = 32;

bool IsPieceComponent(const engine::Component& c) {
  if (dynamic_cast<const engine::Transform*>(&c) || dynamic_cast<const engine::RigidBody*>(&c) ||
      dynamic_cast<const engine::Collider*>(&c) || dynamic_cast<const engine::Renderer*>(&c) ||
      dynamic_cast<const engine::MeshFilter*>(&c) || dynamic_cast<const ObjectProperties*>(&c) ||
      dynamic_cast<const BreakableSurface*>(&c))
    return true;
  // An intact breakable still has its break ahead of it.
  if (const auto* breakable = dynamic_cast<const Breakable*>(&c)) return breakable->broken;
  return false;
}

engine::Vec3 CameraPosition() {
  if (const engine::Camera* camera = engine::Camera::Main())
    return camera->GetTransform().GetPosition();
  return {};
}

}  // namespace

void DebrisRetirement::OnEnable() {
  instance = this;
  _retired.reserve(kRetiredRoom);
  _returned.reserve(kRetiredRoom);
  _hits.reserve(kGroundHitsRoom);
  RoomController::onResetRoomE.Subscribe(this, &DebrisRetirement::Forget);
}

void DebrisRetirement::OnDisable() {
  RoomController::onResetRoomE.Unsubscribe(this, &DebrisRetirement::Forget);
  BringBackAll();
  if (instance.Get() == this) instance = nullptr;
}

bool DebrisRetirement::IsPiece(engine::SceneObject& object) const {
  if (object.GetTransform().GetChildCount() != 0) return false;
  bool looks = false;
  for (const auto& c : object.Components()) {
    if (!IsPieceComponent(*c)) return false;
    if (dynamic_cast<const engine::Renderer*>(c.get()) && c->IsEnabled()) looks = true;
  }
  return looks;
}

bool DebrisRetirement::OnStaticGround(engine::RigidBody& body, const engine::Bounds& look) {
  engine::PhysicsSystem* system = engine::PhysicsSystem::Current();
  const engine::Vec3 gravity = engine::Physics::GetGravity();
  const float g = gravity.Length();
  if (!system || !(g > 1e-3f)) return false;  // nothing holds a piece down
  engine::physics::PhysicsWorld& world = system->World();
  const engine::Vec3 down = gravity / g;
  // From the middle of its look to just below its bottom along gravity.
  const float depth = look.extents.x * std::fabs(down.x) + look.extents.y * std::fabs(down.y) +
                      look.extents.z * std::fabs(down.z);
  world.RaycastAll(look.center, down, depth + kGroundReach, engine::kAllLayers, false, _hits);
  for (const engine::physics::RayHit& hit : _hits) {
    if (hit.body == body.Handle()) continue;  // its own collider
    // The first other thing below decides: static ground, or something that may move.
    return hit.body.Empty();
  }
  return false;
}

DebrisRetirement::Verdict DebrisRetirement::Judge(engine::RigidBody& body,
                                                  const engine::Vec3& camera) {
  if (!body.IsActiveAndEnabled() || body.isKinematic || body.Handle().Empty())
    return Verdict::NotAPiece;
  engine::SceneObject& object = body.GetSceneObject();
  if (!IsPiece(object)) return Verdict::NotAPiece;
  const auto* renderer = object.GetComponent<engine::Renderer>();
  if (!renderer) return Verdict::NotAPiece;
  const engine::Bounds look = renderer->GetBounds();
  const float radius = look.extents.Length();
  if (!(radius <= smallRadius)) return Verdict::TooLarge;
  const float distance = engine::Vec3::Distance(look.center, camera);
  if (distance < nearDistance) return Verdict::TooNear;
  // A tiny piece far away may still rock a little; a small one must lie still (or sleep).
  const bool tinyAndFar = radius <= tinyRadius && distance >= farDistance;
  const float speed = tinyAndFar ? kFarStillSpeed : kStillSpeed;
  const float spin = tinyAndFar ? kFarStillSpin : kStillSpin;
  const bool still = body.IsSleeping() || (body.GetVelocity().SqrLength() < speed * speed &&
                                           body.GetAngularVelocity().SqrLength() < spin * spin);
  if (!still) return Verdict::Moving;
  if (!OnStaticGround(body, look)) return Verdict::NotOnGround;
  // Brought back lately: what brought it back is likely still about.
  if (ReturnedLately(body)) return Verdict::Disturbed;
  // Something moving beside it would bring it straight back.
  if (engine::PhysicsSystem* system = engine::PhysicsSystem::Current())
    if (MoverWithinReach(system->World(), body.Handle(), look.center, radius))
      return Verdict::Disturbed;
  return Verdict::Retire;
}

bool DebrisRetirement::TryRetire(engine::RigidBody& body) {
  if (IsRetired(body) || !HasRoom() || Judge(body, CameraPosition()) != Verdict::Retire)
    return false;
  const engine::Bounds look = body.GetSceneObject().GetComponent<engine::Renderer>()->GetBounds();
  Retire(body, look.center, look.extents.Length());
  return true;
}

void DebrisRetirement::Retire(engine::RigidBody& body, const engine::Vec3& centre, float radius) {
  if (!_gravityKnown) {
    _gravity = engine::Physics::GetGravity();
    _gravityKnown = true;
  }
  // The colliders first: with the body gone they would stay behind as static ones.
  for (const auto& c : body.GetSceneObject().Components())
    if (auto* collider = dynamic_cast<engine::Collider*>(c.get())) collider->SetEnabled(false);
  body.SetEnabled(false);
  _retired.push_back({engine::Ref<engine::RigidBody>(&body), centre, radius});
  ++_retiredTotal;
}

void DebrisRetirement::BringBack(Retired& piece) {
  engine::RigidBody* body = piece.body.Get();
  piece.body = nullptr;
  if (!body) return;
  // The body before its colliders, so that they join it instead of the static world.
  body->SetEnabled(true);
  for (const auto& c : body->GetSceneObject().Components())
    if (auto* collider = dynamic_cast<engine::Collider*>(c.get())) collider->SetEnabled(true);
  // Back as it was, at rest: whatever reaches it wakes it (a push, a contact).
  body->Sleep();
  if (_returned.size() == _returned.capacity() && !_returned.empty())
    _returned.erase(_returned.begin());
  _returned.push_back({engine::Ref<engine::RigidBody>(body), GetEngine().GetClock().GameTime()});
}

bool DebrisRetirement::ReturnedLately(const engine::RigidBody& body) const {
  const double since = GetEngine().GetClock().GameTime() - returnSeconds;
  return std::any_of(_returned.begin(), _returned.end(),
                     [&](const Returned& r) { return r.time > since && r.body.Get() == &body; });
}

bool DebrisRetirement::IsRetired(const engine::RigidBody& body) const {
  return std::any_of(_retired.begin(), _retired.end(),
                     [&](const Retired& r) { return r.body.Get() == &body; });
}

bool DebrisRetirement::HasRoom() const {
  return _retired.size() < _retired.capacity();
}

size_t DebrisRetirement::RetiredCount() const {
  return static_cast<size_t>(std::count_if(_retired.begin(), _retired.end(),
                                           [](const Retired& r) { return r.body.Get(); }));
}

void DebrisRetirement::BringBackAround(const engine::Vec3& centre, float radius) {
  DebrisRetirement* self = instance.Get();
  if (!self) return;
  self->_lastPush = self->GetEngine().GetClock().GameTime();
  self->BringBackWhere(centre, radius);
}

void DebrisRetirement::BringBackWhere(const engine::Vec3& centre, float radius) {
  if (_retired.empty()) return;
  bool any = false;
  for (Retired& piece : _retired) {
    const float reach = radius + piece.radius;
    if ((piece.centre - centre).SqrLength() <= reach * reach) {
      BringBack(piece);
      any = true;
    }
  }
  if (!any) return;
  ForgetRetired();
  // The query that follows must see them.
  if (engine::PhysicsSystem* system = engine::PhysicsSystem::Current()) system->FlushPending();
}

float DebrisRetirement::MoverReach(engine::physics::PhysicsWorld& world,
                                   engine::physics::BodyHandle mover, engine::Vec3& at,
                                   bool countCreep) const {
  // Whatever moved in the last step may reach a piece in the next one: a falling dummy, a
  // rolling barrel, a bullet. The reach covers two frames of its speed.
  const float frame = std::max(GetEngine().GetClock().DeltaTime(), 1.0f / 60.0f);
  at = world.WorldCenterOfMass(mover);
  const float speed = world.Velocity(mover).Length();
  // A body that only creeps reaches nothing in two frames.
  const float spin = world.AngularVelocity(mover).Length();
  if (countCreep ? (speed < kCreepSpeed && spin < kCreepSpin)
                 : (speed < kMoverSpeed && spin < kMoverSpin))
    return -1.0f;
  return kMoverReach + 2.0f * frame * speed;
}

bool DebrisRetirement::MoverWithinReach(engine::physics::PhysicsWorld& world,
                                        engine::physics::BodyHandle self,
                                        const engine::Vec3& centre, float radius) const {
  for (const engine::physics::BodyHandle handle : world.MovedBodies()) {
    if (handle == self || !world.IsValid(handle)) continue;
    engine::Vec3 at;
    const float reach = MoverReach(world, handle, at, true);
    if (reach < 0) continue;
    const float r = reach + radius;
    if ((centre - at).SqrLength() <= r * r) return true;
  }
  return false;
}

void DebrisRetirement::BringBackBeforeMovers(engine::PhysicsSystem& system) {
  if (_retired.empty()) return;
  engine::physics::PhysicsWorld& world = system.World();
  bool any = false;
  for (const engine::physics::BodyHandle handle : world.MovedBodies()) {
    if (!world.IsValid(handle)) continue;
    engine::Vec3 at;
    const float reach = MoverReach(world, handle, at, false);
    if (reach < 0) continue;
    for (Retired& piece : _retired) {
      if (!piece.body.Get()) continue;
      const float r = reach + piece.radius;
      if ((piece.centre - at).SqrLength() > r * r) continue;
      BringBack(piece);
      any = true;
    }
  }
  if (any) ForgetRetired();
}

void DebrisRetirement::BringBackAll() {
  for (Retired& piece : _retired)
    BringBack(piece);
  _retired.clear();
}

void DebrisRetirement::Forget() {
  // The room they lay in is gone; switched back on in their switched-off room, they stay
  // out of the world with it and are whole again should anything keep them.
  BringBackAll();
  _returned.clear();
  _cursor = 0;
}

void DebrisRetirement::ForgetRetired() {
  std::erase_if(_retired, [](const Retired& r) { return !r.body.Get(); });
}

void DebrisRetirement::Update() {
  const engine::Vec3 camera = CameraPosition();
  if (!_retired.empty()) {
    // A new pull of gravity moves what lay still: everything comes back.
    if (_gravityKnown && engine::Physics::GetGravity() != _gravity) {
      BringBackAll();
    } else {
      BringBackWhere(camera, nearDistance);
      ForgetRetired();  // destroyed with what they belonged to
    }
  }
  _gravity = engine::Physics::GetGravity();
  _gravityKnown = true;
  const double since = GetEngine().GetClock().GameTime() - returnSeconds;
  std::erase_if(_returned, [&](const Returned& r) { return r.time <= since || !r.body.Get(); });

  engine::PhysicsSystem* system = engine::PhysicsSystem::Current();
  if (!system) return;
  BringBackBeforeMovers(*system);
  if (GetEngine().GetClock().GameTime() - _lastPush < calmSeconds) return;
  const std::vector<engine::RigidBody*>& bodies = system->Bodies();
  const size_t checks = std::min(bodies.size(), static_cast<size_t>(std::max(checksPerFrame, 0)));
  int retired = 0;
  for (size_t i = 0; i < checks && retired < retirementsPerFrame && HasRoom(); ++i) {
    if (_cursor >= bodies.size()) _cursor = 0;
    engine::RigidBody* body = bodies[_cursor++];
    if (!body || Judge(*body, camera) != Verdict::Retire) continue;
    const engine::Bounds look =
        body->GetSceneObject().GetComponent<engine::Renderer>()->GetBounds();
    // Retiring takes the body out of the list being walked: the next one slides in here.
    Retire(*body, look.center, look.extents.Length());
    --_cursor;
    ++retired;
  }
}

}  // namespace Brakkon
