// The shared blast walk: which colliders a blast's rule meets, what a rule may do to the
// ones after it (take them out, set off another blast), and that a chain of blasts costs no
// allocation once the walk's buffers have grown.

#include "destruction/blast.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "destruction/destruction_types.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/type_info.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_components.h"
#include "engine/testing/allocation_counter.h"
#include "engine/testing/test_world.h"

namespace Brakkon {
namespace {

using engine::Collider;
using engine::SceneObject;
using engine::Vec3;

constexpr int kBoxes = 10;
constexpr int kOddLayer = 9;

// A row of 0.5 m boxes 1 m apart along x, from x = 0; the odd ones on kOddLayer.
class BlastWalkTest : public ::testing::Test {
 public:
  BlastWalkTest() {
    static bool registered = [] {
      engine::ComponentTypes::Register<engine::Transform>();
      engine::RegisterPhysicsComponents();
      RegisterDestructionTypes();
      return true;
    }();
    (void)registered;
    for (int i = 0; i < kBoxes; ++i) {
      SceneObject* o = world.Spawn("Box " + std::to_string(i));
      o->GetTransform().SetPosition({static_cast<float>(i), 0, 0});
      o->AddComponent<engine::BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
      if (i % 2 == 1) o->SetLayer(kOddLayer);
      boxes.push_back(o);
    }
    world.Step();
  }

  int Index(const Collider& c) const {
    for (int i = 0; i < kBoxes; ++i)
      if (boxes[static_cast<size_t>(i)] == &c.GetSceneObject()) return i;
    return -1;
  }

  engine::testing::TestWorld world;
  std::vector<SceneObject*> boxes;
};

struct ReachCase {
  const char* name;
  Vec3 centre;
  float radius;
  engine::LayerMask mask;
  std::vector<int> expected;  // box indices, sorted
};

TEST_F(BlastWalkTest, TheRuleMeetsEachColliderInTheSphereOnTheMaskOnce) {
  const ReachCase cases[] = {
      {"all layers", {2, 0, 0}, 1.5f, engine::kAllLayers, {1, 2, 3}},
      {"odd layer only", {2, 0, 0}, 1.5f, 1u << kOddLayer, {1, 3}},
      {"no layer", {2, 0, 0}, 1.5f, 0, {}},
      {"nothing in reach", {2, 5, 0}, 1.0f, engine::kAllLayers, {}},
      {"the whole row", {4.5f, 0, 0}, 6.0f, engine::kAllLayers, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
  };
  for (const ReachCase& c : cases) {
    std::map<int, int> met;
    BlastWalk(c.centre, c.radius, c.mask, std::nullopt,
              [&](Collider& collider) { ++met[Index(collider)]; });
    std::vector<int> reached;
    for (const auto& [index, times] : met) {
      EXPECT_EQ(times, 1) << c.name << ": box " << index;
      reached.push_back(index);
    }
    EXPECT_EQ(reached, c.expected) << c.name;
  }
}

TEST_F(BlastWalkTest, AColliderARuleTakesOutIsNotReachedAfterwards) {
  std::vector<int> met;
  BlastWalk({4.5f, 0, 0}, 6.0f, engine::kAllLayers, std::nullopt, [&](Collider& collider) {
    const int i = Index(collider);
    met.push_back(i);
    // The first one met takes every other box out at once.
    if (met.size() == 1)
      for (int j = 0; j < kBoxes; ++j)
        if (j != i) world->DestroyImmediate(boxes[static_cast<size_t>(j)]);
  });
  EXPECT_EQ(met.size(), 1u);
}

TEST_F(BlastWalkTest, ABlastSetOffInsideAnotherLeavesTheOuterWalkWhole) {
  std::vector<int> outer, inner;
  BlastWalk({1, 0, 0}, 1.5f, engine::kAllLayers, std::nullopt, [&](Collider& collider) {
    outer.push_back(Index(collider));
    if (outer.size() != 1) return;
    // A barrel at the far end of the row goes off while the first blast is being walked.
    BlastWalk({8, 0, 0}, 1.5f, engine::kAllLayers, std::nullopt,
              [&](Collider& c) { inner.push_back(Index(c)); });
  });
  std::sort(outer.begin(), outer.end());
  std::sort(inner.begin(), inner.end());
  EXPECT_EQ(outer, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(inner, (std::vector<int>{7, 8, 9}));
}

TEST_F(BlastWalkTest, AChainOfBlastsAllocatesNothingOnceWarm) {
  int blasts = 0;
  std::vector<bool> set(kBoxes, false);
  // Box i's blast reaches i - 1, i and i + 1; the first time it meets box i + 1, that box
  // goes off in turn.
  struct Chainer {
    BlastWalkTest& test;
    std::vector<bool>& set;
    int& blasts;
    void Go(int i) {
      ++blasts;
      set[static_cast<size_t>(i)] = true;
      BlastWalk({static_cast<float>(i), 0, 0}, 1.2f, engine::kAllLayers, kBlastVoxelStrength,
                [this, i](Collider& c) {
                  const int j = test.Index(c);
                  if (j == i + 1 && !set[static_cast<size_t>(j)]) Go(j);
                });
    }
  } chainer{*this, set, blasts};

  chainer.Go(0);  // grows the buffers to the chain's depth
  ASSERT_EQ(blasts, kBoxes);

  set.assign(kBoxes, false);
  blasts = 0;
  engine::testing::AllocationCounter allocations;
  chainer.Go(0);
  EXPECT_EQ(allocations.Count(), 0u);
  EXPECT_EQ(blasts, kBoxes);
}

}  // namespace
}  // namespace Brakkon
