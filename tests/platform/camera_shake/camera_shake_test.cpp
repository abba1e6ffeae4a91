/*
 * Checks the shake noise, the fade of a single shake, and the component that adds the running
 * shakes to a camera's local pose. The single-shake tests advance a CameraShakeInstance by hand,
 * while the CameraShaker tests run whole engine frames of 1/50 s, so 50 steps are one second at
 * normal time scale. The camera hangs under a rig, which lets the tests tell a local shake from a
 * change to the rig. Poses and counts are updated by the engine's frame, so a test has to step
 * after a change before it reads them.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/engine.h"
#include "platform/camera_shake/camera_shaker.h"

namespace platform {
namespace {

using engine::Vec3;

constexpr double kFrame = 1.0 / 50.0;

TEST(CameraShakeInstanceTest, NoiseIsSmoothAndBounded) {
  float previous = CameraShakeInstance::Noise(0.0f, 9);
  // The limits start the wrong way round, so that the first sample replaces both.
  float lo = 1, hi = -1;
  for (int i = 1; i < 2000; ++i) {
    const float v = CameraShakeInstance::Noise(static_cast<float>(i) * 0.01f, 9);
    // Samples are 0.01 apart, so this allows a slope of at most 10 per unit.
    EXPECT_LE(std::fabs(v - previous), 0.1f) << "no jumps between close samples";
    lo = std::min(lo, v);
    hi = std::max(hi, v);
    previous = v;
  }
  EXPECT_GE(lo, -1.0f);
  EXPECT_LE(hi, 1.0f);
  // Noise that stayed near zero would pass the bounds above; these two checks demand a real swing
  // to both sides.
  EXPECT_LT(lo, -0.3f);
  EXPECT_GT(hi, 0.3f);
}

// The fade times of one shake in seconds. A fade-in of 0 is among the cases and must start at full
// strength without breaking the fade.
struct FadeCase {
  float fadeIn, fadeOut;
};

class ShakeFadeTest : public ::testing::TestWithParam<FadeCase> {};

TEST_P(ShakeFadeTest, FadesInThenOutThenEnds) {
  const FadeCase c = GetParam();
  // Magnitude 2 with influences of 0.15 for position and 1 for rotation gives the limits checked
  // below: 0.3 and 2.
  CameraShakeInstance shake(2.0f, 10.0f, c.fadeIn, c.fadeOut, 17);
  const float dt = 0.01f;
  float peak = 0;
  float t = 0;
  // The longest case lasts 23 s, so the 60 s bound only matters if a shake never ends.
  while (!shake.Finished() && t < 60.0f) {
    shake.Update(dt);
    t += dt;
    peak = std::max(peak, shake.Fade());
    // The offsets never exceed magnitude x influence.
    EXPECT_LE(std::fabs(shake.PositionOffset().x), 2.0f * 0.15f + 1e-5f);
    EXPECT_LE(std::fabs(shake.RotationOffset().y), 2.0f * 1.0f + 1e-5f);
  }
  EXPECT_TRUE(shake.Finished());
  EXPECT_NEAR(t, c.fadeIn + c.fadeOut, 0.03f) << "lasts fade-in plus fade-out";
  // Updates can step over the very top: with a fade of 0.5 s, one step of 0.01 s changes a linear
  // fade by 0.02.
  EXPECT_GE(peak, 0.98f);
  // A finished shake must give exactly zero, or the camera would stay slightly off its rest pose.
  EXPECT_EQ(shake.PositionOffset(), Vec3::Zero());
}

INSTANTIATE_TEST_SUITE_P(Cases, ShakeFadeTest,
                         ::testing::Values(FadeCase{0.5f, 0.5f}, FadeCase{0.0f, 1.0f},
                                           FadeCase{5.0f, 5.0f}, FadeCase{11.5f, 11.5f}));

// The rig stands away from the origin while the camera starts at local zero, so without offsets
// any local movement comes from a shake.
class CameraShakerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rig = engine.CreateObject("Rig");
    rig->GetTransform().SetPosition({0, 5, -10});
    cameraObject = engine.CreateObject("Camera", rig);
    shaker = cameraObject->AddComponent<CameraShaker>();
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i)
      engine.Frame(kFrame);
  }
  Vec3 LocalPosition() const { return cameraObject->GetTransform().GetLocalPosition(); }

  engine::Engine engine;
  engine::SceneObject* rig = nullptr;
  engine::SceneObject* cameraObject = nullptr;
  CameraShaker* shaker = nullptr;
};

TEST_F(CameraShakerTest, IsTheSharedInstanceWhileEnabled) {
  EXPECT_EQ(CameraShaker::instance.Get(), shaker);
  // Disabling has to clear the shared pointer at once, without a frame in between, and enabling
  // sets it again.
  shaker->SetEnabled(false);
  EXPECT_EQ(CameraShaker::instance.Get(), nullptr);
  shaker->SetEnabled(true);
  EXPECT_EQ(CameraShaker::instance.Get(), shaker);
}

TEST_F(CameraShakerTest, OneShakeMovesTheCameraLocallyAndEnds) {
  // 0.5 s in and 0.5 s out make 1 s, the 50 frames of the loop. The five frames after it leave
  // room for rounding in the summed time.
  shaker->ShakeOnce(3.0f, 4.0f, 0.5f, 0.5f);
  float largest = 0, largestTurn = 0;
  for (int i = 0; i < 50; ++i) {
    Step();
    largest = std::max(largest, LocalPosition().Length());
    largestTurn =
        std::max(largestTurn, engine::Quat::Angle(cameraObject->GetTransform().GetLocalRotation(),
                                                  engine::Quat::Identity()));
  }
  EXPECT_GT(largest, 0.05f);
  EXPECT_GT(largestTurn, 0.3f);
  Step(5);
  EXPECT_EQ(shaker->ShakeCount(), 0);
  EXPECT_EQ(LocalPosition(), Vec3::Zero()) << "back at rest once the shake is over";
  EXPECT_EQ(rig->GetTransform().GetPosition(), Vec3(0, 5, -10)) << "the rig is not touched";
}

TEST_F(CameraShakerTest, StopAllEndsEveryShakeAtOnce) {
  shaker->ShakeOnce(1, 10, 0.5f, 0.5f);
  // Left alone this shake would run for 10 s, so only the stop can have ended it.
  shaker->ShakeOnce(1, 0.25f, 5, 5);
  Step(10);
  ASSERT_EQ(shaker->ShakeCount(), 2);
  shaker->StopAllShakes();
  Step();
  EXPECT_EQ(shaker->ShakeCount(), 0);
  EXPECT_EQ(LocalPosition(), Vec3::Zero());
}

TEST_F(CameraShakerTest, StopAllCanFadeOut) {
  shaker->ShakeOnce(1, 10, 0.1f, 10);
  Step(10);
  // Replaces the remaining 10 s fade-out by one of 0.2 s, or 10 frames: the shake is still there
  // after 5 and gone after 15.
  shaker->StopAllShakes(0.2f);
  Step(5);
  EXPECT_EQ(shaker->ShakeCount(), 1);
  Step(10);
  EXPECT_EQ(shaker->ShakeCount(), 0);
}

TEST_F(CameraShakerTest, AddingAShakerKeepsTheCameraWhereItWas) {
  engine::SceneObject* other = engine.CreateObject("Camera 2", rig);
  // The pose is set before the component is added, because the shaker takes its rest offset from
  // the pose it finds then.
  other->GetTransform().SetLocalPositionAndRotation({0, 0.5f, -1}, engine::Quat::Euler(10, 0, 0));
  auto* s = other->AddComponent<CameraShaker>();
  Step(3);
  EXPECT_EQ(s->restPositionOffset, Vec3(0, 0.5f, -1));
  const Vec3 p = other->GetTransform().GetLocalPosition();
  EXPECT_NEAR(p.y, 0.5f, 1e-5);
  EXPECT_NEAR(p.z, -1.0f, 1e-5);
  EXPECT_NEAR(
      engine::Quat::Angle(other->GetTransform().GetLocalRotation(), engine::Quat::Euler(10, 0, 0)),
      0.0f, 1e-2);
}

TEST_F(CameraShakerTest, TrainOffsetAndRestOffsetAddToTheShakes) {
  shaker->restPositionOffset = {0, 0.5f, 0};
  shaker->trainOffset = {0.1f, 0, 0};
  Step();
  EXPECT_EQ(LocalPosition(), Vec3(0.1f, 0.5f, 0));
  // No fade-in, so the shake can act from its first frame. The expected value uses the offset the
  // shaker reports for that same frame.
  shaker->ShakeOnce(1, 10, 0, 1);
  Step();
  EXPECT_EQ(LocalPosition(), Vec3(0.1f, 0.5f, 0) + shaker->ShakePositionOffset());
}

TEST_F(CameraShakerTest, ShakesRunInGameTime) {
  shaker->ShakeOnce(1, 10, 0.5f, 0.5f);
  engine.GetClock().SetTimeScale(0.0f);
  // 4 s of real time, four times the length of the shake.
  Step(200);
  EXPECT_EQ(shaker->ShakeCount(), 1) << "a paused game holds the shake";
  engine.GetClock().SetTimeScale(0.2f);
  Step(50);  // 0.2 s of game time
  EXPECT_EQ(shaker->ShakeCount(), 1);
  engine.GetClock().SetTimeScale(1.0f);
  // 0.2 s have passed in slow motion; one more second takes the shake past its length of 1 s.
  Step(50);
  EXPECT_EQ(shaker->ShakeCount(), 0);
}

TEST_F(CameraShakerTest, OverlappingSwayShakesGiveAContinuousDrift) {
  // A new slow shake every 5 s, each fading in and out over 5 s.
  float quietest = 1e9f;
  for (int second = 0; second < 30; ++second) {
    // Each shake lasts 10 s and a new one starts every 5 s, so two overlap: the one from second 10
    // ends as the one from second 20 begins.
    if (second % 5 == 0) shaker->ShakeOnce(1.0f, 0.25f, 5, 5);
    for (int i = 0; i < 50; ++i) {
      Step();
      // Records 1 for a frame with a running shake and 0 for one without, so a single gap leaves
      // 0. The first 5 s, with only one shake fading in, are left out.
      if (second >= 5) quietest = std::min(quietest, shaker->Shakes().empty() ? 0.0f : 1.0f);
    }
  }
  EXPECT_EQ(quietest, 1.0f) << "at least one shake runs at every moment";
  EXPECT_LE(shaker->ShakeCount(), 2);
}

}  // namespace
}  // namespace platform
