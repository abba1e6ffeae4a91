// The game's own animator controllers (assets/Animations), played on rigs with their bones
// the way the characters, the raptor and the HUD use them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "tests/engine/animation/animation_fixture.h"

namespace engine::testing {
namespace {

// Loads the controllers, drives them through their parameters and triggers, and checks the states,
// bones and events that come out. The first test only parses each JSON file, and its minimum count
// keeps an empty folder from passing. The others use ShippedRig, whose Spawn builds bare objects
// from the controller's bone paths and adds an Animator. They then alternate between setting
// parameters and advancing the world in steps of 1/60 s, because a change shows only after a step.
// RaptorProbe stands in for the raptor's own component and receives the calls made by its clips.
TEST(ShippedAnimations, AllReadWithoutErrors) {
  const std::filesystem::path folder = std::filesystem::path(BRAKKON_SOURCE_ASSETS) / "Animations";
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".json") continue;
    std::ifstream in(entry.path());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ControllerLoad load = ParseAnimatorController(text, entry.path().filename().string());
    EXPECT_TRUE(load.Ok()) << load.error;
    ++count;
  }
  EXPECT_GE(count, 3);
}

// Records the operations the raptor's clips call.
class RaptorProbe : public Component {
  BRAKKON_COMPONENT(RaptorProbe)
 public:
  // Has to be set before a turn can end, because EndTurn uses it without a check.
  Animator* animator = nullptr;
  int bites = 0, turns = 0;
  uint64_t biteFrame = 0;
  void BiteCheck() {
    ++bites;
    biteFrame = GetEngine().GetClock().FrameCount();
  }
  // Clears the parameter that started the turn, so the clip itself decides when the turn is over.
  void EndTurn() {
    ++turns;
    animator->SetBool("Turn", false);
  }
  template <class F>
  static void DeclareAnimationEvents(F& f) {
    // Each name has to match the event name used in the clips; the method beside it is the one to
    // call.
    f("BiteCheck", &RaptorProbe::BiteCheck);
    f("EndTurn", &RaptorProbe::EndTurn);
  }
};

class ShippedRig : public ::testing::Test {
 protected:
  static constexpr double kFrame = 1.0 / 60.0;

  /// An object with an Animator playing `resourcePath`, and every bone its clips name.
  Animator* Spawn(const char* resourcePath, const char* name) {
    ControllerLoad load = LoadAnimatorController(world.UseAssets(), resourcePath);
    // A fatal check cannot be used in a function that returns a value, so a failed load is
    // recorded here and null is returned. Callers must test for null before going on.
    EXPECT_TRUE(load.Ok()) << load.error;
    if (!load.Ok()) return nullptr;
    SceneObject* root = world.Spawn(name);
    // Walks each path one name at a time and reuses a child that is already there, so bones with a
    // common beginning share their parents. For "Hips/Spine/Chest" the slashes are at 4 and 10,
    // which gives Hips, Spine and Chest, and start ends at 17, past the length of 16. An empty
    // path means the root and creates nothing.
    for (const std::string& bone : load.controller->bones) {
      SceneObject* at = root;
      size_t start = 0;
      while (start < bone.size()) {
        // When no slash is left, find returns the largest size_t, and min turns that into the end
        // of the path so the last name is taken too.
        const size_t slash = std::min(bone.find('/', start), bone.size());
        const std::string part = bone.substr(start, slash - start);
        SceneObject* child = at->Find(part);
        at = child ? child : world.Spawn(part, at);
        start = slash + 1;
      }
    }
    // The dummy stands with its hips a metre above its feet.
    if (SceneObject* hips = root->Find("Hips")) hips->GetTransform().SetLocalPosition({0, 1, 0});
    auto* animator = root->AddComponent<Animator>();
    animator->SetController(load.controller, resourcePath);
    return animator;
  }

  TestWorld world{kFrame};
};

TEST_F(ShippedRig, TheDummyIdlesChangesIdleGetsUpAndStaggers) {
  Animator* dummy = Spawn("Animations/Dummy", "Dummy");
  ASSERT_NE(dummy, nullptr);
  LogRecorder log;
  world.Simulate(1);
  EXPECT_TRUE(dummy->IsInState(0, "Idle1"));
  dummy->SetInteger("DummyIdle", 4);
  world.Simulate(1);
  EXPECT_TRUE(dummy->IsInState(0, "Idle4"));

  // The ragdoll switches the animator off and back on, then asks for a get-up.
  dummy->SetEnabled(false);
  world.Simulate(0.5);
  dummy->SetEnabled(true);
  dummy->SetTrigger("GetUpFromBack");
  world.Step();
  EXPECT_TRUE(dummy->IsInState(0, "stand_up_from_back_3"));
  const Transform& hips = dummy->GetTransform().Find("Hips")->GetTransform();
  EXPECT_LT(hips.GetLocalPosition().y, 0.3f) << "starts lying down";
  // Three seconds cover the whole get-up and the blend back. The dummy returns to Idle4 and not
  // Idle1 because DummyIdle still holds 4 from before the animator was switched off.
  world.Simulate(3);
  EXPECT_TRUE(dummy->IsInState(0, "Idle4")) << dummy->GetCurrentStateName(0);
  EXPECT_NEAR(hips.GetLocalPosition().y, 1, 0.06f) << "standing again";

  dummy->SetTrigger("GetUpFromBelly");
  world.Step();
  EXPECT_TRUE(dummy->IsInState(0, "standing_up_from_belly_2"));
  world.Simulate(3);
  dummy->SetBool("Earthquake", true);
  world.Simulate(0.5);
  EXPECT_TRUE(dummy->IsInState(0, "Earthquake"));
  dummy->SetBool("Earthquake", false);
  world.Simulate(0.5);
  EXPECT_TRUE(dummy->IsInState(0, "Idle4"));
  // The message after << is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

TEST_F(ShippedRig, TheDummysFlinchLayerBendsTheBodyAwayFromTheBlow) {
  Animator* dummy = Spawn("Animations/Dummy", "Dummy");
  ASSERT_NE(dummy, nullptr);
  const Transform& spine = dummy->GetTransform().Find("Hips/Spine")->GetTransform();
  world.Simulate(0.5);
  // A copy of the rotation before the blow, used as the baseline for both comparisons below.
  const Quat idle = spine.GetLocalRotation();
  // Struck low from the front: thrown back about x.
  dummy->SetFloat("ZHit", 1);
  dummy->SetFloat("YHit", 0.5f);
  dummy->SetLayerWeight(1, 1);
  world.Step();
  EXPECT_GT(Quat::Angle(idle, spine.GetLocalRotation()), 12);
  const Vec3 forward = spine.GetLocalRotation() * Vec3::Forward();
  // The y part of a unit vector is the sine of its tilt, so 0.2 asks for a lean of about 11.5
  // degrees, and the sign makes sure it goes backwards.
  EXPECT_GT(forward.y, 0.2f) << "leaning back tips the front upwards";
  // ZHit and YHit keep their values, so the weight alone has to remove the bend. The 3 degrees
  // left over allow for the idle moving on meanwhile.
  dummy->SetLayerWeight(1, 0);
  world.Step();
  EXPECT_LT(Quat::Angle(idle, spine.GetLocalRotation()), 3);
}

TEST_F(ShippedRig, TheRaptorBitesOncePerTriggerAndEndsItsTurn) {
  AnimationEvents::Register<RaptorProbe>();
  Animator* raptor = Spawn("Animations/Raptor", "Raptor");
  ASSERT_NE(raptor, nullptr);
  auto* probe = raptor->GetSceneObject().AddComponent<RaptorProbe>();
  probe->animator = raptor;
  LogRecorder log;
  world.Step();
  raptor->SetTrigger("Bite");
  // Read before the next step, so the difference from biteFrame counts frames since the trigger.
  // 0.15 s at 60 frames a second is 9 frames, and the check accepts 9 to 11.
  const uint64_t pressed = world->GetClock().FrameCount();
  world.Simulate(1);
  EXPECT_EQ(probe->bites, 1);
  // The jaws close 0.15 s into the bite: the 9th or 10th frame at 60 frames a second.
  EXPECT_NEAR(static_cast<double>(probe->biteFrame - pressed), 10, 1);
  EXPECT_TRUE(raptor->IsInState(1, "Empty"));

  raptor->SetFloat("Speed", 1);
  raptor->SetBool("Turn", true);
  world.Simulate(0.5);
  EXPECT_EQ(probe->turns, 1);
  // Nothing in the test resets Turn, so it can be false only if the clip's event reached EndTurn.
  EXPECT_FALSE(raptor->GetBool("Turn"));
  EXPECT_TRUE(raptor->IsInState(0, "Locomotion"));

  raptor->SetTrigger("Jump");
  world.Step(2);
  // After two frames the blend may still be running, so Jump counts either as the current state or
  // as the one being entered.
  EXPECT_TRUE(raptor->IsInState(0, "Jump") || raptor->GetNextStateName(0) == "Jump");
  raptor->SetBool("Grounded", false);
  raptor->SetFloat("Fall", 3);
  world.Simulate(0.3);
  EXPECT_TRUE(raptor->IsInState(0, "Fall"));
  raptor->SetBool("Grounded", true);
  raptor->SetFloat("Fall", 0);
  world.Simulate(0.3);
  EXPECT_TRUE(raptor->IsInState(0, "Locomotion"));
  EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

TEST_F(ShippedRig, TheHudOpensAndClosesWindowsInRealTimeDuringSlowMotion) {
  Animator* hud = Spawn("Animations/Hud", "Hud");
  ASSERT_NE(hud, nullptr);
  hud->updateMode = AnimatorUpdateMode::UnscaledTime;
  const Transform& menu = hud->GetTransform().Find("MenuWindow")->GetTransform();
  const Transform& room = hud->GetTransform().Find("RoomWindow")->GetTransform();
  // At a fifth of normal speed, 0.3 s would move a scaled animator on by only 0.06 s. The windows
  // reach full size in the times below because the HUD runs on unscaled time.
  world->GetClock().SetTimeScale(0.2f);
  world.Step();
  EXPECT_EQ(menu.GetLocalScale().x, 0);
  hud->SetInteger("UIIndex", 1);
  world.Simulate(0.3);
  EXPECT_NEAR(menu.GetLocalScale().x, 1, 1e-4f);
  EXPECT_EQ(room.GetLocalScale().x, 0);
  // Goes straight from one window to the other without closing first, so the menu must shrink and
  // the room window grow within the same 0.3 s.
  hud->SetInteger("UIIndex", 2);
  world.Simulate(0.3);
  EXPECT_EQ(menu.GetLocalScale().x, 0);
  EXPECT_NEAR(room.GetLocalScale().x, 1, 1e-4f);
  hud->SetInteger("UIIndex", 0);
  world.Simulate(0.3);
  EXPECT_TRUE(hud->IsInState(0, "Closed"));
  EXPECT_EQ(room.GetLocalScale().x, 0);
}

}  // namespace
}  // namespace engine::testing
