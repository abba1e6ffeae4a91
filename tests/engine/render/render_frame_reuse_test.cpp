// The draw's particle lists and the tracers' point lists must not grow in a frame of play:
// a frame drawing more effects and particles than any before, and a fresh tracer's first
// flight, allocate nothing once the systems have made their room.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/core/engine.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_system.h"
#include "engine/render/screen.h"
#include "engine/render/trail_renderer.h"
#include "engine/testing/allocation_counter.h"
#include "tests/engine/render/headless_render_fixture.h"

namespace engine {
namespace {

using testing::AllocationCounter;

constexpr double kFrame = 1.0 / 60.0;

class RenderFrameReuseTest : public HeadlessRenderTest {
 protected:
  /// A still effect at `at` with room for `most` particles made, as a pooled copy has.
  ParticleSystem* AddEffect(const Vec3& at, int most) {
    SceneObject* o = engine.CreateObject("Effect");
    o->GetTransform().SetPosition(at);
    auto* ps = o->AddComponent<ParticleSystem>();
    ps->playOnAwake = false;
    ps->loop = false;
    ps->rateOverTime = 0;
    ps->shape = EmitterShape::Point;
    ps->startSpeed = 0.0f;
    ps->startLifetime = 10.0f;
    ps->maxParticles = most;
    ps->ReserveParticles();
    return ps;
  }
};

TEST_F(RenderFrameReuseTest, AFrameDrawingMoreEffectsThanEverBeforeAllocatesNothing) {
  std::vector<ParticleSystem*> effects;
  for (int i = 0; i < 6; ++i)
    effects.push_back(AddEffect({static_cast<float>(i) - 2.5f, 0, 0}, 40));
  engine.Frame(kFrame);
  effects[0]->Emit(3);
  engine.Frame(kFrame);
  ASSERT_EQ(renderer->LastFrame().particles.size(), 1u);

  AllocationCounter allocations;
  for (ParticleSystem* ps : effects)
    ps->Emit(40);
  engine.Frame(kFrame);
  EXPECT_EQ(allocations.Count(), 0u);

  // Each batch is its own system's particles, in the one shared list.
  const RenderFrame& frame = renderer->LastFrame();
  ASSERT_EQ(frame.particles.size(), effects.size());
  size_t total = 0;
  std::vector<float> places;
  for (const ParticleBatch& batch : frame.particles) {
    ASSERT_GT(batch.count, 0u);
    const ParticleInstance* instances = frame.ParticlesOf(batch);
    for (uint32_t i = 0; i < batch.count; ++i)
      EXPECT_FLOAT_EQ(instances[i].position.x, instances[0].position.x) << "one system a batch";
    places.push_back(instances[0].position.x);
    total += batch.count;
  }
  EXPECT_EQ(total, 6u * 40u) << "the first system holds at most its 40";
  EXPECT_EQ(total, frame.particleInstances.size());
  std::sort(places.begin(), places.end());
  EXPECT_TRUE(std::adjacent_find(places.begin(), places.end()) == places.end())
      << "every system drawn once";
  EXPECT_EQ(renderer->Stats().particlesDrawn, static_cast<int>(total));
}

TEST_F(RenderFrameReuseTest, TheRoomOfAllSystemsCountsWhatEachReservedUntilItIsGone) {
  const size_t before = ParticleSystem::ParticleRoomOfAll();
  ParticleSystem* small = AddEffect({}, 30);
  ParticleSystem* large = AddEffect({}, 500);
  EXPECT_EQ(ParticleSystem::ParticleRoomOfAll(),
            before + small->Particles().capacity() + large->Particles().capacity());
  EXPECT_GE(ParticleSystem::ParticleRoomOfAll(), before + 530u);
  engine.DestroyImmediate(&large->GetSceneObject());
  EXPECT_EQ(ParticleSystem::ParticleRoomOfAll(), before + small->Particles().capacity());
  engine.DestroyImmediate(&small->GetSceneObject());
  EXPECT_EQ(ParticleSystem::ParticleRoomOfAll(), before);
}

// The trail of a pooled bullet: switched on when the copy is made, its first flight later on
// must not grow its list of points (the room is made when it is switched on).
TEST(TrailReuseTest, AFreshTracersFirstFlightAllocatesNothing) {
  Engine engine;  // no renderer: only the trail's own points are counted
  SceneObject* bullet = engine.CreateObject("Bullet");
  auto* trail = bullet->AddComponent<TrailRenderer>();
  trail->time = 0.09f;  // the minigun's tracer
  trail->minVertexDistance = 0.1f;
  engine.Frame(kFrame);
  AllocationCounter allocations;
  for (int i = 0; i < 30; ++i) {
    bullet->GetTransform().SetPosition({0, 0, static_cast<float>(i) * 1.5f});  // 90 m/s
    engine.Frame(kFrame);
  }
  EXPECT_EQ(allocations.Count(), 0u);
  EXPECT_GE(trail->PositionCount(), 5) << "the tracer keeps about 0.09 s of points";
}

}  // namespace
}  // namespace engine
