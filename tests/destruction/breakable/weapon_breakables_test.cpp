// The weapons' calls into breakables and destroyables: the blast of an explosion, bullets,
// rockets and arrows striking them.

#include <gtest/gtest.h>

#include <string>

#include "destruction/breakable.h"
#include "destruction/destroyable.h"
#include "destruction/rigid_glass.h"
#include "engine/physics/collision.h"
#include "tests/weapons/weapons_fixture.h"
#include "weapons/arrow.h"
#include "weapons/projectile.h"
#include "weapons/projectile_explosive_impact.h"

namespace Brakkon::test {
namespace {

using engine::SceneObject;
using engine::Vec3;

// Checks what weapons do to breakables, destroyables and thick glass. Blasts are set off with
// Explode on a weapon copied from a template, and their effect is read from the targets. Strikes
// skip the flight: a projectile is launched far away and handed a hand-made collision, so the
// relative speed is exact. Targets are spawned first and given a step to start before anything
// hits them.
class WeaponBreakablesTest : public WeaponsFixture {
 protected:
  /// A 1 m breakable box with a body (no gravity) and no broken version.
  Breakable* MakeBreakable(const std::string& name, Vec3 where, float resistance) {
    SceneObject* o = world.Spawn(name);
    o->SetLayer(Breakable::breakableObjectLayer);
    o->GetTransform().SetPosition(where);
    o->AddComponent<engine::BoxCollider>();
    // Without gravity the box stays where it was put through the steps, so distances to a blast
    // hold.
    o->AddComponent<engine::RigidBody>()->useGravity = false;
    auto* b = o->AddComponent<Breakable>();
    // Set after the component is added but before the caller's first step.
    b->_breakforce = resistance;
    return b;
  }
  Destroyable* MakeDestroyable(const std::string& name, Vec3 where) {
    SceneObject* o = world.Spawn(name);
    o->SetLayer(Destroyable::destroyableObjectLayer);
    o->GetTransform().SetPosition(where);
    o->AddComponent<engine::BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
    o->AddComponent<engine::RigidBody>()->useGravity = false;
    return o->AddComponent<Destroyable>();
  }
  /// What a projectile's body reports when it strikes `target` at `speed` (m/s).
  static engine::Collision Strike(SceneObject& target, float speed) {
    // Filled in from the target, which therefore needs its collider. The velocity lies along -z,
    // so its length is the speed.
    engine::Collision hit;
    hit.collider = target.GetComponent<engine::Collider>();
    hit.rigidbody = target.GetComponent<engine::RigidBody>();
    hit.gameObject = &target;
    hit.transform = &target.GetTransform();
    hit.relativeVelocity = {0, 0, -speed};
    return hit;
  }
  // Makes a template, copies it and initialises the copy, so the caller can pass it a collision at
  // once. Data set on the template before the copy is made reaches the copy.
  template <class T>
  T* Launch(const std::string& name) {
    T* t = world->CreateTemplate(name)->AddComponent<T>();
    t->data.MaxAmmo = 0;
    T* p = world->Instantiate(*t);
    p->GetTransform().SetPosition({20, 0, 0});  // far from everything it is made to strike
    p->OnInitialiseWeapon({});
    return p;
  }
};

TEST_F(WeaponBreakablesTest, TheBlastBreaksBreakablesAndLeavesDestroyablesToThePush) {
  const Vec3 c{10, 0, 0};
  // At distance 1 of radius 4 the force of 100 falls to 100 * (1 - 1/4) = 75, far above the
  // resistance of 3.
  Breakable* nearBy = MakeBreakable("Near", c + Vec3{1, 0, 0}, 3);
  // At distance 2 the force is 100 * (1 - 2/4) = 50. That does not break a resistance of 1000 but
  // wears it by half the force, to 975.
  Breakable* tough = MakeBreakable("Tough", c + Vec3{0, 2, 0}, 1000);
  // A table whose leg, a child collider on the breakable layer, is what the blast reaches.
  Breakable* table = MakeBreakable("Table", c + Vec3{0, 0, 6}, 3);
  SceneObject* leg = world.Spawn("Leg", &table->GetSceneObject());
  leg->SetLayer(Breakable::breakableObjectLayer);
  // The table's centre is 6 from the blast, outside the radius of 4; the leg, 3 nearer, is inside
  // it. The hit has to be passed from the child's collider up to the breakable.
  leg->GetTransform().SetLocalPosition({0, 0, -3});
  leg->AddComponent<engine::BoxCollider>();
  Destroyable* vase = MakeDestroyable("Vase", c + Vec3{-1, 0, 0});
  world.Step();

  TestWeapon* t = MakeTemplate("Grenade");
  t->data.Radius = 4;
  t->data.Force = 100;
  TestWeapon* w = world->Instantiate(*t);
  w->GetTransform().SetPosition(c);
  // Breaking happens within this call: the broken flags are checked before the next step.
  w->Explode();
  EXPECT_TRUE(nearBy->broken) << "75 after fall-off";
  EXPECT_FALSE(nearBy->GetSceneObject().IsActiveSelf());
  EXPECT_FALSE(tough->broken);
  EXPECT_FLOAT_EQ(tough->_breakforce, 1000 - 50.0f / 2) << "worn by the blast (50)";
  // The breakable keeps the blast's full force, radius and centre, not the share of 50 that
  // reached it.
  EXPECT_FLOAT_EQ(tough->breakForce, 100);
  EXPECT_FLOAT_EQ(tough->breakDist, 4);
  EXPECT_EQ(tough->breakPos, c);
  EXPECT_EQ(table->breakPos, c) << "reached through its leg";
  // The push shows in the body's velocity once physics has stepped. The vase stands on the -x side
  // of the blast, so it must move towards -x.
  world.Step(2);
  EXPECT_FLOAT_EQ(vase->hp, 50) << "a blast does not damage destroyables";
  EXPECT_LT(vase->GetComponent<engine::RigidBody>()->GetVelocity().x, -0.5f) << "it is pushed";
}

// Thick glass takes the blast's damage falling off with the distance to its centre: all of
// it at the centre, none at the radius or beyond (a wide pane can be reached from there).
struct GlassFalloffCase {
  // The damage is 8 * (1 - distance / 4), never below zero: 8 at the centre, 8 * (1 - 2/4) = 4
  // halfway, and 0 from distance 4 on.
  const char* name;
  float distance;  // from the blast to the pane's centre, with a radius of 4
  float damage;    // of a weapon damage of 8
};

class GlassFalloffTest : public WeaponBreakablesTest,
                         public ::testing::WithParamInterface<GlassFalloffCase> {};

TEST_P(GlassFalloffTest, ThickGlassTakesTheBlastsShare) {
  const GlassFalloffCase& k = GetParam();
  const Vec3 c{10, 0, 0};
  SceneObject* pane = world.Spawn("Thick Pane");
  pane->SetLayer(RigidGlass::RigidGlassLayer);
  pane->GetTransform().SetPosition(c + Vec3{k.distance, 0, 0});
  pane->AddComponent<engine::BoxCollider>()->size = {0.1f, 3, 20};  // reaches the blast
  auto* glass = pane->AddComponent<RigidGlass>();
  // Far more than the weapon's 8, so the glass survives and its hit points show the exact share
  // taken.
  glass->hp = 100;
  world.Step();
  TestWeapon* t = MakeTemplate("Grenade");
  t->data.Radius = 4;
  t->data.Force = 10;
  t->data.Damage = 8;
  TestWeapon* w = world->Instantiate(*t);
  w->GetTransform().SetPosition(c);
  w->Explode();
  EXPECT_NEAR(glass->hp, 100 - k.damage, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Distances, GlassFalloffTest,
    ::testing::Values(GlassFalloffCase{"centre", 0, 8}, GlassFalloffCase{"halfway", 2, 4},
                      GlassFalloffCase{"at_the_radius", 4, 0}, GlassFalloffCase{"beyond", 8, 0}),
    [](const ::testing::TestParamInfo<GlassFalloffCase>& p) { return std::string(p.param.name); });

// The chair's resistance is 3, yet a bullet at 9 and an arrow at 5 must not break it: the speed is
// not used as the force unscaled.
struct StrikeCase {
  const char* name;
  const char* weapon;  // "bullet", "arrow"
  float speed;
  bool breaks;
};

class StrikeTest : public WeaponBreakablesTest, public ::testing::WithParamInterface<StrikeCase> {};

TEST_P(StrikeTest, AProjectileBreaksWhatItStrikesHardEnough) {
  const StrikeCase& k = GetParam();
  Breakable* chair = MakeBreakable("Chair", {0, 0, -3}, 3);
  world.Step();
  // Any weapon name other than "arrow" launches a plain projectile.
  Projectile* p =
      std::string(k.weapon) == "arrow" ? Launch<Arrow>("Bow") : Launch<Projectile>("Pistol");
  p->OnCollisionEnter(Strike(chair->GetSceneObject(), k.speed));
  EXPECT_EQ(chair->broken, k.breaks);
}

INSTANTIATE_TEST_SUITE_P(Speeds, StrikeTest,
                         ::testing::Values(StrikeCase{"bullet_fast", "bullet", 70, true},
                                           StrikeCase{"bullet_slow", "bullet", 9, false},
                                           StrikeCase{"arrow_fast", "arrow", 32, true},
                                           StrikeCase{"arrow_slow", "arrow", 5, false}),
                         [](const ::testing::TestParamInfo<StrikeCase>& p) {
                           return std::string(p.param.name);
                         });

TEST_F(WeaponBreakablesTest, BulletsAndArrowsDamageDestroyablesAtTheContact) {
  Destroyable* vase = MakeDestroyable("Vase", {0, 0, -3});
  world.Step();
  // Damage to a destroyable equals the relative speed, for bullets and arrows alike: 50 - 20 = 30,
  // then 30 - 25 = 5.
  Launch<Projectile>("Pistol")->OnCollisionEnter(Strike(vase->GetSceneObject(), 20));
  EXPECT_FLOAT_EQ(vase->hp, 30);
  Launch<Arrow>("Bow")->OnCollisionEnter(Strike(vase->GetSceneObject(), 25));
  EXPECT_FLOAT_EQ(vase->hp, 5);
}

// A force of 150 gives 10 + 30 = 40, under the resistance of 50, which is worn by half of that to
// 30. A force of 250 gives 10 + 50 = 60, which breaks the crate and leaves its resistance at 0.
TEST_F(WeaponBreakablesTest, ARocketStrikesWithItsSpeedPlusAFifthOfItsForce) {
  struct Case {
    float force;
    float resistanceAfter;
    bool broken;
  };
  // Resistance 50, struck at 10 m/s: 10 + force / 5.
  for (const Case& k : {Case{150, 30, false}, Case{250, 0, true}}) {
    Breakable* crate = MakeBreakable("Crate", {0, 0, -3}, 50);
    world.Step();
    auto* rocket = Launch<ProjectileExplosiveImpact>("Rocket");
    // Set on the launched copy after it was initialised, so the strike must read the force at the
    // moment of impact.
    rocket->data.Force = k.force;
    rocket->OnCollisionEnter(Strike(crate->GetSceneObject(), 10));
    EXPECT_FLOAT_EQ(crate->_breakforce, k.resistanceAfter) << k.force;
    EXPECT_EQ(crate->broken, k.broken) << k.force;
    // The rocket goes off whether or not the crate broke. It does so at its far launch place, and
    // the expected resistance has no share of that blast in it.
    EXPECT_TRUE(rocket->HasExploded);
    // The next round puts its crate in the same spot, so this one is removed first; the step
    // carries the removal out.
    world->Destroy(crate->GetSceneObject());
    world.Step();
  }
}

}  // namespace
}  // namespace Brakkon::test
