// A dummy that loses a limb it stands on stays down: the chain from its hips to its head, or
// a leg. An arm is not needed to stand.

#include "characters_fixture.h"
#include "engine/physics/character_joint.h"

namespace Brakkon::test {
namespace {

struct TornLimbCase {
  const char* name;
  const char* limb;  // path below the dummy's root
  bool getsUp;
};

class TornLimbTest : public CharactersTest, public ::testing::WithParamInterface<TornLimbCase> {};

TEST_P(TornLimbTest, GetsUpOnlyWithWhatItStandsOn) {
  const TornLimbCase& param = GetParam();
  Character* c = SpawnDummy();
  ASSERT_NE(c, nullptr);
  engine::SceneObject* limb = Limb(*c, param.limb);
  ASSERT_NE(limb, nullptr) << param.limb;
  c->TurnToRagdoll();
  limb->GetComponent<engine::CharacterJoint>()->breakForce = 0;  // breaks at the next step
  world.Step(2);
  ASSERT_EQ(CountEvents("limb_torn_off"), 1);
  EXPECT_EQ(c->CanStand(), param.getsUp);

  const bool up = StepUntil([&] { return !c->IsRagdoll(); }, 12);
  EXPECT_EQ(up, param.getsUp);
  EXPECT_EQ(CountEvents("character_getup"), param.getsUp ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Limbs, TornLimbTest,
    ::testing::Values(TornLimbCase{"UpperArm", "Hips/Spine/Chest/UpperArmL", true},
                      TornLimbCase{"Forearm", "Hips/Spine/Chest/UpperArmR/ForearmR", true},
                      TornLimbCase{"Spine", "Hips/Spine", false},
                      TornLimbCase{"Chest", "Hips/Spine/Chest", false},
                      TornLimbCase{"Head", "Hips/Spine/Chest/Head", false},
                      TornLimbCase{"Thigh", "Hips/ThighL", false},
                      TornLimbCase{"Shin", "Hips/ThighR/ShinR", false}),
    [](const ::testing::TestParamInfo<TornLimbCase>& p) { return p.param.name; });

// A leg torn off a standing dummy brings it down at once.
TEST_F(CharactersTest, ALegTornOffAStandingDummyBringsItDown) {
  Character* c = SpawnDummy();
  ASSERT_NE(c, nullptr);
  world.Step(5);
  ASSERT_FALSE(c->IsRagdoll());
  engine::SceneObject* shin = Limb(*c, "Hips/ThighL/ShinL");
  ASSERT_NE(shin, nullptr);
  c->DetachLimb(*shin->GetComponent<CharacterComponent>());
  EXPECT_TRUE(c->IsRagdoll());
  EXPECT_FALSE(StepUntil([&] { return !c->IsRagdoll(); }, 10));
}

}  // namespace
}  // namespace Brakkon::test
