/*
 * Tests copying a template tree in slices, out of the game's sight, and then putting it in the
 * scene. Step works through a given number of units and returns true once the copy is complete,
 * Finish does the rest in one go, and Place moves the copy into the active scene and enables it.
 * Awake runs while the copy is still hidden; OnEnable and Start wait until it is placed. A
 * StagedCopy that goes away unplaced destroys what it has built.
 */
#include "engine/core/staged_copy.h"

#include <gtest/gtest.h>

#include "engine/core/describe.h"
#include "engine/core/random.h"
#include "engine/testing/test_world.h"
#include "recorder.h"

namespace engine::testing {
namespace {

// Holds references into its own tree, to show that a copy's references lead to the copy's objects
// and not back to the template's.
class Pointer : public Component {
  BRAKKON_COMPONENT(Pointer)
 public:
  Ref<SceneObject> target;
  Ref<Recorder> recorder;
  float value = 0;
  template <class F>
  static void DeclareFields(F& f) {
    f("target", &Pointer::target);
    f("recorder", &Pointer::recorder);
    f("value", &Pointer::value);
  }
};

// Root (Recorder "root", Pointer) with children A (Recorder "a"), B inactive (Recorder "b")
// and A/Deep (Recorder "deep").
SceneObject* MakeTemplate(TestWorld& world) {
  SceneObject* root = world->CreateTemplate("Room");
  root->AddComponent<Recorder>()->label = "root";
  SceneObject* a = world->CreateObject("A", root);
  a->AddComponent<Recorder>()->label = "a";
  a->GetTransform().SetLocalPosition({1, 2, 3});
  a->SetLayer(5);
  SceneObject* b = world->CreateObject("B", root);
  b->AddComponent<Recorder>()->label = "b";
  b->SetActive(false);
  SceneObject* deep = world->CreateObject("Deep", a);
  auto* deepRecorder = deep->AddComponent<Recorder>();
  deepRecorder->label = "deep";
  // Added last because it needs Deep and its Recorder to exist. The root thus refers to objects
  // two levels below it, which a sliced copy may not have made yet when it reaches the root.
  auto* pointer = root->AddComponent<Pointer>();
  pointer->target = deep;
  pointer->recorder = deepRecorder;
  pointer->value = 2.5f;
  return root;
}

TEST(StagedCopyTest, ASlicedCopyIsTheSameTreeAsInstantiate) {
  // Whatever the slices, the copy switched on is the copy Instantiate makes.
  for (size_t units : {size_t{1}, size_t{2}, size_t{5}, size_t{1000}}) {
    SCOPED_TRACE(units);
    TestWorld world;
    SceneObject* tmpl = MakeTemplate(world);
    SceneObject* built = world->Instantiate(*tmpl, nullptr, true);
    const std::string expected = DescribeTree(*built);
    // Removed at once and not at the end of a frame, so that the search for "Room" below can find
    // only the placed copy.
    world->DestroyImmediate(built);

    StagedCopy staged(world.GetEngine(), *tmpl, true);
    // A Step of zero units only counts the work, which makes TotalUnits known before anything is
    // built.
    EXPECT_FALSE(staged.Step(0));
    // Each component counts twice: 4 objects plus 2 x 5 components (four Recorders and the
    // Pointer) make 14 units.
    EXPECT_EQ(staged.TotalUnits(), 4u + 2u * 5u);  // 4 objects, 5 components
    EXPECT_EQ(staged.Root(), nullptr) << "counting makes nothing";
    int steps = 0;
    while (!staged.Step(units))
      ++steps;
    // Steps counts the calls that returned false. Slices of 1, 2 or 5 units cannot cover 14 in one
    // call, while 1000 finishes in the first and leaves it at 0.
    EXPECT_EQ(steps > 0, units < staged.TotalUnits()) << "slices";
    EXPECT_EQ(staged.UnitsDone(), staged.TotalUnits());
    SceneObject* placed = staged.Place();
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(DescribeTree(*placed), expected);
    auto* pointer = placed->GetComponent<Pointer>();
    // Both references must have been moved to the copy's own Deep.
    EXPECT_EQ(pointer->target.Get(), placed->Find("A/Deep"));
    EXPECT_EQ(pointer->recorder.Get(), placed->Find("A/Deep")->GetComponent<Recorder>());
    EXPECT_TRUE(placed->IsActiveInHierarchy());
    EXPECT_FALSE(placed->Find("B")->IsActiveInHierarchy());
    EXPECT_EQ(placed->GetScene(), &world->GetScenes().GetActiveScene());
    EXPECT_EQ(world->FindObject("Room"), placed);
  }
}

TEST(StagedCopyTest, OnlyAwakeRunsUntilPlacedAndNothingFindsTheCopy) {
  TestWorld world;
  SceneObject* tmpl = MakeTemplate(world);
  const size_t objectsBefore = world->ObjectCount();
  gJournal.Clear();
  StagedCopy staged(world.GetEngine(), *tmpl, true);
  staged.Finish();
  ASSERT_TRUE(staged.Ready());
  // The order activation would wake them in; nothing under the inactive child.
  EXPECT_EQ(gJournal.lines, (std::vector<std::string>{"root:Awake", "a:Awake", "deep:Awake"}));
  SceneObject* root = staged.Root();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetScene(), nullptr);
  // The tree has been woken but is not active: OnEnable is held back until Place.
  EXPECT_FALSE(root->IsActiveInHierarchy());
  EXPECT_FALSE(root->Find("A")->IsActiveInHierarchy());
  std::vector<Recorder*> found;
  world->FindObjectsOfType(found, /*includeInactive=*/true);
  EXPECT_TRUE(found.empty());
  EXPECT_EQ(world->FindObject("Room"), nullptr);
  // The hidden copy is left out of the object count too.
  EXPECT_EQ(world->ObjectCount(), objectsBefore);

  // Frames go by: no update of a copy that is not in a scene.
  world.Step(3);
  // Still only the three Awake lines from before.
  EXPECT_EQ(gJournal.lines.size(), 3u);

  gJournal.Clear();
  staged.Place();
  EXPECT_EQ(gJournal.lines,
            (std::vector<std::string>{"root:OnEnable", "a:OnEnable", "deep:OnEnable"}));
  gJournal.Clear();
  world.Step();
  ASSERT_GE(gJournal.lines.size(), 3u);
  // Start comes in the first frame after placing, root first.
  EXPECT_EQ(gJournal.lines[0], "root:Start");
  found.clear();
  world->FindObjectsOfType(found, true);
  // The copy's four Recorders, with the one on inactive B included.
  EXPECT_EQ(found.size(), 4u);
  // The inactive child wakes when it is switched on, as in any copy.
  gJournal.Clear();
  root->Find("B")->SetActive(true);
  EXPECT_EQ(gJournal.lines, (std::vector<std::string>{"b:Awake", "b:OnEnable"}));
}

TEST(StagedCopyTest, ACopyNeverPlacedIsDestroyedWithWhatWokeInIt) {
  // Covers a copy never stepped, one cut short after 3 of its 14 units, and a complete one.
  for (size_t units : {size_t{0}, size_t{3}, size_t{1000}}) {
    SCOPED_TRACE(units);
    TestWorld world;
    SceneObject* tmpl = MakeTemplate(world);
    const size_t objectsBefore = world->ObjectCount();
    gJournal.Clear();
    Ref<SceneObject> root;
    {
      StagedCopy staged(world.GetEngine(), *tmpl, true);
      if (units > 0) staged.Step(units);
      // Empty when nothing has been built yet, as with 0 units.
      root = staged.Root();
      // Removes the Awake lines, so what remains was written by the destructor at the end of this
      // block.
      gJournal.Clear();
    }
    EXPECT_FALSE(root) << "the copy is gone";
    EXPECT_EQ(world->ObjectCount(), objectsBefore);
    // No OnDisable may appear, since nothing in the copy was ever enabled.
    for (const std::string& line : gJournal.lines)
      EXPECT_NE(line.find("OnDestroy"), std::string::npos) << line;
    if (units == 1000) {
      // B never woke, so it gets no OnDestroy either.
      EXPECT_EQ(gJournal.lines,
                (std::vector<std::string>{"root:OnDestroy", "a:OnDestroy", "deep:OnDestroy"}));
    }
  }
}

// Keeps the number it drew in Awake, so a test can see which sequence the draw came from.
class Dice : public Component {
  BRAKKON_COMPONENT(Dice)
 public:
  float rolled = -1;
  void Awake() override { rolled = Random::Global().Value(); }
};

TEST(StagedCopyTest, WakingDrawsItsOwnRandomNumbersAndLeavesTheGamesAlone) {
  TestWorld world;
  SceneObject* tmpl = world->CreateTemplate("T");
  for (int i = 0; i < 3; ++i)
    world->CreateObject("Die", tmpl)->AddComponent<Dice>();
  Random::Global().Seed(7);
  const float gameFirst = Random::Global().Value();
  // Seeds again to undo the draw above, so the game's next number is gameFirst once more.
  Random::Global().Seed(7);
  std::vector<float> rolls[2];
  // Builds the copy twice from the same state of the game's generator, without placing either.
  for (auto& rolled : rolls) {
    StagedCopy staged(world.GetEngine(), *tmpl);
    while (!staged.Step(1)) {
    }
    std::vector<Dice*> dice;
    staged.Root()->GetComponentsInChildren(dice, true);
    for (const Dice* d : dice)
      rolled.push_back(d->rolled);
  }
  // Six dice have drawn by now, yet the game's generator still gives its first number.
  EXPECT_EQ(Random::Global().Value(), gameFirst) << "the game's sequence is untouched";
  ASSERT_EQ(rolls[0].size(), 3u);
  EXPECT_EQ(rolls[0], rolls[1]) << "the same game state gives the same numbers";
  // Dice in one copy draw successive numbers, not the same one restarted for each.
  EXPECT_NE(rolls[0][0], rolls[0][1]);
  EXPECT_NE(rolls[0][0], gameFirst);
}

// Queues the destruction of its own object while the copy is still being woken.
class SelfDestroying : public Component {
  BRAKKON_COMPONENT(SelfDestroying)
 public:
  void Awake() override { GetEngine().Destroy(GetSceneObject()); }
};

TEST(StagedCopyTest, AnAwakeThatDestroysTheCopyLeavesNothingToPlace) {
  TestWorld world;
  SceneObject* tmpl = world->CreateTemplate("T");
  tmpl->AddComponent<SelfDestroying>();
  StagedCopy staged(world.GetEngine(), *tmpl);
  staged.Finish();
  // The destruction was only queued in Awake; this Step carries it out.
  world.Step();
  EXPECT_EQ(staged.Root(), nullptr);
  // Place returns null when the copy is gone, so callers must check its result.
  EXPECT_EQ(staged.Place(), nullptr);
}

}  // namespace
}  // namespace engine::testing
