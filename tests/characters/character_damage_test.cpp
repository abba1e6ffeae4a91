// The damage rules of a limb's collision, as a table of hits on a standing dummy, and the
// damage id that keeps one shot from hurting a knocked-down dummy twice.

#include "characters_fixture.h"

namespace Brakkon::test {
namespace {

// One row of the table. The defaults describe a hit that does nothing, so a row spells out values
// only up to its last difference. The rows are filled by position, so reordering fields changes
// their meaning.
struct HitCase {
  const char* name;
  float damage;
  float force;
  int hits;              // that many hits, 0.1 s apart
  bool weapon = true;    // false: a plain object hitting at `force` m/s
  float multiplier = 1;  // the limb's damageMultiplier
  float hpAfter = 100;
  // Hits left in the dummy's list of recent hit times, which can differ from the hits made: two of
  // 0.5 damage cost 1 hp yet count as none.
  size_t countedHits = 0;
  bool ragdoll = false;
  bool flinch = false;
  bool dead = false;
};

// Uses WithParamInterface because CharactersTest already is a gtest fixture; TestWithParam would
// bring in a second Test base.
class DamageRules : public CharactersTest, public ::testing::WithParamInterface<HitCase> {};

TEST_P(DamageRules, OnAStandingDummy) {
  const HitCase& h = GetParam();
  Character* c = SpawnDummy();
  ASSERT_NE(c, nullptr);
  // Keeps a knocked-down dummy on the floor, so IsRagdoll still tells the outcome after the last
  // step.
  c->_getUpAfterFallingDown = false;
  // The floor's collider stands in for a plain object, one that is no weapon.
  engine::Collider* shot =
      h.weapon ? MakeWeapon(h.damage, h.force) : floor->GetComponent<engine::BoxCollider>();
  const uint64_t id = Weapon::DamageId();
  for (int i = 0; i < h.hits; ++i) {
    // A weapon's force comes from the weapon, so its speed stays at 5; for a plain object the
    // force column is the speed itself.
    c->CollisionCheck(ChestPoint(*c), {0, 0, h.weapon ? 5.0f : h.force}, h.multiplier, shot);
    // Five steps of 0.02 s, so three hits fall at 0, 0.1 and 0.2 s, well within one second.
    world.Step(5);
  }
  EXPECT_FLOAT_EQ(c->_currentHp, h.hpAfter);
  EXPECT_EQ(c->_gotHitTime.size(), h.countedHits);
  EXPECT_EQ(c->IsRagdoll(), h.ragdoll);
  EXPECT_EQ(CountEvents("character_flinch") > 0, h.flinch);
  EXPECT_EQ(!c->IsAlive(), h.dead);
  EXPECT_EQ(CountEvents("character_died"), h.dead ? 1 : 0);
  if (h.ragdoll && !h.dead) {
    EXPECT_EQ(c->damageIdTracker, id) << "a flurry records the shot that knocked it down";
  }
  std::vector<engine::CharacterJoint*> joints;
  c->GetSceneObject().GetComponentsInChildren(joints, true);
  for (const engine::CharacterJoint* j : joints) {
    // Checked both ways: a dead dummy has the weaker limit on each joint, a living one on none.
    EXPECT_EQ(j->breakForce == 200.0f, h.dead) << j->GetSceneObject().GetName();
  }
}

// Either value must be above 20, not equal to it, for a counted hit to act. Three hits of 5 leave
// 85 hp and the third knocks the dummy down; 50 damage on a limb with multiplier 2 makes 100,
// which is all its hp. The killing rows expect a ragdoll and no flinch.
INSTANTIATE_TEST_SUITE_P(
    Hits, DamageRules,
    ::testing::Values(
        // Counted (damage >= 0.99) but neither damage nor force exceeds 20: nothing happens.
        HitCase{"CountedButHarmless", 15, 15, 1, true, 1, 100, 1},
        HitCase{"BothExactlyTwenty", 20, 20, 1, true, 1, 100, 1},
        HitCase{"ForceFlinches", 5, 30, 1, true, 1, 95, 1, false, true},
        HitCase{"DamageFlinches", 25, 10, 1, true, 1, 75, 1, false, true},
        HitCase{"TooSmallToCount", 0.5f, 30, 2, true, 1, 99, 0, false, true},
        HitCase{"PlainObjectNeverHurts", 0, 80, 3, false, 1, 100, 0},
        HitCase{"ThirdHitInASecondKnocksDown", 5, 30, 3, true, 1, 85, 3, true, true},
        HitCase{"DamageEqualToHpKills", 100, 10, 1, true, 1, 0, 1, true, false, true},
        HitCase{"MultiplierKills", 50, 10, 1, true, 2, 0, 1, true, false, true}),
    [](const ::testing::TestParamInfo<HitCase>& hitCase) {
      return std::string(hitCase.param.name);
    });

// Hits come at 0, 0.6, 1.2 and 1.8 s. At the last one only those at 1.2 and 1.8 s are under a
// second old, so the list holds two and never reaches the three that knock down. The damage still
// adds up: 4 times 5 leaves 80 hp.
TEST_F(CharactersTest, HitsMoreThanASecondApartDoNotAddUp) {
  Character* c = SpawnDummy();
  ASSERT_NE(c, nullptr);
  engine::Collider* shot = MakeWeapon(5, 30);
  for (int i = 0; i < 4; ++i) {
    c->CollisionCheck(ChestPoint(*c), {}, 1, shot);
    world.Step(30);  // 0.6 s
  }
  EXPECT_FALSE(c->IsRagdoll());
  EXPECT_EQ(c->_gotHitTime.size(), 2u);
  EXPECT_FLOAT_EQ(c->_currentHp, 80);
}

TEST_F(CharactersTest, TheShotThatKnockedItDownCannotHurtItAgain) {
  Character* c = SpawnDummy();
  ASSERT_NE(c, nullptr);
  engine::Collider* shot = MakeWeapon(5, 30);
  // No step between the hits, so all three share one moment and the third knocks it down.
  for (int i = 0; i < 3; ++i)
    c->CollisionCheck(ChestPoint(*c), {}, 1, shot);
  ASSERT_TRUE(c->IsRagdoll());
  ASSERT_TRUE(StepUntil([&] { return !c->IsRagdoll(); }, 10)) << "never got up";
  // Read after it got up, so the checks below do not depend on the hp it had when it fell.
  const float hp = c->_currentHp;
  world.Step(60);  // the hit times have aged out
  c->CollisionCheck(ChestPoint(*c), {}, 1, shot);
  EXPECT_FLOAT_EQ(c->_currentHp, hp) << "same damage id";
  Weapon::IncrementDamageId();  // the next fire request
  c->CollisionCheck(ChestPoint(*c), {}, 1, shot);
  // The same hit now costs its full 5 hp, so the damage id alone had held it back.
  EXPECT_FLOAT_EQ(c->_currentHp, hp - 5);
}

TEST_F(CharactersTest, FlinchRisesQuicklyAndFades) {
  Character* c = SpawnDummy();
  ASSERT_NE(c, nullptr);
  auto* animator = c->GetComponent<engine::Animator>();
  // A hit in front of the dummy, to its right (the dummy faces +z).
  c->ApplyForce(c->GetTransform().GetPosition() + engine::Vec3{1, 1.5f, 1}, 100);
  EXPECT_FLOAT_EQ(c->hit, 1);
  // The sideways part of the offset, 1 and 1, is scaled to length one, giving 0.7071 each, while y
  // keeps the height of 1.5 above the dummy's position.
  EXPECT_NEAR(c->hitValues.x, 0.7071f, 1e-3f);
  EXPECT_NEAR(c->hitValues.z, 0.7071f, 1e-3f);
  EXPECT_NEAR(c->hitValues.y, 1.5f, 1e-4f);
  world.Step(4);  // 0.08 s
  EXPECT_GT(animator->GetLayerWeight(Character::kFlinchLayer), 0.8f);
  EXPECT_GT(animator->GetFloat("XHit"), 0.1f);
  // Another 0.8 s, after which the weight must have reached zero and not merely be close to it.
  world.Step(40);
  EXPECT_FLOAT_EQ(animator->GetLayerWeight(Character::kFlinchLayer), 0);
  EXPECT_FALSE(c->IsRagdoll());
}

TEST_F(CharactersTest, AWeakHitFlinchesInProportion) {
  Character* c = SpawnDummy();
  ASSERT_NE(c, nullptr);
  c->ApplyForce(ChestPoint(*c), 25);
  // Force 25 gives 0.5, which is 25 / 50. No step follows, so nothing fades before the next hit:
  // 40 alone would give 0.8, but added to 0.5 it makes 1.3, held at 1.
  EXPECT_FLOAT_EQ(c->hit, 0.5f);
  c->ApplyForce(ChestPoint(*c), 40);
  EXPECT_FLOAT_EQ(c->hit, 1) << "clamped";
}

}  // namespace
}  // namespace Brakkon::test
