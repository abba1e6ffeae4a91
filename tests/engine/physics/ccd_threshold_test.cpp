// Continuous detection sweeps a body only while it moves faster than its smallest half extent
// per step. Whatever the speed, a thin continuous piece flying at a thin pane must stop on the
// near side: below that speed the discrete contact pushes it back, above it the sweep stops it.

#include <gtest/gtest.h>

#include <string>

#include "engine/physics/physics_world.h"
#include "tests/engine/physics/box_world.h"

namespace engine::physics {
namespace {

constexpr float kDt = 1.0f / 50.0f;
constexpr float kPlankHalfThickness = 0.01f;  // m: a splinter of a broken shelf
constexpr float kPaneZ = 1.0f;
constexpr float kPaneThickness = 0.01f;

struct Flight {
  const char* name;
  float stepsPerHalfThickness;  // how far the centre moves in one step, in half thicknesses
};

class ThinPieceAtAPane : public ::testing::TestWithParam<Flight> {};

TEST_P(ThinPieceAtAPane, StopsOnTheNearSide) {
  PhysicsWorld world;
  world.SetGravity({0, 0, 0});
  const ColliderHandle paneHandle = AddStaticBox(world, {0, 0, kPaneZ}, {2, 2, kPaneThickness});

  BodyDesc b = BodyAt({0, 0, kPaneZ - 0.3f});
  b.collisionDetectionMode = CollisionDetectionMode::ContinuousDynamic;
  // Flat side to the pane.
  const BodyHandle plank = AddBoxBody(world, b, {0.3f, 0.1f, 2 * kPlankHalfThickness});
  const float speed = GetParam().stepsPerHalfThickness * kPlankHalfThickness / kDt;
  world.SetVelocity(plank, {0, 0, speed});

  bool touched = false;
  for (int i = 0; i < 200; ++i) {
    world.Step(kDt);
    for (const PairEvent& e : world.PairEvents())
      touched |= e.a == paneHandle || e.b == paneHandle;
  }
  Vec3 p;
  Quat q;
  world.GetPose(plank, p, q);
  EXPECT_TRUE(touched);
  EXPECT_LT(p.z, kPaneZ) << "passed through the pane at " << speed << " m/s";
}

INSTANTIATE_TEST_SUITE_P(Speeds, ThinPieceAtAPane,
                         ::testing::Values(Flight{"Slow", 0.3f}, Flight{"JustUnderTheSweep", 0.9f},
                                           Flight{"JustOverTheSweep", 1.2f}, Flight{"Fast", 10.0f},
                                           Flight{"Bullet", 400.0f}),
                         [](const auto& flight) { return std::string(flight.param.name); });

}  // namespace
}  // namespace engine::physics
