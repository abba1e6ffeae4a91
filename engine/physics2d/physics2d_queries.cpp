/*
 * Answers ray and circle questions about the 2D world through Box2D callbacks. A query on the
 * system first calls Flush, so colliders made or moved this frame count, then hands Box2D a small
 * callback struct that maps a fixture back to its Collider2D and filters by layer. The static
 * Physics2D functions forward to the current system and return an empty result when there is none.
 */
#include <cmath>

#include "engine/physics2d/physics2d.h"
#include "engine/physics2d/physics2d_world_impl.h"

namespace engine {

namespace {
// A layer outside 0 to 31 matches no mask; the range test also keeps the shift within 32 bits.
// Layer 3 tests bit value 8.
bool OnLayers(const Collider2D& c, uint32_t mask) {
  const int layer = c.GetSceneObject().GetLayer();
  return layer >= 0 && layer < 32 && (mask & (1u << layer)) != 0;
}

struct ClosestSolid final : b2RayCastCallback {
  Physics2DSystem::Impl* world = nullptr;
  uint32_t mask = 0;
  RaycastHit2D hit;
  // Box2D reports fixtures in no fixed order along the ray. Returning -1 ignores a fixture and
  // returning the fraction shortens the ray, so the last accepted hit is the nearest.
  float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal,
                      float fraction) override {
    if (fixture->IsSensor()) return -1;  // skip, keep going
    auto* slot = world->SlotOf(fixture);
    if (!slot || !slot->owner || !OnLayers(*slot->owner, mask)) return -1;
    hit.collider = slot->owner;
    hit.point = {point.x, point.y};
    hit.normal = {normal.x, normal.y};
    hit.distance = fraction;  // scaled by the caller
    return fraction;          // clip the ray here: only nearer hits from now on
  }
};

struct CircleOverlap final : b2QueryCallback {
  Physics2DSystem::Impl* world = nullptr;
  uint32_t mask = 0;
  b2CircleShape circle;
  b2Transform at;
  std::span<Collider2D*> results;
  int found = 0;
  bool ReportFixture(b2Fixture* fixture) override {
    auto* slot = world->SlotOf(fixture);
    if (!slot || !slot->owner || !OnLayers(*slot->owner, mask)) return true;
    // The query compares bounding boxes only, so the exact shapes are tested here. Sensors count
    // too, unlike in the ray cast.
    if (!b2TestOverlap(fixture->GetShape(), 0, &circle, 0, fixture->GetBody()->GetTransform(), at))
      return true;
    results[static_cast<size_t>(found++)] = slot->owner;
    // False ends the query once the span is full.
    return static_cast<size_t>(found) < results.size();
  }
};
}  // namespace

RaycastHit2D Physics2DSystem::Raycast(Vec2 origin, Vec2 direction, float distance,
                                      uint32_t layerMask) {
  Flush();
  const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y);
  // Written as negations so that NaN is refused too.
  if (!(distance > 0) || !(length > 0) || !std::isfinite(distance)) return {};
  const b2Vec2 from{origin.x, origin.y};
  // Direction (3, 4) with distance 10 ends at origin + (6, 8).
  const b2Vec2 to{origin.x + direction.x / length * distance,
                  origin.y + direction.y / length * distance};
  ClosestSolid callback;
  callback.world = _impl.get();
  callback.mask = layerMask;
  _impl->world.RayCast(&callback, from, to);
  callback.hit.distance *= distance;
  return callback.hit;
}

int Physics2DSystem::OverlapCircle(Vec2 centre, float radius, std::span<Collider2D*> results,
                                   uint32_t layerMask) {
  Flush();
  if (results.empty() || !(radius > 0)) return 0;
  CircleOverlap callback;
  callback.world = _impl.get();
  callback.mask = layerMask;
  callback.circle.m_radius = radius;
  callback.at.SetIdentity();
  callback.at.p.Set(centre.x, centre.y);
  callback.results = results;
  b2AABB box;
  box.lowerBound.Set(centre.x - radius, centre.y - radius);
  box.upperBound.Set(centre.x + radius, centre.y + radius);
  _impl->world.QueryAABB(&callback, box);
  return callback.found;
}

RaycastHit2D Physics2D::Raycast(Vec2 origin, Vec2 direction, float distance, uint32_t layerMask) {
  Physics2DSystem* system = Physics2DSystem::Current();
  return system ? system->Raycast(origin, direction, distance, layerMask) : RaycastHit2D{};
}

int Physics2D::OverlapCircle(Vec2 centre, float radius, std::span<Collider2D*> results,
                             uint32_t layerMask) {
  Physics2DSystem* system = Physics2DSystem::Current();
  return system ? system->OverlapCircle(centre, radius, results, layerMask) : 0;
}

Vec2 Physics2D::GetGravity() {
  Physics2DSystem* system = Physics2DSystem::Current();
  return system ? system->gravity : Vec2{0, -9.81f};
}

void Physics2D::SetGravity(Vec2 gravity) {
  if (!Engine::Exists()) return;
  // Makes the system if needed, so the value is kept for the first step.
  Physics2DSystem::Of(Engine::Get()).gravity = gravity;
}

}  // namespace engine
