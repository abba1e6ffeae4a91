// The weapon base: explosion, blast rules, removal, customised force and radius, timed
// removal, and the event log of a firing.

#include "weapons/weapon.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "destruction/breakable.h"
#include "destruction/rigid_glass.h"
#include "engine/audio/audio_clip.h"
#include "engine/content/resources.h"
#include "engine/core/event_log.h"
#include "engine/testing/event_log_capture.h"
#include "platform/camera_shake/camera_shaker.h"
#include "services/audio_controller.h"
#include "services/object_pool_manager.h"
#include "services/poolable.h"
#include "tests/weapons/weapons_fixture.h"
#include "world/room_controller.h"

namespace Brakkon::test {
namespace {

using engine::SceneObject;
using engine::Vec3;
using WeaponType = Weapon::WeaponType;

// Adds direct spawning and pushable boxes to the weapons room. Weapons made by Spawn do not pass
// through the controller, so a test can explode or time one without selecting or firing it.
class WeaponTest : public WeaponsFixture {
 protected:
  /// A live, unmanaged instance of a fresh template, placed at `where`.
  TestWeapon* Spawn(const std::string& name, Vec3 where, float radius = 2, float force = 100) {
    // Radius and force are set on the template before it is instantiated, so the live copy starts
    // with them. MakeTemplate sets MaxAmmo to 0, so no ammunition is counted.
    TestWeapon* t = MakeTemplate(name);
    t->data.Radius = radius;
    t->data.Force = force;
    TestWeapon* w = world->Instantiate(*t);
    w->GetTransform().SetPosition(where);
    return w;
  }
  /// A dynamic 0.5 m box without gravity, so only the blast moves it.
  engine::RigidBody* Box(const std::string& name, Vec3 where, float mass = 1, int layer = 0,
                         const std::string& tag = "Untagged") {
    SceneObject* o = world.Spawn(name);
    o->SetLayer(layer);
    o->SetTag(tag);
    o->GetTransform().SetPosition(where);
    o->AddComponent<engine::BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
    auto* rb = o->AddComponent<engine::RigidBody>();
    rb->mass = mass;
    rb->useGravity = false;
    // With no angular drag and no gravity, what a test reads from the body afterwards is the
    // effect of the blast.
    rb->angularDrag = 0;
    return rb;
  }
};

TEST_F(WeaponTest, BlastGivesEachColliderExactlyOneRule) {
  // Centre (10, 0, 0), radius 2, force 100: a push in force mode changes a body's velocity by
  // F (1 - d / r) dt / m during the one physics step that follows.
  const Vec3 c{10, 0, 0};
  struct Case {
    const char* name;
    Vec3 offset;
    float mass;
    int layer;
    const char* tag;
    // Zero means that the push must leave this collider alone, either because it is out of reach
    // or because its layer or tag puts it under another rule.
    float expectedSpeed;  // m/s, away from the centre
  };
  // Read from the clock, so the expected speeds follow the physics step in use instead of assuming
  // one.
  const float dt = world->GetClock().FixedDeltaTime();
  // At distance 1 of radius 2 the factor is 1 - 1/2 = 0.5, at 1.5 it is 0.25, and mass 2 halves
  // the result. With a step of 0.02 s the loose box would get 100 * 0.5 * 0.02 = 1 m/s. The last
  // four boxes lie about 1 m from the centre, well within reach, so their zero comes from the
  // layer or tag and not from distance. No two boxes overlap, so contacts add no speed of their
  // own.
  const std::vector<Case> cases = {
      {"loose box", {1, 0, 0}, 1, 0, "Untagged", 100 * 0.5f * dt},
      {"farther box", {0, 1.5f, 0}, 1, 0, "Untagged", 100 * 0.25f * dt},
      {"heavy box", {-1, 0, 0}, 2, 0, "Untagged", 100 * 0.5f * dt / 2},
      {"outside", {0, 0, 3}, 1, 0, "Untagged", 0},
      {"breakable without Breakable",
       {0, -1, 0},
       1,
       Breakable::breakableObjectLayer,
       "Untagged",
       0},
      {"pane without BreakableSurface", {0, 0, -1}, 1, 0, "Glass", 0},
      {"ragdoll", {0.7f, 0.7f, 0}, 1, 0, "Ragdoll", 0},
      {"rigid glass", {-0.7f, 0.7f, 0}, 1, RigidGlass::RigidGlassLayer, "Untagged", 0},
  };
  // Kept in the same order as the cases, because the checks below pair the two by index.
  std::vector<engine::RigidBody*> bodies;
  for (const Case& k : cases)
    bodies.push_back(Box(k.name, c + k.offset, k.mass, k.layer, k.tag));
  world.Step();

  TestWeapon* w = Spawn("Rocket", c);
  w->Explode();
  // The push shows in the velocity after a physics step has run. With gravity off, the speed can
  // still be read some frames later.
  world.Step(4);
  for (size_t i = 0; i < cases.size(); ++i) {
    const Vec3 v = bodies[i]->GetVelocity();
    const Vec3 away = cases[i].offset.Normalized();
    // The dot product is the speed along the line from the centre; a pull inwards would make it
    // negative and fail.
    EXPECT_NEAR(Vec3::Dot(v, away), cases[i].expectedSpeed, 0.02f) << cases[i].name;
    // What remains after taking out the outward part is sideways motion, which must be practically
    // nil.
    EXPECT_NEAR((v - away * Vec3::Dot(v, away)).Length(), 0.0f, 1e-3f) << cases[i].name;
  }
}

TEST_F(WeaponTest, ExplodingTwicePlaysOneEffectOneSoundAndOneBlast) {
  SceneObject* poolObject = world.Spawn("Pools");
  poolObject->AddComponent<ObjectPoolManager>();
  auto* effect = world->CreateTemplate("Explosion")->AddComponent<Poolable>();
  // With three copies in the pool, a second effect would find a free one and show up in the count
  // of active children.
  effect->initialPoolCapacity = 3;
  SceneObject* audioObject = world.Spawn("Audio");
  audioObject->AddComponent<AudioController>();
  // The pool and audio components get a frame to start before the explosion uses them.
  world.Step();
  ASSERT_NE(AudioController::Controller.Get(), nullptr);

  engine::RigidBody* box = Box("box", {10, 1, 0});
  world.Step();
  TestWeapon* w = Spawn("Rocket", {10, 0, 0});
  w->data.ExplosionParticleEffect = effect;
  w->data.ExplosionAudio = std::make_shared<engine::AudioClip>("boom", std::vector<float>{0}, 8000);
  // Both calls fall in one frame, before any removal, so the second one must be stopped by the
  // weapon itself; HasExploded stays true after the first.
  w->Explode();
  w->Explode();
  EXPECT_TRUE(w->HasExploded);
  // This count belongs to the current frame, so it is read before the world steps on.
  EXPECT_EQ(AudioController::SoundsForFrame(), 1);
  int active = 0;
  // Idle pooled copies are children of the pool as well, so the active ones are picked out.
  for (engine::Transform* child : poolObject->GetTransform().Children())
    if (child->GetSceneObject().IsActiveSelf()) {
      ++active;
      EXPECT_EQ(child->GetPosition(), (Vec3{10, 0, 0})) << "the effect is moved to the weapon";
    }
  EXPECT_EQ(active, 1);
  world.Step(4);
  const float dt = world->GetClock().FixedDeltaTime();
  // The box is 1 m above the centre, half the radius, which gives 100 * 0.5 * dt. A second blast
  // would double that.
  EXPECT_NEAR(box->GetVelocity().y, 100 * 0.5f * dt, 0.02f) << "pushed once";
}

TEST_F(WeaponTest, ExplosionRemovesANonHoldWeaponOneFrameLater) {
  TestWeapon* t = Select("Rocket");
  // Set after the selection and still effective, because the live instance is made from the
  // template when the weapon is fired.
  t->explodeOnUse = true;
  std::vector<uint64_t> removedFrames;
  engine::ScopedSubscription s = Weapon::onWeaponRemovedE.Listen(
      [&](Weapon*) { removedFrames.push_back(engine::Time::FrameCount()); });
  controller->FireWeapon({});
  const uint64_t fired = engine::Time::FrameCount();
  // A Ref turns false once its object is destroyed, so it can be tested after the step, where a
  // plain pointer would dangle.
  engine::Ref<Weapon> instance = controller->InstantiatedWeapon();
  EXPECT_TRUE(removedFrames.empty());
  world.Step();
  // Ends the listening before the second shot, so that its removal cannot add to the recorded
  // frames.
  s.Reset();
  // Comparing the whole vector checks two things at once: one removal, and in the frame right
  // after the shot.
  EXPECT_EQ(removedFrames, std::vector<uint64_t>{fired + 1});
  EXPECT_FALSE(instance) << "destroyed at the end of that frame";
  EXPECT_EQ(controller->ActiveWeaponCountInScene(), 0);
  controller->FireWeapon({});
  // The first instance no longer counts against the limit, so the second FireWeapon makes and uses
  // a new one. The count covers both shots because the recorded calls are static and are cleared
  // by the fixture's constructor.
  EXPECT_EQ(TestWeapon::Count("use"), 2) << "the limit of one frees up";
}

TEST_F(WeaponTest, HoldToFireWeaponIsNotRemovedByTheBaseExit) {
  TestWeapon* t = MakeTemplate("Laser", WeaponType::HOLDTOFIRE);
  TestWeapon* w = world->Instantiate(*t);
  int removed = 0;
  engine::ScopedSubscription s = Weapon::onWeaponRemovedE.Listen([&](Weapon*) { ++removed; });
  // The qualified name bypasses virtual dispatch. A plain call would reach TestWeapon's override,
  // which removes a hold-to-fire weapon itself and would hide what the base does.
  w->Weapon::OnExitWeapon();
  s.Reset();
  EXPECT_EQ(removed, 0);
}

TEST_F(WeaponTest, ExplosionShakesTheMainCameraUnlessTheDataSaysNo) {
  auto* shaker = camera->GetSceneObject().AddComponent<platform::CameraShaker>();
  world.Step();
  // The quiet weapon goes first, so the shake counted after the loud one can be nobody else's.
  TestWeapon* quiet = Spawn("Quiet", {10, 0, 0}, 2, 800);
  quiet->data.ShakeCamera = false;
  quiet->Explode();
  EXPECT_EQ(shaker->ShakeCount(), 0);

  // With oxygen in the room, a weapon that explodes differently without it looks the same.
  TestWeapon* loud = Spawn("Loud", {10, 0, 0}, 2, 800);
  loud->data.ExplodeWithNoOxygen = false;
  loud->Explode();
  // An ASSERT, because the next line reads element 0 and must not run on an empty list.
  ASSERT_EQ(shaker->ShakeCount(), 1);
  // The shake grows with the force: 800 / 400 gives a magnitude of 2.
  EXPECT_FLOAT_EQ(shaker->Shakes()[0].Magnitude(), 800.0f / 400.0f);
}

// Once the space window has let the room's air out, a weapon that cannot explode without
// oxygen shows its no-oxygen effect and shakes nothing; its sound plays and its blast is whole.
struct OxygenCase {
  // Also becomes the suffix of the test's name, so it must be unique and made of letters, digits
  // or underscores.
  const char* name;
  bool oxygenRemoved;
  bool explodeWithNoOxygen;
  // True just where the air is gone and the weapon may not explode without it; that is also the
  // case with no shake.
  bool noOxygenEffect;  // which effect shows
  int shakes;
};

// Runs the same explosion once per row of the table below, with the helpers of WeaponTest.
class NoOxygenExplosionTest : public WeaponTest,
                              public ::testing::WithParamInterface<OxygenCase> {};

TEST_P(NoOxygenExplosionTest, PicksItsEffectAndShakeByTheRoomsAir) {
  const OxygenCase& c = GetParam();
  auto* shaker = camera->GetSceneObject().AddComponent<platform::CameraShaker>();
  SceneObject* poolObject = world.Spawn("Pools");
  poolObject->AddComponent<ObjectPoolManager>();
  auto* fire = world->CreateTemplate("Fireball")->AddComponent<Poolable>();
  auto* puff = world->CreateTemplate("Puff")->AddComponent<Poolable>();
  SceneObject* audioObject = world.Spawn("Audio");
  audioObject->AddComponent<AudioController>();
  engine::RigidBody* box = Box("box", {10, 1, 0});
  world.Step();

  // The flag is static and outlives this test's world, so it is raised just for the explosion. No
  // ASSERT stands between here and the reset, so a failing check cannot leave it set for later
  // tests.
  RoomController::OxygenRemoved = c.oxygenRemoved;
  TestWeapon* w = Spawn("Rocket", {10, 0, 0});
  w->data.ExplodeWithNoOxygen = c.explodeWithNoOxygen;
  w->data.ExplosionParticleEffect = fire;
  w->data.NoOxygenExplosionParticleEffect = puff;
  w->data.ExplosionAudio = std::make_shared<engine::AudioClip>("boom", std::vector<float>{0}, 8000);
  w->Explode();
  RoomController::OxygenRemoved = false;

  int fires = 0, puffs = 0;
  for (engine::Transform* child : poolObject->GetTransform().Children()) {
    if (!child->GetSceneObject().IsActiveSelf()) continue;
    // The comparison adds 0 or 1. Searching for the template's name as a part also finds pooled
    // copies whose names have something added.
    fires += child->GetSceneObject().GetName().find("Fireball") != std::string::npos;
    puffs += child->GetSceneObject().GetName().find("Puff") != std::string::npos;
  }
  EXPECT_EQ(puffs, c.noOxygenEffect ? 1 : 0);
  EXPECT_EQ(fires, c.noOxygenEffect ? 0 : 1);
  EXPECT_EQ(shaker->ShakeCount(), c.shakes);
  EXPECT_EQ(AudioController::SoundsForFrame(), 1) << "the sound plays also without oxygen";
  world.Step(4);
  // A lower bound is enough here: the full push is 100 * 0.5 * dt, which is 1 m/s for a step of
  // 0.02 s.
  EXPECT_GT(box->GetVelocity().y, 0.5f) << "the blast is whole";
}

// The lambda names each instance after its row, so a failure reports WithoutAir and not an index.
INSTANTIATE_TEST_SUITE_P(
    Air, NoOxygenExplosionTest,
    ::testing::Values(OxygenCase{"WithAir", false, false, false, 1},
                      OxygenCase{"WithoutAir", true, false, true, 0},
                      OxygenCase{"WithoutAirButExplodesAnyway", true, true, false, 1}),
    [](const ::testing::TestParamInfo<OxygenCase>& p) { return std::string(p.param.name); });

TEST_F(WeaponTest, CustomisedForceAndRadiusApplyOnlyWhenTheDataAllowsThem) {
  TestWeapon* open = MakeTemplate("Grenade");
  open->data.Force = 100;
  open->data.Radius = 1;
  TestWeapon* closed = MakeTemplate("Rocket");
  // Copies the whole record and then changes one field, so the two weapons differ in nothing but
  // whether customisation is allowed.
  closed->data = open->data;
  closed->data.CustomisationOption = CustomisationOption::DISABLED;
  controller->SelectWeapon(open);
  EXPECT_FLOAT_EQ(open->Force(), 100) << "no customisation values yet";
  // Force first, then radius.
  controller->customisationValues = {500, 3};
  controller->customisationValuesAvailable = true;
  // The template itself answers with the new value, so Force() and Radius() look at the controller
  // at each call and store nothing.
  EXPECT_FLOAT_EQ(open->Force(), 500);
  EXPECT_FLOAT_EQ(open->Radius(), 3);
  EXPECT_FLOAT_EQ(closed->Force(), 100);
  EXPECT_FLOAT_EQ(closed->Radius(), 1);
  controller->SelectWeapon(closed);
  // The values are still available, but the selection has moved on, so the open weapon falls back
  // to its own 100.
  EXPECT_FLOAT_EQ(open->Force(), 100) << "the values belong to the selected weapon";
}

struct TimedCase {
  float timeScale;
  // The two times bracket the moment of removal: still there at the first, gone by the second.
  double notYet, done;  // real seconds
};

// Checks that the wait counts game time, by running it at normal speed and in slow motion.
class TimedRemovalTest : public WeaponTest, public ::testing::WithParamInterface<TimedCase> {};

TEST_P(TimedRemovalTest, RemovesAfterTimeToRemoveGameSeconds) {
  world->GetClock().maximumDeltaTime = 1;
  TestWeapon* w = Spawn("Arrow", {10, 0, 0});
  int removed = 0;
  engine::ScopedSubscription s = Weapon::onWeaponRemovedE.Listen([&](Weapon*) { ++removed; });
  world->GetClock().SetTimeScale(GetParam().timeScale);
  // The routine is started by hand, so the removal under test comes from the timer and not from a
  // use or an explosion.
  w->StartRoutine(w->TimedRemoval());
  world.Simulate(GetParam().notYet);
  EXPECT_EQ(removed, 0);
  // Simulates the remainder, so that the total is exactly `done` seconds: 3.9 and then 0.2 makes
  // 4.1.
  world.Simulate(GetParam().done - GetParam().notYet);
  EXPECT_EQ(removed, 1);
  s.Reset();
  world->GetClock().SetTimeScale(1);
}

// Four game seconds last 4 real seconds at scale 1 and 4 / 0.5 = 8 at half speed; each pair leaves
// 0.1 s on either side.
INSTANTIATE_TEST_SUITE_P(NormalAndSlowMotion, TimedRemovalTest,
                         ::testing::Values(TimedCase{1.0f, 3.9, 4.1}, TimedCase{0.5f, 7.9, 8.1}));

TEST_F(WeaponTest, FiringIsWrittenToTheEventLog) {
  engine::testing::EventLogCapture eventLog;
  TestWeapon* t = MakeTemplate("Rocket");
  // The magazine is read when the weapon is selected, so MaxAmmo must be set before SelectWeapon.
  // With one round, the single shot empties it and brings the reload event too.
  t->data.MaxAmmo = 1;
  t->data.ReloadTime = 0.1f;
  t->useAmmo = true;
  t->explodeOnUse = true;
  controller->SelectWeapon(t);
  controller->FireWeapon({});
  // The removal comes a frame after the explosion, so the log is read after several steps.
  world.Step(12);
  const std::string log = eventLog.Text();
  for (const char* name : {"weapon_selected", "weapon_fired", "ammo", "reload_started", "explosion",
                           "weapon_removed"}) {
    const std::string key = std::string("\"") + name + "\"";
    EXPECT_NE(log.find(key), std::string::npos) << name << " in\n" << log;
  }
  EXPECT_NE(log.find("\"Rocket\""), std::string::npos);
}

TEST_F(WeaponTest, WeaponTemplatesLoadFromContentFilesAndBrokenOnesAreRefusedClearly) {
  // The loader finds component types by name, so TestWeapon has to be registered before a file can
  // mention it.
  engine::ComponentTypes::Register<TestWeapon>();
  const std::filesystem::path root =
      std::filesystem::path(::testing::TempDir()) / "weapons_content_test";
  std::filesystem::create_directories(root / "Weapons");
  // The temporary stream is closed at the end of the statement, so the file is complete on disk
  // before the loader opens it.
  std::ofstream(root / "Weapons" / "Laser.json") << R"({"name": "Laser", "components": [
      {"type": "TestWeapon", "weaponType": "HOLDTOFIRE", "IsScoped": true, "timeToRemove": 2,
       "data": {"MaxAmmo": 0, "Radius": 1.5, "CustomisationOption": "DISABLED"}}]})";
  // Two mistakes on purpose: HOLD is not one of the weapon types, and Radius is text where a
  // number belongs.
  std::ofstream(root / "Weapons" / "Broken.json") << R"({"name": "Broken", "components": [
      {"type": "TestWeapon", "weaponType": "HOLD", "data": {"Radius": "big"}}]})";
  engine::Resources& resources = world.UseAssets(root);

  const engine::Loaded<SceneObject*> laser = resources.LoadTemplate("Weapons/Laser");
  ASSERT_TRUE(laser) << laser.error;
  const auto* w = laser.value->GetComponent<TestWeapon>();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->weaponType, WeaponType::HOLDTOFIRE);
  EXPECT_TRUE(w->IsScoped);
  EXPECT_FLOAT_EQ(w->timeToRemove, 2);
  EXPECT_FLOAT_EQ(w->data.Radius, 1.5f);
  EXPECT_FLOAT_EQ(w->data.Force, 100) << "fields left out keep their defaults";
  EXPECT_EQ(w->data.CustomisationOption, CustomisationOption::DISABLED);

  const engine::Loaded<SceneObject*> broken = resources.LoadTemplate("Weapons/Broken");
  EXPECT_FALSE(broken);
  EXPECT_NE(broken.error.find("weaponType"), std::string::npos) << broken.error;
  // Both fields must be named in one message, so the loader may not stop at the first mistake it
  // meets.
  EXPECT_NE(broken.error.find("Radius"), std::string::npos) << broken.error;
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace Brakkon::test
