#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "engine/core/engine.h"
#include "engine/render/particle_system.h"
#include "engine/testing/allocation_counter.h"

namespace engine {
namespace {

constexpr double kFrame = 1.0 / 50.0;

/// A floor at y = 0 cut into 1 cm strips along x, each its own object, so a spray strikes many
/// objects in one frame.
class StripFloor final : public ParticlePhysics {
 public:
  std::array<SceneObject*, 40> strips{};
  bool SegmentCast(const Vec3& from, const Vec3& to, uint32_t, ParticleHit& hit) override {
    if (from.y < 0.0f || to.y > 0.0f) return false;
    const float t = from.y / (from.y - to.y);
    hit.point = Vec3::Lerp(from, to, t);
    hit.normal = Vec3::Up();
    const int strip = static_cast<int>(std::floor(hit.point.x * 100.0f)) + 20;
    hit.object = strips[static_cast<size_t>(std::clamp(strip, 0, 39))];
    return true;
  }
  Vec3 Gravity() const override { return {0, -9.81f, 0}; }
};

class StrikeCounter final : public Component {
  BRAKKON_COMPONENT(StrikeCounter)
 public:
  int struck = 0;
  void OnParticleCollision(SceneObject&) override { ++struck; }
};

// Sparks that strike more objects in a frame than ever before report them without growing
// their lists: the room for them is made when the system starts emitting.
TEST(ParticleStrikes, ReportingManyStruckObjectsAllocatesNothing) {
  Engine engine;
  StripFloor floor;
  for (size_t i = 0; i < floor.strips.size(); ++i)
    floor.strips[i] = engine.CreateObject("Strip" + std::to_string(i));
  ParticleSystem::SetPhysics(&floor);
  SceneObject* object = engine.CreateObject("Sparks");
  auto* counter = object->AddComponent<StrikeCounter>();
  auto* ps = object->AddComponent<ParticleSystem>();
  ps->Stop(true, true);
  object->GetTransform().SetPosition({0, 0.5f, 0});
  object->GetTransform().SetRotation(Quat::LookRotation(Vec3::Down()));
  ps->playOnAwake = false;
  ps->loop = false;
  ps->duration = 0.5f;
  ps->rateOverTime = 0;
  ps->startLifetime = 5.0f;
  ps->startSpeed = 6.0f;
  ps->maxParticles = 200;
  ps->bursts = {ParticleBurst{0.0f, 200, 1, 0.01f}};
  ps->collisionEnabled = true;
  ps->bounce = 0.0f;
  ps->Play();
  engine.Frame(kFrame);  // the burst is emitted

  size_t allocations = 0;
  for (int i = 0; i < 20; ++i) {
    testing::AllocationCounter frame;
    engine.Frame(kFrame);
    allocations += frame.Count();
  }
  ParticleSystem::SetPhysics(nullptr);
  EXPECT_GT(counter->struck, 10) << "the spray reached many strips";
  EXPECT_EQ(allocations, 0u);
}

}  // namespace
}  // namespace engine
