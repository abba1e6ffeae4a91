// The rapid-fire guns with real physics and the shipped templates: the rate counted in
// physics steps, holds and releases through the input, ammunition and reload, the shotgun's
// volley and spread, and bullet pools that a held minigun does not make grow.

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/engine.h"
#include "services/object_pool_manager.h"
#include "tests/weapons/arsenal_fixture.h"
#include "weapons/projectile_multishot.h"
#include "weapons/projectile_multishot_bullet.h"

namespace Brakkon::test {
namespace {

using engine::Vec3;

class MultishotTest : public ArsenalFixture {
 protected:
  int Launched() const { return static_cast<int>(Events("bullet_launched").size()); }
  int PlayedSounds(const std::string& clip) const {
    int n = 0;
    for (const std::string& line : Events("sound"))
      n += line.find("\"clip\":\"" + clip + "\"") != std::string::npos &&
           line.find("\"played\"") != std::string::npos;
    return n;
  }
};

struct RateCase {
  const char* name;
  float fireRate;
  int stepsBetweenShots;
};

class FireRateTest : public MultishotTest, public ::testing::WithParamInterface<RateCase> {};

// Used once per physics step of 0.02 s, a gun fires on the first step whose accumulated time
// is strictly above its rate.
TEST_P(FireRateTest, AShotNeedsMoreThanTheRateInPhysicsSteps) {
  auto* gun = Template<ProjectileMultishot>("Weapons/MachineGun");
  ASSERT_NE(gun, nullptr);
  gun->data.FireRate = GetParam().fireRate;
  controller->SelectWeapon(gun);
  auto* instance = world->Instantiate(*gun);
  ASSERT_EQ(engine::Time::FixedDeltaTime(), 0.02f);
  std::vector<int> shotSteps;
  for (int step = 1; step <= 40; ++step) {
    const int before = Launched();
    instance->FixedUpdate();
    instance->OnInitialiseWeapon(HitAt({0, 1, 0}));
    instance->OnUseWeapon();
    if (Launched() > before) shotSteps.push_back(step);
  }
  ASSERT_GE(shotSteps.size(), 3u);
  EXPECT_EQ(shotSteps[0], GetParam().stepsBetweenShots);
  for (size_t i = 1; i < shotSteps.size(); ++i)
    EXPECT_EQ(shotSteps[i] - shotSteps[i - 1], GetParam().stepsBetweenShots);
}

INSTANTIATE_TEST_SUITE_P(Rates, FireRateTest,
                         ::testing::Values(RateCase{"Tenth", 0.1f, 6},
                                           RateCase{"Twentieth", 0.05f, 3},
                                           RateCase{"Slow", 0.15f, 8}),
                         [](const auto& p) { return std::string(p.param.name); });

// A held minigun fires through the real input path at its rate while the finger is down, and
// stops with its spin-down when it is lifted; the machine gun stops without a sound.
TEST_F(MultishotTest, HeldMinigunFiresAtItsRateUntilReleasedThenSpinsDown) {
  auto* minigun = Template<ProjectileMultishot>("Weapons/Minigun");
  ASSERT_NE(minigun, nullptr);
  minigun->data.MaxAmmo = 0;  // no reload in the way
  controller->SelectWeapon(minigun);
  world.Press(kCentre);
  world.Simulate(1.2);
  world.Release(kCentre);
  world.Step();
  const int held = Launched();
  // Shots every 0.06 s of steps (rate 0.05), two bullets each, the first 0.06 s in.
  EXPECT_GE(held, 2 * 18);
  EXPECT_LE(held, 2 * 20);
  EXPECT_EQ(PlayedSounds("minigun_spin_up"), 1);
  EXPECT_EQ(PlayedSounds("minigun_spin_down"), 1);
  world.Simulate(0.5);
  EXPECT_EQ(Launched(), held) << "nothing after the release";
  EXPECT_EQ(Live(), 1) << "one gun, kept for the next hold";

  controller->SelectWeapon(Template<ProjectileMultishot>("Weapons/MachineGun"));
  world.Press(kCentre);
  world.Simulate(0.5);
  world.Release(kCentre);
  world.Step();
  EXPECT_GT(Launched(), held);
  EXPECT_EQ(PlayedSounds("minigun_spin_down"), 1) << "the machine gun stops silently";
}

// With a magazine of 10 the minigun stops after ten shots, plays its spin-down with forced
// pitch, reloads, and fires again once the reload is over while still held.
TEST_F(MultishotTest, MinigunEmptiesItsMagazineSpinsDownAndReloads) {
  auto* minigun = Template<ProjectileMultishot>("Weapons/Minigun");
  minigun->data.MaxAmmo = 10;
  minigun->data.ReloadTime = 1;
  minigun->_objectsToSpawn = 1;
  controller->SelectWeapon(minigun);
  world.Press(kCentre);
  world.Simulate(1.5);
  EXPECT_EQ(Launched(), 10);
  EXPECT_TRUE(controller->IsReloading());
  EXPECT_FALSE(Events("reload_started").empty());
  bool forced = false;
  for (const std::string& line : Events("sound"))
    forced = forced || (line.find("minigun_spin_down") != std::string::npos &&
                        line.find("\"result\":\"played\"") != std::string::npos);
  EXPECT_TRUE(forced);
  world.Simulate(1.0);
  EXPECT_GT(Launched(), 10) << "fires again after the reload while held";
  world.Release(kCentre);
}

TEST_F(MultishotTest, ShotgunVolleyIsEightPelletsInsideTheSpreadOneRoundAndTheGunGoes) {
  auto* shotgun = Template<ProjectileMultishot>("Weapons/Shotgun");
  ASSERT_NE(shotgun, nullptr);
  shotgun->_horizontalSpread = 1;
  shotgun->_verticalSpread = 1;
  controller->SelectWeapon(shotgun);
  const int rounds = controller->SelectedWeaponCurrentAmmo;
  const engine::RaycastHit hit = HitAt({0, 1, 0});
  controller->FireWeapon(hit);
  EXPECT_EQ(Launched(), 8);
  EXPECT_EQ(controller->SelectedWeaponCurrentAmmo, rounds - 1);
  std::vector<ProjectileMultishotBullet*> pellets;
  world->FindObjectsOfType(pellets);
  ASSERT_EQ(pellets.size(), 8u);
  for (const ProjectileMultishotBullet* pellet : pellets) {
    const Vec3 off = pellet->Target - hit.point;
    EXPECT_FLOAT_EQ(off.z, 0);
    EXPECT_LE(off.x * off.x / 0.25f + off.y * off.y / 0.25f, 1.0001f);
  }
  world.Step();
  EXPECT_EQ(Live(), 0) << "the shotgun removed itself after its volley";
  // The pellets strike the wall and go back to their pool.
  ASSERT_TRUE(StepUntil([&] {
    std::vector<ProjectileMultishotBullet*> flying;
    world->FindObjectsOfType(flying);
    return flying.empty();
  }));
}

TEST_F(MultishotTest, SpreadOffsetsStayInsideTheEllipseInTheWorldsXAndY) {
  for (int i = 0; i < 500; ++i) {
    const Vec3 off = ProjectileMultishot::SpreadOffset(2, 1);
    EXPECT_EQ(off.z, 0);
    EXPECT_LE(off.x * off.x / 1.0f + off.y * off.y / 0.25f, 1.0001f);
  }
}

// The shipped bullet pool holds everything a held minigun has in flight at once.
TEST_F(MultishotTest, HeldMinigunDoesNotGrowItsBulletPool) {
  auto* minigun = Template<ProjectileMultishot>("Weapons/Minigun");
  minigun->data.MaxAmmo = 0;
  controller->SelectWeapon(minigun);
  Poolable* bullet = minigun->_bulletObj.Get();
  ASSERT_NE(bullet, nullptr);
  world.Press(kCentre);
  world.Simulate(3.0);
  world.Release(kCentre);
  const auto* pool = ObjectPoolManager::instance->FindPool(*bullet);
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(static_cast<int>(pool->GetAll().size()), bullet->initialPoolCapacity);
  EXPECT_GT(Launched(), 80);
}

}  // namespace
}  // namespace Brakkon::test
