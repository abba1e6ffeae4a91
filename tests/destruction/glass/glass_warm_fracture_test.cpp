// Glass fracturing in the warm furnished room allocates nothing: neither operator new nor a block
// of the physics library's from the system heap, in the break and in the frame after it (the
// shards' first step). The panes' shards come from copies made ahead in the frames after the
// room started; a heavy shard that breaks again uses the set its pane left it. Copies made
// ahead stay out of the game: never drawn, never in the physics world, not found by searches,
// and gone after a reset.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/particle_physics_bridge.h"
#include "app/registration.h"
#include "destruction/breakable_surface.h"
#include "destruction/glass_shard_spares.h"
#include "engine/core/engine.h"
#include "engine/core/event_log.h"
#include "engine/core/scene_object.h"
#include "engine/physics/bullet_allocations.h"
#include "engine/physics/rigid_body.h"
#include "engine/testing/allocation_counter.h"
#include "engine/testing/test_world.h"
#include "tests/support/furnished_room_scene.h"
#include "world/room_controller.h"

namespace Brakkon::test {
namespace {

using engine::Vec3;

// Where a debugger can start and stop looking at a measured break's allocations.
volatile int measuredBreak = 0;
[[gnu::noinline]] void MeasuredBreakBegins() {
  measuredBreak = 1;
}
[[gnu::noinline]] void MeasuredBreakEnds() {
  measuredBreak = 0;
}

class GlassWarmFractureTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { engine::physics::CountBulletAllocations(); }

  GlassWarmFractureTest() {
    Brakkon::app::RegisterComponentTypes();
    BuildFurnishedRoomScene(world);
    world.Step(30);
  }

  /// The room's live intact panes and shards.
  static std::vector<BreakableSurface*> Panes() {
    std::vector<BreakableSurface*> all, intact;
    if (engine::SceneObject* room = RoomController::instance->SpawnedActiveRoom())
      room->GetComponentsInChildren(all, false);
    for (BreakableSurface* pane : all)
      if (!pane->broken) intact.push_back(pane);
    return intact;
  }
  static BreakableSurface* Named(const std::string& name) {
    for (BreakableSurface* pane : Panes())
      if (pane->GetSceneObject().GetName() == name) return pane;
    return nullptr;
  }

  static float Area(const std::vector<engine::Vec2>& polygon) {
    float twice = 0;
    for (size_t i = 0; i < polygon.size(); ++i)
      twice += engine::Vec2::Cross(polygon[i], polygon[(i + 1) % polygon.size()]);
    return twice * 0.5f;
  }

  /// Steps until the room's next copy is made and every pane's copies are ready.
  void Warm() {
    for (int i = 0; i < 900; ++i) {
      bool ready = RoomController::instance->PreparedRoomReady();
      for (BreakableSurface* pane : Panes())
        ready =
            ready && (pane->Rigidbody()->mass <= 1 || pane->SparesReady() == ShardSpares::kCopies);
      if (ready) break;
      world.Step();
    }
    ASSERT_TRUE(RoomController::instance->PreparedRoomReady());
    // What a player's run writes is no part of the game's cost.
    engine::EventLog::Close();
  }

  struct Cost {
    size_t operatorNew = 0;
    size_t heapBlocks = 0;
    size_t shards = 0;
  };
  /// Breaks `pane` (a knock, or a blast from 0.5 m in front) and steps one frame.
  Cost Break(BreakableSurface& pane, bool blast) {
    const size_t before = Panes().size();
    const Vec3 at = pane.GetTransform().GetPosition() + Vec3(0.05f, 0.03f, 0);
    MeasuredBreakBegins();
    engine::testing::AllocationCounter allocations;
    const size_t heap = engine::physics::BulletHeapAllocationCount();
    if (blast)
      pane.Break(at, at + Vec3(0, 0, -0.5f), 300, 3, false);
    else
      pane.Break(at, at, 0, 0, true);
    world.Step();
    MeasuredBreakEnds();
    Cost cost;
    cost.operatorNew = allocations.Count();
    cost.heapBlocks = engine::physics::BulletHeapAllocationCount() - heap;
    cost.shards = Panes().size() + 1 - before;
    return cost;
  }

  Brakkon::app::ParticlePhysicsBridge particles;
  engine::testing::TestWorld world{1.0 / 60.0};
};

struct FractureCase {
  const char* name;
  const char* pane;
  bool blast;
};

class WarmPaneFracture : public GlassWarmFractureTest,
                         public ::testing::WithParamInterface<FractureCase> {};

TEST_P(WarmPaneFracture, AllocatesNothing) {
  const FractureCase& c = GetParam();
  Warm();
  BreakableSurface* pane = Named(c.pane);
  ASSERT_NE(pane, nullptr);
  ASSERT_EQ(pane->SparesReady(), ShardSpares::kCopies);
  const Cost cost = Break(*pane, c.blast);
  EXPECT_GE(cost.shards, 2u);
  EXPECT_EQ(cost.operatorNew, 0u);
  EXPECT_EQ(cost.heapBlocks, 0u);
}

INSTANTIATE_TEST_SUITE_P(Panes, WarmPaneFracture,
                         ::testing::Values(FractureCase{"framed_pane_knocked", "Pane", false},
                                           FractureCase{"framed_pane_blasted", "Pane", true},
                                           FractureCase{"table_top_knocked", "Table Top", false},
                                           FractureCase{"table_top_blasted", "Table Top", true}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(GlassWarmFractureTest, AShardBreakingAgainAllocatesNothingFromWhatItsSetKept) {
  Warm();
  BreakableSurface* pane = Named("Table Top");
  ASSERT_NE(pane, nullptr);
  // A blast keeps the pane's mass in every shard: each can fracture again.
  ASSERT_GE(Break(*pane, true).shards, 2u);
  // The largest shard, which the next break's sites cross.
  BreakableSurface* shard = nullptr;
  for (BreakableSurface* s : Panes())
    if (s->GetSceneObject().GetName().find("Table Top") == 0 &&
        (!shard || Area(s->Polygon) > Area(shard->Polygon)))
      shard = s;
  ASSERT_NE(shard, nullptr);
  ASSERT_GT(shard->Rigidbody()->mass, 1.0f);
  // The set held three fractures' shards: the pane's took one share, and what is left
  // serves this one whole without topping up first.
  world.Step(2);
  ASSERT_GE(shard->SparesReady(), ShardSpares::kShardsPerFracture);
  const Cost cost = Break(*shard, true);
  EXPECT_GE(cost.shards, 2u);
  EXPECT_EQ(cost.operatorNew, 0u);
  EXPECT_EQ(cost.heapBlocks, 0u);
}

TEST_F(GlassWarmFractureTest, CopiesMadeAheadStayOutOfTheGameAndGoWithAReset) {
  Warm();
  const size_t livePanes = Panes().size();
  std::vector<BreakableSurface*> everywhere;
  world->FindObjectsOfType(everywhere, true);
  EXPECT_EQ(everywhere.size(), livePanes) << "copies made ahead are not found by searches";

  // Each pane that can fracture has its set.
  size_t heavy = 0;
  for (BreakableSurface* pane : Panes())
    heavy += pane->Rigidbody()->mass > 1;
  ASSERT_GE(heavy, 2u);
  EXPECT_EQ(ShardSpares::LiveCopies(), ShardSpares::kCopies * heavy);

  // A reset replaces the room: the old room's copies made ahead go with it (a broken pane's
  // with its last heavy shard), and the new room's are made again.
  ASSERT_GE(Break(*Named("Pane"), true).shards, 2u);
  world.Step(10);
  RoomController::instance->ResetRoom();
  world.Step();
  EXPECT_EQ(ShardSpares::LiveCopies(), 0u);
  world.Step(40);
  Warm();
  EXPECT_EQ(ShardSpares::LiveCopies(), ShardSpares::kCopies * heavy);
}

}  // namespace
}  // namespace Brakkon::test
