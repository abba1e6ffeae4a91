// Window and contents tweens: the order of their steps, dropped triggers, real time.
#include <gtest/gtest.h>

#include "engine/core/scene_object.h"
#include "engine/testing/test_world.h"
#include "engine/ui/rect_transform.h"
#include "ui/tweens.h"

namespace {

using Tweening::ScaleTween;
using Tweening::WindowTween;

// Opens and closes a window made of two tweens on one object: the frame, which grows a rectangle,
// and the contents, which bring in child objects. TriggerTransition(false) opens and
// TriggerTransition(true) closes. Triggered on the frame, an opening passes on to the contents
// once the frame has its full size, and a closing waits for the contents before the frame shrinks;
// triggered on the contents, it moves them alone.
struct Window {
  WindowTween* frame;
  ScaleTween* contents;
};

Window MakeWindow(engine::testing::TestWorld& world, int items, float length) {
  engine::SceneObject* o = world.Spawn("Window");
  o->AddComponent<engine::RectTransform>()->sizeDelta = {0, 0};
  auto* scale = o->AddComponent<ScaleTween>();
  scale->length = length;
  for (int i = 0; i < items; ++i) {
    engine::SceneObject* item = world.Spawn("Item" + std::to_string(i), o);
    item->SetActive(false);
    scale->objectsToTween.push_back(&item->GetTransform());
  }
  // Comes after the list is filled, as progress is kept for each object in it.
  scale->ResetProgress();
  auto* window = o->AddComponent<WindowTween>();
  window->rectSize = {600, 400};
  // 60 units in a step of 0.01 s: 7 steps for the height of 400, then 10 for the width of 600.
  window->tweenSpeed = 6000;
  return {window, scale};
}

TEST(TweenTest, OpensHeightThenWidthThenContentsAndClosesInReverse) {
  engine::testing::TestWorld world(0.01);
  Window w = MakeWindow(world, 3, 0.3f);
  w.frame->TriggerTransition(false);
  world.Step(5);  // 300 units of height
  EXPECT_GT(w.frame->currentScale.y, 0);
  EXPECT_EQ(w.frame->currentScale.x, 0);
  // 15 steps in all: the height is done after 7 and the width is on its way.
  world.Step(10);
  EXPECT_EQ(w.frame->currentScale.y, 400);
  EXPECT_GT(w.frame->currentScale.x, 0);
  world.Simulate(0.2);
  ASSERT_TRUE(w.frame->CheckIdle());
  EXPECT_EQ(w.contents->currentState, Tweening::Tween::CurrentState::Expand);
  world.Simulate(0.6);
  EXPECT_TRUE(w.contents->CheckIdle());
  EXPECT_TRUE(w.contents->CheckOpen());
  EXPECT_TRUE(w.contents->objectsToTween[2]->GetSceneObject().IsActiveSelf());

  w.frame->TriggerTransition(true);
  world.Step(1);
  EXPECT_EQ(w.frame->currentScale.x, 600) << "the contents shrink before the frame";
  world.Simulate(0.2);
  EXPECT_TRUE(w.contents->CheckIdle());
  // Objects are switched off again once they have shrunk, as they were before the opening.
  EXPECT_FALSE(w.contents->objectsToTween[0]->GetSceneObject().IsActiveSelf());
  world.Simulate(0.5);
  EXPECT_TRUE(w.frame->CheckIdle());
  EXPECT_EQ(w.frame->currentScale.x, 0);
  EXPECT_EQ(w.frame->currentScale.y, 0);
}

TEST(TweenTest, ASecondTriggerWhileOpeningIsDropped) {
  engine::testing::TestWorld world(0.01);
  Window w = MakeWindow(world, 1, 0);
  w.frame->TriggerTransition(false);
  world.Step(2);
  // A trigger that was obeyed here would restart or turn round the opening; the state has to stay
  // Expand.
  w.frame->TriggerTransition(false);
  EXPECT_TRUE(w.frame->IsOpen());
  EXPECT_EQ(w.frame->currentState, Tweening::Tween::CurrentState::Expand);
}

TEST(TweenTest, RunsInRealTimeDuringSlowMotion) {
  engine::testing::TestWorld world(0.01);
  world->GetClock().SetTimeScale(0.2f);
  Window w = MakeWindow(world, 1, 0);
  w.frame->TriggerTransition(false);
  // The frame needs about 0.17 s and the object 1/6 s more, well within 0.5 s. In game time this
  // is 0.1 s, or 600 units: the full height but only 200 of the width.
  world.Simulate(0.5);
  EXPECT_EQ(w.frame->currentScale.x, 600);
  EXPECT_TRUE(w.contents->CheckOpen());
  EXPECT_TRUE(w.contents->CheckIdle()) << "1/6 s of real time opens an object";
}

TEST(TweenTest, ContentsStaggerAndCloseTogether) {
  engine::testing::TestWorld world(0.01);
  Window w = MakeWindow(world, 3, 0.3f);
  w.contents->TriggerTransition(false);
  world.Step(5);  // 0.05 s: only the first object has started
  EXPECT_GT(w.contents->transition[0], 0);
  EXPECT_EQ(w.contents->transition[1], 0);
  world.Simulate(0.5);
  ASSERT_TRUE(w.contents->CheckIdle());
  w.contents->TriggerTransition(true);
  world.Step(5);
  // All shrink in step when closing, so the first and the last object have the same progress.
  EXPECT_FLOAT_EQ(w.contents->transition[0], w.contents->transition[2]);
  // Closing closed contents does nothing.
  world.Simulate(0.3);
  w.contents->TriggerTransition(true);
  EXPECT_TRUE(w.contents->CheckIdle());
}

TEST(TweenTest, TheFirstOpeningWaitsForItsDelay) {
  engine::testing::TestWorld world(0.01);
  Window w = MakeWindow(world, 1, 0);
  w.contents->delayTransition = 0.5f;
  w.contents->TriggerTransition(false);
  world.Simulate(0.4);
  EXPECT_EQ(w.contents->transition[0], 0);
  // 0.8 s in all covers the 0.5 s delay and the 1/6 s the object takes to open.
  world.Simulate(0.4);
  EXPECT_EQ(w.contents->transition[0], 1);
}

}  // namespace
