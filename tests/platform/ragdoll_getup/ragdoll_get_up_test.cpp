// The get-up blender on a three-limb rig: physics takes over while ragdolled; getting up
// stores the pose, picks the get-up that fits (face up or down), moves the root under the
// hips and fades from the stored pose into the animation without a jump.

#include "platform/ragdoll_getup/ragdoll_get_up.h"

#include <gtest/gtest.h>

#include "engine/animation/animator.h"
#include "engine/animation/animator_controller.h"
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/core/type_info.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_components.h"
#include "engine/physics/rigid_body.h"
#include "engine/testing/test_world.h"

namespace platform::test {
namespace {

using engine::Quat;
using engine::Transform;
using engine::Vec3;

// Stand: hips 1 m up. Back / Belly: from lying (hips 0.2 m up, turned -90 / +90 about x) to
// standing in 2 s. The tail is a limb no clip animates.
constexpr const char* kController = R"({
  "parameters": [{"name": "GetUpFromBack", "type": "trigger"},
                 {"name": "GetUpFromBelly", "type": "trigger"}],
  "clips": {
    "Stand": {"length": 1, "loop": true, "curves": [
      {"path": "Hips", "property": "position", "keys": [[0, 0, 1, 0]]},
      {"path": "Hips", "property": "rotation", "keys": [[0, 0, 0, 0]]},
      {"path": "Hips/Leg", "property": "rotation", "keys": [[0, 0, 0, 0]]}]},
    "Back": {"length": 2, "curves": [
      {"path": "Hips", "property": "position", "keys": [[0, 0, 0.2, 0], [2, 0, 1, 0]]},
      {"path": "Hips", "property": "rotation", "keys": [[0, -90, 0, 0], [1, -45, 0, 0], [2, 0, 0, 0]]},
      {"path": "Hips/Leg", "property": "rotation", "keys": [[0, 20, 0, 0], [2, 0, 0, 0]]}]},
    "Belly": {"length": 2, "curves": [
      {"path": "Hips", "property": "position", "keys": [[0, 0, 0.2, 0], [2, 0, 1, 0]]},
      {"path": "Hips", "property": "rotation", "keys": [[0, 90, 0, 0], [1, 45, 0, 0], [2, 0, 0, 0]]},
      {"path": "Hips/Leg", "property": "rotation", "keys": [[0, -20, 0, 0], [2, 0, 0, 0]]}]}
  },
  "layers": [{"name": "Base", "defaultState": "Stand", "states": [
      {"name": "Stand", "clip": "Stand"},
      {"name": "Back", "clip": "Back", "transitions": [{"to": "Stand", "exitTime": 1, "duration": 0.2}]},
      {"name": "Belly", "clip": "Belly", "transitions": [{"to": "Stand", "exitTime": 1, "duration": 0.2}]}],
    "anyState": [
      {"to": "Back", "conditions": [{"parameter": "GetUpFromBack", "mode": "trigger"}]},
      {"to": "Belly", "conditions": [{"parameter": "GetUpFromBelly", "mode": "trigger"}]}]}]
})";

float Angle(const Quat& a, const Quat& b) {
  float degrees;
  Vec3 axis;
  (a.Inverse() * b).ToAngleAxis(degrees, axis);
  return degrees > 180 ? 360 - degrees : degrees;
}

class RagdollGetUpTest : public ::testing::Test {
 protected:
  RagdollGetUpTest() {
    static bool registered = [] {
      engine::ComponentTypes::Register<engine::Transform>();
      engine::RegisterPhysicsComponents();
      engine::ComponentTypes::Register<engine::Animator>();
      engine::ComponentTypes::Register<RagdollGetUp>();
      return true;
    }();
    (void)registered;
    engine::Physics::SetGravity({0, 0, 0});  // the limbs stay where the test puts them
    engine::ControllerLoad load = engine::ParseAnimatorController(kController, "test.json");
    EXPECT_TRUE(load.Ok()) << load.error;

    root = world.Spawn("Character");
    animator = root->AddComponent<engine::Animator>();
    animator->SetController(load.controller, "test");
    hips = Limb("Hips", root, {0, 1, 0});
    leg = Limb("Leg", hips, {0, -0.4f, 0});
    tail = Limb("Tail", hips, {0, 0, -0.2f});
    getUp = root->AddComponent<RagdollGetUp>();
    getUp->blendTime = 0.5f;
    world.Step();
  }
  ~RagdollGetUpTest() override { engine::Physics::SetGravity({0, -9.81f, 0}); }

  engine::SceneObject* Limb(const char* name, engine::SceneObject* parent, Vec3 local) {
    engine::SceneObject* o = world.Spawn(name, parent);
    o->GetTransform().SetLocalPosition(local);
    o->AddComponent<engine::BoxCollider>()->size = {0.1f, 0.1f, 0.1f};
    o->AddComponent<engine::RigidBody>()->isKinematic = true;
    return o;
  }

  /// Falls, then lies with the hips at `at` turned by `hipsRotation`, the limbs bent.
  void LieDown(Vec3 at, Quat hipsRotation) {
    getUp->SetRagdolled(true);
    world.Step();
    hips->GetTransform().SetPositionAndRotation(at, hipsRotation);
    leg->GetTransform().SetLocalRotation(Quat::Euler(50, 0, 10));
    tail->GetTransform().SetLocalRotation(Quat::Euler(0, 0, 60));
    tail->GetTransform().SetLocalPosition({0, 0.05f, -0.25f});
  }

  engine::testing::TestWorld world{0.02};
  engine::SceneObject* root = nullptr;
  engine::SceneObject* hips = nullptr;
  engine::SceneObject* leg = nullptr;
  engine::SceneObject* tail = nullptr;
  engine::Animator* animator = nullptr;
  RagdollGetUp* getUp = nullptr;
};

TEST_F(RagdollGetUpTest, RagdolledHandsTheLimbsToPhysics) {
  EXPECT_TRUE(getUp->IsAnimated());
  getUp->SetRagdolled(true);
  EXPECT_TRUE(getUp->IsRagdolled());
  EXPECT_FALSE(getUp->IsAnimated());
  EXPECT_FALSE(animator->IsEnabled());
  EXPECT_FALSE(hips->GetComponent<engine::RigidBody>()->isKinematic);
  EXPECT_FALSE(leg->GetComponent<engine::RigidBody>()->isKinematic);
  // Nothing drives the body but physics: a pose set by hand stays.
  hips->GetTransform().SetPosition({1, 0.3f, 1});
  world.Step(5);
  EXPECT_NEAR(Vec3::Distance(hips->GetTransform().GetPosition(), {1, 0.3f, 1}), 0, 1e-3f);
}

struct Lying {
  const char* name;
  Quat hips;
  bool fromBack;
  const char* state;
  float rootYaw;  // degrees
};

class GetUpFrom : public RagdollGetUpTest, public ::testing::WithParamInterface<Lying> {};

TEST_P(GetUpFrom, FitsThePoseAndBlendsWithoutAJump) {
  const Lying& lying = GetParam();
  const Vec3 at{2, 0.2f, 3};
  LieDown(at, lying.hips);
  const Vec3 legBefore = leg->GetTransform().GetPosition();
  const Quat legRotationBefore = leg->GetTransform().GetRotation();

  getUp->SetRagdolled(false);
  EXPECT_TRUE(getUp->IsBlending());
  EXPECT_EQ(getUp->LastGetUpFromBack(), lying.fromBack);
  EXPECT_TRUE(animator->IsEnabled());
  EXPECT_EQ(animator->GetCurrentStateName(0), lying.state);
  EXPECT_TRUE(hips->GetComponent<engine::RigidBody>()->isKinematic);
  // The root stands under the hips, turned along the body.
  const Vec3 rootAt = root->GetTransform().GetPosition();
  EXPECT_NEAR(rootAt.x, at.x, 1e-4f);
  EXPECT_NEAR(rootAt.z, at.z, 1e-4f);
  EXPECT_NEAR(rootAt.y, 0, 1e-4f);
  EXPECT_LT(Angle(root->GetTransform().GetRotation(), Quat::Euler(0, lying.rootYaw, 0)), 0.5f);
  // Nothing moved yet: the stored pose shows.
  EXPECT_LT(Vec3::Distance(hips->GetTransform().GetPosition(), at), 1e-4f);
  EXPECT_LT(Vec3::Distance(leg->GetTransform().GetPosition(), legBefore), 1e-4f);
  EXPECT_LT(Angle(leg->GetTransform().GetRotation(), legRotationBefore), 0.1f);

  // Frame by frame, no limb jumps; the blend ends after blendTime.
  Vec3 last = leg->GetTransform().GetPosition();
  int frames = 0;
  while (!getUp->IsAnimated() && frames < 100) {
    world.Step();
    ++frames;
    const Vec3 now = leg->GetTransform().GetPosition();
    EXPECT_LT(Vec3::Distance(now, last), 0.08f) << "frame " << frames;
    last = now;
  }
  EXPECT_EQ(frames, 25);  // 0.5 s of 0.02 s frames
  // The animation alone: the clip's hips, the rest pose for the limb no clip animates.
  EXPECT_NEAR(hips->GetTransform().GetLocalPosition().y, 0.2f + 0.8f * 0.25f, 0.02f);
  EXPECT_LT(Angle(tail->GetTransform().GetLocalRotation(), Quat::Identity()), 0.1f);
  EXPECT_LT(Vec3::Distance(tail->GetTransform().GetLocalPosition(), {0, 0, -0.2f}), 1e-4f);
  world.Step(120);
  EXPECT_EQ(animator->GetCurrentStateName(0), "Stand");
  EXPECT_NEAR(hips->GetTransform().GetPosition().y, 1, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(
    Poses, GetUpFrom,
    ::testing::Values(
        // Face up, head towards -z turned 30 degrees: the root faces the other way, yaw 30.
        Lying{"FaceUp", Quat::Euler(-90, 30, 0), true, "Back", 30},
        // Face down, head towards +x: the root faces +x.
        Lying{"FaceDown", Quat::Euler(90, 90, 0), false, "Belly", 90}),
    [](const ::testing::TestParamInfo<Lying>& pose) { return std::string(pose.param.name); });

TEST_F(RagdollGetUpTest, StandsUpOnTheSurfaceItLiesOn) {
  engine::SceneObject* table = world.Spawn("Table");
  table->GetTransform().SetPosition({2, 0.3f, 3});
  table->AddComponent<engine::BoxCollider>()->size = {2, 0.6f, 2};  // top at 0.6 m
  LieDown({2, 0.7f, 3}, Quat::Euler(-90, 0, 0));
  getUp->SetRagdolled(false);
  EXPECT_NEAR(root->GetTransform().GetPosition().y, 0.6f, 1e-3f);

  // Nothing below (lying in the air): the root keeps its height.
  engine::Engine::Get().DestroyImmediate(table);
  world.Step(40);
  LieDown({-3, 0.7f, 0}, Quat::Euler(-90, 0, 0));
  getUp->SetRagdolled(false);
  EXPECT_NEAR(root->GetTransform().GetPosition().y, 0.6f, 1e-3f);
}

TEST_F(RagdollGetUpTest, SettingTheSameValueTwiceDoesNothing) {
  getUp->SetRagdolled(false);
  EXPECT_TRUE(getUp->IsAnimated()) << "not ragdolled: nothing to get up from";
  LieDown({0, 0.2f, 0}, Quat::Euler(-90, 0, 0));
  getUp->SetRagdolled(true);
  EXPECT_TRUE(getUp->IsRagdolled());
  getUp->SetRagdolled(false);
  const Vec3 root0 = root->GetTransform().GetPosition();
  getUp->SetRagdolled(false);
  EXPECT_TRUE(getUp->IsBlending());
  EXPECT_EQ(root->GetTransform().GetPosition(), root0);
}

TEST_F(RagdollGetUpTest, FallingAgainDuringTheBlendHandsBackToPhysics) {
  LieDown({0, 0.2f, 0}, Quat::Euler(-90, 0, 0));
  getUp->SetRagdolled(false);
  world.Step(5);
  getUp->SetRagdolled(true);
  EXPECT_TRUE(getUp->IsRagdolled());
  EXPECT_FALSE(animator->IsEnabled());
  const Vec3 held = leg->GetTransform().GetPosition();
  world.Step(10);
  EXPECT_LT(Vec3::Distance(leg->GetTransform().GetPosition(), held), 0.03f) << "no blend runs";
}

}  // namespace
}  // namespace platform::test
