// The shipped weapons against the shipped dummies, as a player meets them: how many pistol
// shots, arrows, rounds of the rapid-fire guns, shotgun pellets and saw blades to the head or
// the body kill, what a rocket's or a charge's blast close by does, and that a hit that hurts
// shows a splash of the dummy's colour.

#include "characters/character_hit_splash.h"
#include "characters_fixture.h"
#include "engine/content/resources.h"
#include "engine/render/particle_system.h"
#include "weapons/weapon_types.h"

namespace Brakkon::test {
namespace {

struct Attack {
  const char* name;
  const char* weapon;  // a weapon template
  const char* limb;    // a shot's limb; empty: the weapon's blast
  int count;           // shots or blasts
  float apart;         // seconds between them
  bool dead;
  float blastDistance = 1.0f;  // m from the dummy's root, for blasts
  bool oneFiring = false;      // all of them from one fire request (a shotgun's volley)
};

class WeaponDamage : public CharactersTest, public ::testing::WithParamInterface<Attack> {
 protected:
  WeaponDamage() {
    static bool registered = [] {
      RegisterWeaponTypes();
      return true;
    }();
    (void)registered;
  }

  /// A stand-in carrying the shipped weapon's data, so that nothing flies or explodes by
  /// itself.
  StandInWeapon* ShippedWeapon(const std::string& path) {
    engine::Resources& resources = world.UseAssets();
    const engine::Loaded<engine::SceneObject*> loaded = resources.LoadTemplate(path);
    EXPECT_TRUE(loaded) << loaded.error;
    if (!loaded) return nullptr;
    const Weapon* shipped = loaded.value->GetComponent<Weapon>();
    EXPECT_NE(shipped, nullptr) << path;
    if (!shipped) return nullptr;
    engine::SceneObject* o = world.Spawn("Shot");
    o->GetTransform().SetPosition({0, 1, -3});
    auto* w = o->AddComponent<StandInWeapon>();
    w->data = shipped->data;
    o->AddComponent<engine::BoxCollider>()->size = {0.05f, 0.05f, 0.05f};
    return w;
  }
};

TEST_P(WeaponDamage, KillsOrLeavesTheDummyAlive) {
  const Attack& a = GetParam();
  Character* c = SpawnDummy();
  ASSERT_NE(c, nullptr);
  StandInWeapon* weapon = ShippedWeapon(std::string("Weapons/") + a.weapon);
  ASSERT_NE(weapon, nullptr);
  const CharacterComponent* limb = nullptr;
  if (*a.limb) {
    engine::SceneObject* part = Limb(*c, a.limb);
    ASSERT_NE(part, nullptr) << a.limb;
    limb = part->GetComponent<CharacterComponent>();
    ASSERT_NE(limb, nullptr);
  }
  engine::Collider* root = c->GetComponent<engine::Collider>();
  if (a.oneFiring) Weapon::IncrementDamageId();
  for (int i = 0; i < a.count; ++i) {
    if (!a.oneFiring) Weapon::IncrementDamageId();  // every shot is its own fire request
    if (limb) {
      c->CollisionCheck(limb->GetTransform().GetPosition(), {0, 0, 70}, limb->damageMultiplier,
                        weapon->GetComponent<engine::Collider>());
    } else {
      const engine::Vec3 centre =
          c->GetTransform().GetPosition() + engine::Vec3{0, 1, -a.blastDistance};
      weapon->BreakApart(*root, centre);
    }
    world.Simulate(a.apart);
  }
  EXPECT_EQ(!c->IsAlive(), a.dead) << "hit points left: " << c->_currentHp;
}

// Shots 1.2 s apart land on a standing dummy (three within a second knock it down, and
// a dummy lying down takes no shots).
INSTANTIATE_TEST_SUITE_P(
    Shipped, WeaponDamage,
    ::testing::Values(
        Attack{"TwoPistolShotsToTheHeadLeaveItAlive", "Pistol", "Hips/Spine/Chest/Head", 2, 1.2f,
               false},
        Attack{"ThreePistolShotsToTheHeadKill", "Pistol", "Hips/Spine/Chest/Head", 3, 1.2f, true},
        Attack{"FivePistolShotsToTheChestLeaveItAlive", "Pistol", "Hips/Spine/Chest", 5, 1.2f,
               false},
        Attack{"SixPistolShotsToTheChestKill", "Pistol", "Hips/Spine/Chest", 6, 1.2f, true},
        Attack{"SixPistolShotsToALegKill", "Pistol", "Hips/ThighL", 6, 1.2f, true},
        Attack{"ThreeQuickPistolShotsToTheChestKnockItDownAlive", "Pistol", "Hips/Spine/Chest", 3,
               0.3f, false},
        Attack{"ARocketAMetreAwayKills", "Rocket", "", 1, 0.5f, true},
        Attack{"ARocketAtTheEdgeOfItsReachKills", "Rocket", "", 1, 0.5f, true, 2.5f},
        Attack{"ARocketThatHitsTheHeadKills", "Rocket", "Hips/Spine/Chest/Head", 1, 0.5f, true},
        // An arrow to the head kills; two to the body do.
        Attack{"AnArrowToTheHeadKills", "Bow", "Hips/Spine/Chest/Head", 1, 1.2f, true},
        Attack{"AnArrowToTheChestLeavesItAlive", "Bow", "Hips/Spine/Chest", 1, 1.2f, false},
        Attack{"TwoArrowsToTheChestKill", "Bow", "Hips/Spine/Chest", 2, 1.2f, true},
        Attack{"TwoArrowsToALegKill", "Bow", "Hips/ThighL", 2, 1.2f, true},
        // The machine gun and the minigun share their rounds. The third hit within a second
        // knocks a dummy down, and one lying down takes no more: a short burst kills with
        // its first three.
        Attack{"TwoQuickRoundsToTheChestLeaveItAlive", "Bullets/Bullet", "Hips/Spine/Chest", 2,
               0.12f, false},
        Attack{"AMachineGunBurstToTheChestKills", "Bullets/Bullet", "Hips/Spine/Chest", 3, 0.12f,
               true},
        Attack{"AMinigunBurstToALegKills", "Bullets/Bullet", "Hips/ThighR", 3, 0.06f, true},
        Attack{"TwoRoundsToTheHeadKill", "Bullets/Bullet", "Hips/Spine/Chest/Head", 2, 0.12f, true},
        // A volley's pellets land together: two in the body kill, as does one in the head.
        Attack{"OnePelletLeavesItAlive", "Bullets/Pellet", "Hips/Spine/Chest", 1, 0, false, 1,
               true},
        Attack{"TwoPelletsOfAVolleyKill", "Bullets/Pellet", "Hips/Spine/Chest", 2, 0, true, 1,
               true},
        Attack{"APelletToTheHeadKills", "Bullets/Pellet", "Hips/Spine/Chest/Head", 1, 0, true, 1,
               true},
        // The ripper's blade: like an arrow.
        Attack{"ABladeToTheHeadKills", "Ripper", "Hips/Spine/Chest/Head", 1, 1.2f, true},
        Attack{"ABladeToTheChestLeavesItAlive", "Ripper", "Hips/Spine/Chest", 1, 1.2f, false},
        Attack{"TwoBladesToTheChestKill", "Ripper", "Hips/Spine/Chest", 2, 1.2f, true},
        // A charge's blast within reach kills, as a rocket's does.
        Attack{"AGrenadeAMetreAwayKills", "Grenade", "", 1, 0.5f, true},
        Attack{"AGrenadeAtTheEdgeOfItsReachKills", "Grenade", "", 1, 0.5f, true, 2.5f},
        Attack{"AnImpactBombAMetreAwayKills", "ImpactBomb", "", 1, 0.5f, true},
        Attack{"AStickyBombAMetreAwayKills", "StickyBomb", "", 1, 0.5f, true},
        Attack{"ARemoteBombAMetreAwayKills", "RemoteBomb", "", 1, 0.5f, true}),
    [](const ::testing::TestParamInfo<Attack>& row) { return std::string(row.param.name); });

TEST_F(WeaponDamage, AHitThatHurtsSplashesTheDummysColour) {
  Character* c = SpawnDummy();
  ASSERT_NE(c, nullptr);
  StandInWeapon* weapon = ShippedWeapon("Weapons/Pistol");
  ASSERT_NE(weapon, nullptr);
  std::vector<CharacterHitSplash*> splashes;
  c->GetSceneObject().GetComponentsInChildren(splashes);
  ASSERT_EQ(splashes.size(), 1u);
  auto* particles = splashes[0]->GetComponent<engine::ParticleSystem>();
  ASSERT_NE(particles, nullptr);
  EXPECT_EQ(particles->ParticleCount(), 0);

  const engine::Vec3 chest = Limb(*c, "Hips/Spine/Chest")->GetTransform().GetPosition();
  Weapon::IncrementDamageId();
  c->CollisionCheck(chest, {0, 0, 70}, 1, weapon->GetComponent<engine::Collider>());
  EXPECT_GT(particles->ParticleCount(), 0) << "a hit that hurts shows";
  ASSERT_NE(c->_data.Get(), nullptr);
  const engine::Color colour = c->_data->_colour;
  EXPECT_EQ(particles->startColor.r, colour.r);
  EXPECT_EQ(particles->startColor.g, colour.g);
  EXPECT_EQ(particles->startColor.b, colour.b);
  EXPECT_LT(engine::Vec3::Distance(particles->GetTransform().GetPosition(), chest), 0.01f);
  EXPECT_EQ(CountEvents("character_flinch"), 1) << "and the dummy flinches";

  // A plain object's knock hurts nothing and shows nothing.
  world.Simulate(1.5);
  ASSERT_EQ(particles->ParticleCount(), 0);
  c->CollisionCheck(chest, {0, 0, 3}, 1, floor->GetComponent<engine::BoxCollider>());
  EXPECT_EQ(particles->ParticleCount(), 0);
}

}  // namespace
}  // namespace Brakkon::test
