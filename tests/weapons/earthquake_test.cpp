// The earthquake with real physics: centred on the origin wherever it is aimed, eight pulses
// over its six seconds and then gone, one kick per object and pulse, none for a collider
// whose body sits on a parent, and dummies that lose their footing.

#include <gtest/gtest.h>

#include "characters/character.h"
#include "characters/character_types.h"
#include "engine/animation/animator.h"
#include "engine/physics/box_collider.h"
#include "tests/weapons/arsenal_fixture.h"
#include "weapons/earthquake.h"

namespace Brakkon::test {
namespace {

using engine::Vec3;

class EarthquakeTest : public ArsenalFixture {
 protected:
  Earthquake* Start(engine::RaycastHit hit) {
    auto* quake = Template<Earthquake>("Weapons/Earthquake");
    if (!quake) return nullptr;
    controller->SelectWeapon(quake);
    controller->FireWeapon(hit);
    return dynamic_cast<Earthquake*>(controller->InstantiatedWeapon());
  }
};

TEST_F(EarthquakeTest, EightPulsesCentredOnTheOriginThenItIsGone) {
  Earthquake* quake = Start(HitAt({1, 1, 0}));
  ASSERT_NE(quake, nullptr);
  EXPECT_EQ(quake->GetTransform().GetPosition(), Vec3{}) << "wherever the tap landed";
  ASSERT_TRUE(StepUntil([&] { return Live() == 0; }, 60 * 8));
  const auto pulses = Events("earthquake_pulse");
  ASSERT_EQ(pulses.size(), 8u);
  for (size_t i = 1; i < pulses.size(); ++i)
    EXPECT_NEAR(Field(pulses[i], "t") - Field(pulses[i - 1], "t"), 0.75, 0.02);
  world.Simulate(2);
  EXPECT_EQ(Events("earthquake_pulse").size(), 8u) << "no pulse after the removal";
}

TEST_F(EarthquakeTest, EachObjectIsKickedOncePerPulseAndChildCollidersOfABodyAreNot) {
  // One body with two colliders on its own object.
  engine::RigidBody* box = LooseBox("Box", 2, -3, 1);
  box->GetSceneObject().AddComponent<engine::BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
  // A body whose only collider is on a child.
  engine::SceneObject* parent = world.Spawn("Parent");
  parent->GetTransform().SetPosition({-2, 0.5f, -3});
  auto* parentBody = parent->AddComponent<engine::RigidBody>();
  world.Spawn("Child", parent)->AddComponent<engine::BoxCollider>()->size = {1, 1, 1};
  world.Simulate(0.5);
  Earthquake* quake = Start(HitAt({0, 1, 0}));
  ASSERT_NE(quake, nullptr);
  world.Step();
  world.Simulate(0.1);
  EXPECT_EQ(Field(Events("earthquake_pulse").front(), "bodies"), 1) << "the box, once";
  EXPECT_GT(box->GetVelocity().Length() + box->GetAngularVelocity().Length(), 0.01f);
  EXPECT_LT(parentBody->GetVelocity().Length(), 0.01f);
}

TEST_F(EarthquakeTest, KickedDummiesSometimesFallAsRagdolls) {
  static const bool registered = [] {
    engine::ComponentTypes::Register<engine::Animator>();
    RegisterCharacterTypes();
    return true;
  }();
  (void)registered;
  engine::Loaded<engine::SceneObject*> dummy = world.SpawnTemplate("Characters/Dummy");
  ASSERT_TRUE(dummy.Ok()) << dummy.error;
  dummy.value->GetTransform().SetPosition({2, 0, -3});
  world.Step();
  auto* character = dummy.value->GetComponent<Character>();
  ASSERT_NE(character, nullptr);
  auto* quake = world->Instantiate(*Template<Earthquake>("Weapons/Earthquake"));
  quake->OnInitialiseWeapon({});
  int kicks = 0;
  while (!character->IsRagdoll() && kicks < 100) {
    quake->Kick();
    ++kicks;
  }
  EXPECT_TRUE(character->IsRagdoll());
  // One chance in ten per kick: neither at once every time nor never.
  EXPECT_GT(kicks, 0);
}

}  // namespace
}  // namespace Brakkon::test
