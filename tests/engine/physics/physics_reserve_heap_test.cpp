// Its own program, since the physics library's pool keeps its slabs for the program's life:
// once room is made ahead for a group of pieces, switching them on in a pile (pairs among
// them and with the floor, one island, contacts for the solver) takes no block from the
// system heap through the physics library.

#include <gtest/gtest.h>

#include <malloc.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/bullet_allocations.h"
#include "engine/physics/physics_components.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"

namespace engine {
namespace {

TEST(PhysicsReserveHeap, APileOfReservedPiecesTakesNothingFromTheHeap) {
  physics::CountBulletAllocations();
  RegisterPhysicsComponents();
  Engine engine;
  SceneObject* floor = engine.CreateObject("Floor");
  floor->GetTransform().SetPosition({0, -0.5f, 0});
  floor->AddComponent<BoxCollider>()->size = {40, 1, 40};
  // A few bodies already in the world, at rest: the steps have sized what they use for them.
  for (int i = 0; i < 4; ++i) {
    SceneObject* o = engine.CreateObject("Warm " + std::to_string(i));
    o->GetTransform().SetPosition({10.0f + static_cast<float>(i) * 2, 0.5f, 0});
    o->AddComponent<BoxCollider>();
    o->AddComponent<RigidBody>();
  }
  for (int i = 0; i < 10; ++i)
    engine.Frame(0.02);

  // Sixty pieces stacked close in a heap: many more pairs and contacts than the world has
  // had.
  constexpr int kPieces = 60;
  SceneObject* pile = engine.CreateObject("Pile");
  pile->SetActive(false);
  for (int i = 0; i < kPieces; ++i) {
    SceneObject* piece = engine.CreateObject("Piece " + std::to_string(i), pile);
    piece->GetTransform().SetPosition({static_cast<float>(i % 5) * 0.55f,
                                       0.25f + static_cast<float>(i / 25) * 0.5f,
                                       static_cast<float>((i / 5) % 5) * 0.55f});
    piece->AddComponent<BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
    piece->AddComponent<RigidBody>();
  }
  PhysicsSystem::Of(engine).Reserve(kPieces, kPieces, 1);
  // The solver's room comes a slice a step.
  for (int i = 0; i < 8 && PhysicsSystem::Of(engine).World().ReservePending(); ++i)
    engine.Frame(0.02);
  ASSERT_FALSE(PhysicsSystem::Of(engine).World().ReservePending());

  const size_t heap = physics::BulletHeapAllocationCount();
  pile->SetActive(true);
  for (int i = 0; i < 60; ++i)
    engine.Frame(0.02);
  EXPECT_EQ(physics::BulletHeapAllocationCount() - heap, 0u);
  // The pile came apart as a pile does: its pieces touch (the room made ahead left no pair
  // of its own behind).
  EXPECT_GT(PhysicsSystem::Of(engine).World().ManifoldCount(), static_cast<size_t>(kPieces));
}

// Room for many pieces is megabytes of solver rows, which the physics library zeroes as it
// takes them: made at once, a frame of page faults. It comes in slices, one a step, none
// much over a megabyte, and a frame that asks again takes no second slice.
TEST(PhysicsReserveHeap, RoomForManyPiecesComesASliceAStep) {
  physics::CountBulletAllocations();
  RegisterPhysicsComponents();
  Engine engine;
  SceneObject* floor = engine.CreateObject("Floor");
  floor->AddComponent<BoxCollider>()->size = {40, 1, 40};
  engine.Frame(0.02);
  physics::PhysicsWorld& world = PhysicsSystem::Of(engine).World();
  const auto heapBytes = [] { return mallinfo2().uordblks + mallinfo2().hblkhd; };
  {
    // The C library's heap figures: a sanitizer's allocator keeps none.
    const size_t empty = heapBytes();
    std::vector<char> probe(size_t{2} << 20, 1);
    if (heapBytes() - empty < probe.size())
      GTEST_SKIP() << "this allocator keeps no heap figures (a sanitizer build)";
  }

  size_t before = heapBytes();
  world.Reserve(250, 250, 1);
  world.Reserve(260, 260, 1);  // a second request in the same frame
  EXPECT_TRUE(world.ReservePending());
  // Slots, pairs and islands only (about 0.7 MB here): the rows come later.
  EXPECT_LT(heapBytes() - before, size_t{1} << 20) << "no solver rows in the asking frame";
  int steps = 0;
  size_t total = 0;
  while (world.ReservePending()) {
    ASSERT_LT(steps, 8) << "made within a few steps";
    before = heapBytes();
    engine.Frame(0.02);
    const size_t taken = heapBytes() - before;
    EXPECT_LT(taken, size_t{1400} << 10) << "step " << steps;
    total += taken;
    ++steps;
  }
  EXPECT_GE(steps, 2);
  EXPECT_GT(total, size_t{1} << 20) << "the room asked for was made";
  // Made once: asking for no more than that takes nothing.
  world.Reserve(200, 200, 1);
  engine.Frame(0.02);
  EXPECT_FALSE(world.ReservePending());
}

}  // namespace
}  // namespace engine
