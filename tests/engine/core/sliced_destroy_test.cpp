// A large tree destroyed with Engine::DestroyInSlices: gone for the game at the end of its
// frame like any destroyed tree, its memory freed over the frames after.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "engine/testing/test_world.h"
#include "recorder.h"

namespace engine::testing {
namespace {

// Counts its OnDestroy calls and its deletions.
struct Counts {
  int destroyed = 0;
  int deleted = 0;
};
inline Counts gCounts;

class Counted : public Component {
  BRAKKON_COMPONENT(Counted)
 public:
  ~Counted() override { ++gCounts.deleted; }
  void OnDestroy() override { ++gCounts.destroyed; }
};

// A root with `branches` children of `leaves` children each; every object carries a
// Counted and a Quiet (4 units an object: itself, its transform and the two).
SceneObject* MakeTree(TestWorld& world, const std::string& name, int branches, int leaves) {
  SceneObject* root = world.Spawn(name);
  root->AddComponent<Counted>();
  root->AddComponent<Quiet>();
  for (int b = 0; b < branches; ++b) {
    SceneObject* branch = world.Spawn("Branch", root);
    branch->AddComponent<Counted>();
    branch->AddComponent<Quiet>();
    for (int l = 0; l < leaves; ++l) {
      SceneObject* leaf = world.Spawn("Leaf", branch);
      leaf->AddComponent<Counted>();
      leaf->AddComponent<Quiet>();
    }
  }
  return root;
}

class SlicedDestroyTest : public ::testing::Test {
 protected:
  void SetUp() override { gCounts = {}; }
  // The most a frame frees with `left` units waiting (one object more at the end of it).
  static size_t Share(size_t left) {
    return std::max(Engine::kTeardownLeastUnits, left / Engine::kTeardownShare + 1) + 4;
  }
};

TEST_F(SlicedDestroyTest, TheTreeIsGoneAtTheEndOfItsFrameAndFreedInSlicesAfter) {
  TestWorld world;
  const size_t objectsBefore = world->ObjectCount();
  const size_t liveBefore = Object::LiveCount();
  SceneObject* root = MakeTree(world, "Room", 30, 40);  // 1,231 objects, 4,924 units
  const int total = 1 + 30 + 30 * 40;
  world.Step();
  Ref<SceneObject> rootRef = root;
  Ref<SceneObject> leafRef = &root->GetTransform().GetChild(7)->GetChild(3)->GetSceneObject();
  Ref<Counted> componentRef = leafRef->GetComponent<Counted>();

  world->DestroyInSlices(*root);
  EXPECT_TRUE(rootRef) << "like Destroy: there until the end of the frame";
  EXPECT_TRUE(root->IsDestroyQueued());
  world.Step();

  // What the game sees is what Destroy leaves.
  EXPECT_FALSE(rootRef);
  EXPECT_FALSE(leafRef);
  EXPECT_FALSE(componentRef);
  EXPECT_EQ(world->FindObject("Room"), nullptr);
  std::vector<Counted*> found;
  world->FindObjectsOfType(found, true);
  EXPECT_TRUE(found.empty());
  EXPECT_EQ(world->ObjectCount(), objectsBefore);
  EXPECT_EQ(Object::LiveCount(), liveBefore);
  EXPECT_EQ(gCounts.destroyed, total) << "OnDestroy ran for all in the frame";
  // Only the memory waits.
  EXPECT_EQ(gCounts.deleted, 0);
  EXPECT_EQ(world->TeardownUnitsLeft(), static_cast<size_t>(total) * 4);

  // Handles made since, on reused slots, are not mistaken for the old objects.
  Ref<SceneObject> fresh = world.Spawn("Fresh");
  EXPECT_TRUE(fresh);
  EXPECT_FALSE(rootRef);

  int frames = 0;
  while (world->TeardownUnitsLeft() > 0 && frames < 100) {
    const size_t left = world->TeardownUnitsLeft();
    const int deletedBefore = gCounts.deleted;
    world.Step();
    ++frames;
    const size_t freed = left - world->TeardownUnitsLeft();
    EXPECT_GE(freed, std::min(left, Engine::kTeardownLeastUnits)) << "frame " << frames;
    EXPECT_LE(freed, Share(left)) << "frame " << frames;
    EXPECT_EQ(static_cast<size_t>(gCounts.deleted - deletedBefore) * 4, freed);
  }
  EXPECT_EQ(gCounts.deleted, total);
  // An eighth a frame, never less than the least share: about 14 frames for this tree.
  EXPECT_LE(frames, 16);
  EXPECT_GE(frames, 8) << "freed in slices, not at once";
}

TEST_F(SlicedDestroyTest, TreesDestroyedInTurnAreAllFreed) {
  TestWorld world;
  int total = 0;
  for (int i = 0; i < 3; ++i) {
    world->DestroyInSlices(*MakeTree(world, "Room " + std::to_string(i), 10, 20));
    total += 1 + 10 + 10 * 20;
    world.Step();
  }
  world.Step(30);
  EXPECT_EQ(world->TeardownUnitsLeft(), 0u);
  EXPECT_EQ(gCounts.destroyed, total);
  EXPECT_EQ(gCounts.deleted, total);
}

TEST_F(SlicedDestroyTest, ADestroyedChildOfTheTreeIsFreedAtOnceAsBefore) {
  // Only the tree asked for is freed in slices: a Destroy of one of its children, or of any
  // other object, frees it at the end of the frame.
  TestWorld world;
  SceneObject* root = MakeTree(world, "Room", 3, 3);
  world->Destroy(root->GetTransform().GetChild(0)->GetSceneObject());
  world.Step();
  EXPECT_EQ(gCounts.deleted, 4);
  EXPECT_EQ(world->TeardownUnitsLeft(), 0u);
  world->DestroyInSlices(*root);
  world.Step();
  EXPECT_GT(world->TeardownUnitsLeft(), 0u);
  world.Step(5);
  EXPECT_EQ(gCounts.deleted, 13);
}

enum class Ending { SceneLoad, EngineEnd };

class SlicedDestroyEndingTest : public SlicedDestroyTest,
                                public ::testing::WithParamInterface<Ending> {};

TEST_P(SlicedDestroyEndingTest, FreesWhateverIsLeftAtOnce) {
  const int total = 1 + 30 + 30 * 40;
  {
    auto world = std::make_unique<TestWorld>();
    (*world)->GetScenes().Register("Elsewhere", [](Engine&, Scene&) { return true; });
    (*world)->DestroyInSlices(*MakeTree(*world, "Room", 30, 40));
    world->Step(2);  // destroyed, and one slice freed
    ASSERT_GT(gCounts.deleted, 0);
    ASSERT_LT(gCounts.deleted, total);
    if (GetParam() == Ending::SceneLoad) {
      ASSERT_TRUE((*world)->GetScenes().LoadScene("Elsewhere"));
      world->Step();
      EXPECT_EQ(gCounts.deleted, total);
      EXPECT_EQ((*world)->TeardownUnitsLeft(), 0u);
    }
  }
  EXPECT_EQ(gCounts.deleted, total);
}

INSTANTIATE_TEST_SUITE_P(Endings, SlicedDestroyEndingTest,
                         ::testing::Values(Ending::SceneLoad, Ending::EngineEnd),
                         [](const auto& ending) {
                           return std::string(ending.param == Ending::SceneLoad ? "SceneLoad"
                                                                                : "EngineEnd");
                         });

}  // namespace
}  // namespace engine::testing
