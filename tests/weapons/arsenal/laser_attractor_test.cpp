// The laser and the attractor with the shipped templates: what the laser's sparks do to each
// kind of target, the beam's hold and release, and the attractor's pull, its reach and depth.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "characters/character.h"
#include "destruction/breakable.h"
#include "destruction/breakable_surface.h"
#include "destruction/rigid_glass.h"
#include "destruction/voxel_wall.h"
#include "engine/core/time.h"
#include "engine/render/particle_system.h"
#include "tests/weapons/arsenal/arsenal_fixture.h"
#include "weapons/attractor.h"
#include "weapons/laser.h"
#include "weapons/laser_impact.h"

namespace Brakkon::test {
namespace {

using engine::SceneObject;
using engine::Vec3;

// Fires the laser through the weapon controller and reads the effect on the live instance or on
// what stands in the room. `laser` is what Select returned and supplies the template's data, while
// beam and spark checks go through Instance<Laser>(), which has something to return once a hold
// has fired. Hold advances one frame per call, so a sequence of holds without a release is one
// continuous beam. The members are public because the spark cases' lambdas use them from outside
// the class.
class LaserTest : public ArsenalFixture {
 public:
  LaserTest() {
    // A failed cast leaves `laser` null and is reported by EXPECT, since the fatal ASSERT macros
    // cannot be used in a constructor.
    laser = dynamic_cast<Laser*>(Select("Weapons/Laser"));
    EXPECT_NE(laser, nullptr);
  }
  /// Holds the laser for one frame aimed at `point`.
  void Hold(Vec3 point, engine::Collider* collider = nullptr) {
    controller->FireWeapon(HitAt(point, collider));
    world.Step();
  }
  // Null until a hold has made a live laser, and also when that laser has no impact particles, so
  // callers check it before use.
  LaserImpact* Impact() {
    Laser* live = Instance<Laser>();
    return live && live->ImpactParticles() ? live->ImpactParticles()->GetComponent<LaserImpact>()
                                           : nullptr;
  }
  // An unbroken pane counts as one surface and its pieces count separately, so a result above one
  // means that it fractured.
  int Panes() {
    std::vector<BreakableSurface*> found;
    world->FindObjectsOfType(found);
    return static_cast<int>(found.size());
  }

  Laser* laser = nullptr;
  // Set by StrikesByItsKindOfTarget just before the first strike and read by the wall case; it
  // stays 0 for the other targets.
  float wallDensity = 0;
};

TEST_F(LaserTest, AHoldRunsTheBeamAndSparksOnOneInstanceAndTheReleaseStopsThem) {
  Hold({0, 1, 5});
  Laser* live = Instance<Laser>();
  ASSERT_NE(live, nullptr);
  EXPECT_TRUE(live->BeamParticles()->IsPlaying());
  EXPECT_TRUE(live->ImpactParticles()->IsEmitting());
  EXPECT_EQ(live->GetTransform().GetPosition(), (Vec3{0, 2, -8})) << "below the camera rig";
  // The dot product of two unit vectors is 1 when they point the same way; a tolerance of 1e-4
  // allows the beam to be about 0.8 degrees off the line to the hit.
  EXPECT_NEAR(
      Vec3::Dot(live->GetTransform().Forward(), (Vec3{0, 1, 5} - Vec3{0, 2, -8}).Normalized()),
      1.0f, 1e-4f);
  Hold({1, 1, 5});
  EXPECT_EQ(Instance<Laser>(), live) << "the hold reuses its instance";
  EXPECT_LT(Vec3::Distance(live->ImpactParticles()->GetTransform().GetPosition(), {1, 1, 5}), 0.1f);

  controller->StopFiringWeapon();
  EXPECT_FALSE(controller->IsFiring());
  EXPECT_FALSE(live->BeamParticles()->IsPlaying());
  EXPECT_FALSE(live->ImpactParticles()->IsEmitting());
  // `live` may still be used here because the release stops the instance without destroying it.
  Hold({0, 1, 5});
  EXPECT_EQ(Instance<Laser>(), live) << "and the next hold too";
}

TEST_F(LaserTest, OnATriggerTheBeamShowsButTheSparksNeitherMoveNorStart) {
  SceneObject* zone = world.Spawn("Zone");
  auto* trigger = zone->AddComponent<engine::BoxCollider>();
  trigger->isTrigger = true;
  // This hold hits no trigger, so it gives the sparks a position to compare with. The trigger hit
  // at (2, 1, 3) lies about 2.8 units from it, far more than the tolerance, so any move would
  // show.
  Hold({0, 1, 5});
  Laser* live = Instance<Laser>();
  ASSERT_NE(live, nullptr);
  const Vec3 sparks = live->ImpactParticles()->GetTransform().GetPosition();
  Hold({2, 1, 3}, trigger);
  EXPECT_TRUE(live->IsTrigger);
  EXPECT_TRUE(live->BeamParticles()->IsPlaying());
  EXPECT_LT(Vec3::Distance(live->ImpactParticles()->GetTransform().GetPosition(), sparks), 1e-4f);
  EXPECT_FALSE(live->ImpactParticles()->IsEmitting());
}

// One case per kind of target: what a spark does to it.
struct SparkCase {
  const char* name;
  // Builds the target and returns through `struck` the object that will receive the strike;
  // leaving it null fails the test before anything is struck.
  std::function<void(LaserTest&, SceneObject*& struck)> place;
  // Receives the struck object if it survived, otherwise the floor, so the cases whose target
  // breaks ignore this argument and search the world instead.
  std::function<void(LaserTest&, SceneObject& struck)> expect;
};

// Names the case in test listings (the default would print its bytes).
void PrintTo(const SparkCase& c, std::ostream* os) {
  *os << c.name;
}

class LaserSparkTest : public LaserTest, public ::testing::WithParamInterface<SparkCase> {};

// Calls Strike directly instead of waiting for a particle to collide, so each case knows how many
// strikes its target took: eleven for a voxel wall, one for everything else.
TEST_P(LaserSparkTest, StrikesByItsKindOfTarget) {
  SceneObject* struck = nullptr;
  GetParam().place(*this, struck);
  ASSERT_NE(struck, nullptr);
  world.Step(3);
  if (auto* wall = struck->GetComponent<VoxelWall>()) wallDensity = DensitySum(*wall);
  Hold({12, 1, 15});  // makes the live laser, aimed well away from the target
  LaserImpact* impact = Impact();
  ASSERT_NE(impact, nullptr);
  controller->StopFiringWeapon();
  impact->GetTransform().SetPosition({0, 1, 2});
  // What breaks is replaced by its pieces: the struck object is held by handle.
  const engine::Ref<SceneObject> target(struck);
  // Looked up before the strike, because `struck` may be destroyed by it and must not be used
  // afterwards.
  const bool wall = struck->GetComponent<VoxelWall>() != nullptr;
  impact->Strike(*struck);
  world.Step();
  // A wall melts a little at each strike, as under a held beam.
  for (int i = 0; wall && i < 10; ++i) {
    // The handle is used without a check: only walls get here, and a wall is expected to outlive
    // its melting.
    impact->Strike(*target.Get());
    world.Step();
  }
  world.Step();
  SceneObject* after = target.Get();
  if (!after) after = floor;  // each case's own check finds what it looks for
  GetParam().expect(*this, *after);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, LaserSparkTest,
    ::testing::Values(
        SparkCase{"VoxelWallMelts",
                  [](LaserTest& fx, SceneObject*& s) {
                    s = fx.Place("Props/Voxel/VoxelWall", {0, 1.75f, 2.3f});
                    // About 0.64 units from the impact at (0, 1, 2), on the viewer's side of the
                    // wall, so a push spreading from the melt would be likely to reach it.
                    fx.Box("Neighbour", {0.5f, 1, 1.6f});
                  },
                  [](LaserTest& fx, SceneObject& s) {
                    // Only a change in the sum is required, not its direction.
                    EXPECT_NE(DensitySum(*s.GetComponent<VoxelWall>()), fx.wallDensity);
                    // The first rule wins: nothing else near the melt is pushed.
                    SceneObject* box = fx.world->FindObject("Neighbour");
                    ASSERT_NE(box, nullptr);
                    // An exact comparison, so even one step of gravity or a slight contact would
                    // fail it.
                    EXPECT_EQ(box->GetComponent<engine::RigidBody>()->GetVelocity(), Vec3{});
                  }},
        SparkCase{"BreakableBreaks",
                  [](LaserTest& fx, SceneObject*& s) {
                    SceneObject* lamp = fx.Place("Props/Breakables/TableLamp", {0, 0, 2});
                    // The strike needs the object that carries the Breakable, which may be a child
                    // of the lamp's root.
                    s = &lamp->GetComponentInChildren<Breakable>()->GetSceneObject();
                  },
                  [](LaserTest& fx, SceneObject&) {
                    std::vector<Breakable*> lamps;
                    fx.world->FindObjectsOfType(lamps, true);
                    bool broken = false;
                    // The struck object may be gone by now, so one broken Breakable anywhere in
                    // the world is enough.
                    for (Breakable* b : lamps)
                      broken = broken || b->broken;
                    EXPECT_TRUE(broken);
                  }},
        SparkCase{"PaneFractures",
                  [](LaserTest& fx, SceneObject*& s) {
                    s = fx.Place("Props/Glass/FracturingPane", {0, 1, 2});
                  },
                  [](LaserTest& fx, SceneObject&) { EXPECT_GT(fx.Panes(), 1); }},
        SparkCase{"DummyTakesTwiceTheDamageAndFalls",
                  [](LaserTest& fx, SceneObject*& s) {
                    SceneObject* dummy = fx.Place("Characters/Dummy", {0, 0, 2});
                    // The hips are struck rather than the root, so the damage has to find its way
                    // up to the Character. A dummy without hips yields null and stops the test
                    // early.
                    s = dummy->GetTransform().Find("Hips")
                            ? &dummy->GetTransform().Find("Hips")->GetSceneObject()
                            : nullptr;
                  },
                  [](LaserTest& fx, SceneObject& s) {
                    Character* c = s.GetComponentInParent<Character>();
                    ASSERT_NE(c, nullptr);
                    EXPECT_TRUE(c->IsRagdoll());
                    // Starting from 100 points, a single strike costs twice the template's damage:
                    // with a damage of 10, for instance, 80 would be left.
                    EXPECT_FLOAT_EQ(c->_currentHp, 100 - 2 * fx.laser->data.Damage);
                  }},
        SparkCase{"ThickGlassTakesOne",
                  [](LaserTest& fx, SceneObject*& s) {
                    s = fx.Place("Props/Glass/ThickGlass", {0, 1, 2});
                  },
                  [](LaserTest&, SceneObject& s) {
                    // What one strike leaves; a second one, or any damage during the steps after
                    // it, would show here.
                    EXPECT_FLOAT_EQ(s.GetComponent<RigidGlass>()->hp, 9.0f);
                  }},
        SparkCase{"LooseBodyIsPushedIntoTheRoom",
                  [](LaserTest& fx, SceneObject*& s) {
                    // The centre is 0.3 units beyond the impact at z = 2, so a push away from the
                    // sparks is also a push along +z.
                    s = &fx.Box("Crate", {0, 1, 2.3f}, 2)->GetSceneObject();
                  },
                  [](LaserTest&, SceneObject& s) {
                    const Vec3 v = s.GetComponent<engine::RigidBody>()->GetVelocity();
                    EXPECT_GT(v.z, 0.1f) << "away from the viewer";
                  }}),
    [](const ::testing::TestParamInfo<SparkCase>& p) { return std::string(p.param.name); });

TEST_F(LaserTest, HeldOnACrateItsSparksPushItAway) {
  engine::RigidBody* crate = Box("Crate", {0, 1, 3}, 2);
  world.Step();
  // Nothing here calls Strike, so the push has to come from the held laser itself over these
  // twenty frames.
  for (int i = 0; i < 20; ++i)
    Hold({0, 1, 2.8f});
  EXPECT_GT(crate->GetVelocity().z, 0.1f);
}

// Drives the attractor through the controller in the same way: one Hold is one frame, and
// consecutive holds without a release belong together.
class AttractorTest : public ArsenalFixture {
 protected:
  AttractorTest() {
    attractor = dynamic_cast<Attractor*>(Select("Weapons/Attractor"));
    EXPECT_NE(attractor, nullptr);
  }
  void Hold(Vec3 point) {
    controller->FireWeapon(HitAt(point));
    world.Step();
  }
  Attractor* attractor = nullptr;
};

TEST_F(AttractorTest, PullsEveryBodyInItsRadiusAtTheSameRateAndNothingBeyond) {
  // The boxes are placed relative to the template's radius, so retuning it keeps one just inside
  // and one just outside.
  const float radius = attractor->data.Radius;
  const Vec3 well{0, 2, 3};
  engine::RigidBody* near = Box("Near", well + Vec3{1, 0, 0}, 1);
  engine::RigidBody* heavy = Box("Heavy", well + Vec3{0, 0, radius - 0.5f}, 30);
  engine::RigidBody* outside = Box("Outside", well + Vec3{-(radius + 0.3f), 0, 0}, 1);
  world.Step();
  Hold(well);
  // The speed gained in one physics step when Force acts as an acceleration: a force of 10 over a
  // 0.02 s step would give 0.2 for the box of mass 1 and the box of mass 30 alike.
  const float expected = attractor->data.Force * engine::Time::FixedDeltaTime();
  // Negative because the box stands on the +x side of the well; the heavy one stands on the +z
  // side and is pulled along -z.
  EXPECT_NEAR(near->GetVelocity().x, -expected, expected * 0.05f);
  EXPECT_NEAR(heavy->GetVelocity().z, -expected, expected * 0.05f)
      << "whatever the mass or distance";
  EXPECT_EQ(outside->GetVelocity(), Vec3{});
}

TEST_F(AttractorTest, TurnsADummyInReachIntoARagdoll) {
  Character* dummy = Place("Characters/Dummy", {0, 0, 3})->GetComponent<Character>();
  world.Step(2);
  // Makes sure that the dummy was still standing, so the hold below is what knocks it over.
  ASSERT_FALSE(dummy->IsRagdoll());
  Hold({0, 1.2f, 3});
  EXPECT_TRUE(dummy->IsRagdoll());
}

TEST_F(AttractorTest, KeepsTheFirstDepthOfAHoldAndTakesANewOneNextTime) {
  Hold({0, 2, 3});
  Attractor* live = Instance<Attractor>();
  ASSERT_NE(live, nullptr);
  Hold({1, 1.5f, 6});
  // The second hit moves x and y, but its depth of 6 is ignored in favour of the 3 locked by the
  // first.
  EXPECT_EQ(live->GetTransform().GetPosition(), (Vec3{1, 1.5f, 3}));
  EXPECT_TRUE(live->Effect()->IsPlaying());
  controller->StopFiringWeapon();
  // Zero means that no depth is locked, which is why the next hold can take 6.
  EXPECT_FLOAT_EQ(live->lockZ, 0);
  EXPECT_FALSE(live->Effect()->IsPlaying());
  Hold({1, 1.5f, 6});
  EXPECT_EQ(live->GetTransform().GetPosition(), (Vec3{1, 1.5f, 6}));
}

TEST_F(AttractorTest, AFirstHitAtOrBehindDepthZeroDoesNotLock) {
  Hold({0, 2, -1});
  Attractor* live = Instance<Attractor>();
  ASSERT_NE(live, nullptr);
  // The depth is stored even though it does not count as a lock; otherwise the next hold would
  // stay at -1.
  EXPECT_FLOAT_EQ(live->lockZ, -1);
  Hold({0, 2, 4});
  EXPECT_FLOAT_EQ(live->GetTransform().GetPosition().z, 4) << "the depth follows the hit";
}

}  // namespace
}  // namespace Brakkon::test

namespace Brakkon::test {
namespace {

// The beam kept on a dummy, following it as it falls: a second or two of it kills, not the
// first instant.
TEST_F(LaserTest, ABeamKeptOnADummyKillsItInASecondOrTwo) {
  SceneObject* dummy = Place("Characters/Dummy", {0, 0, 3});
  ASSERT_NE(dummy, nullptr);
  Character* c = dummy->GetComponent<Character>();
  engine::Transform* chest = dummy->GetTransform().Find("Hips/Spine/Chest");
  ASSERT_TRUE(c && chest);
  // Passed with each hit so that the beam strikes the dummy's body and not just a point in space.
  auto* chestCollider = chest->GetSceneObject().GetComponent<engine::Collider>();
  world.Step();
  const double frame = world.FrameSeconds();
  double held = 0;
  // The three-second limit ends the loop if the dummy never dies, leaving the checks below to
  // report it.
  while (c->IsAlive() && held < 3) {
    // The chest's position is read again each frame, as the dummy moves once it falls.
    Hold(chest->GetPosition(), chestCollider);
    held += frame;
    // `held` already includes the frame just run, so the dummy must survive every frame that ends
    // before 0.3 s.
    if (held < 0.3) {
      EXPECT_TRUE(c->IsAlive()) << "not at the first touch, after " << held << " s";
    }
  }
  EXPECT_FALSE(c->IsAlive()) << "hit points left: " << c->_currentHp;
  EXPECT_LE(held, 2.0) << "seconds of beam";
}

}  // namespace
}  // namespace Brakkon::test
