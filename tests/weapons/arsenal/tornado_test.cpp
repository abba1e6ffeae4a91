// The tornado with the shipped template: where it stands, the swirl's direction, catching
// bodies on springs (once each), the pull of those beyond its radius, dummies knocked over,
// letting go when its life runs out, fading, and its removal three seconds later.

#include <gtest/gtest.h>

#include <vector>

#include "characters/character.h"
#include "engine/physics/spring_joint.h"
#include "engine/render/material.h"
#include "engine/render/shader.h"
#include "tests/weapons/arsenal/arsenal_fixture.h"
#include "weapons/tornado.h"
#include "weapons/tornado_impacted.h"

namespace Brakkon::test {
namespace {

using engine::SceneObject;
using engine::Vec3;

TEST(TornadoSwirlTest, TurnsOutwardsIntoAlongTheCircleInwardsAndUp) {
  const Vec3 d = TornadoImpacted::SwirlDirection({0, 0.75f, 1}, {0, 0.75f, 0}, {0, 1, 0}, 45);
  EXPECT_NEAR(d.x, 0.54f, 0.01f);
  EXPECT_NEAR(d.y, 0.54f, 0.01f);
  EXPECT_NEAR(d.z, -0.64f, 0.01f);
  // Height does not change the radial direction; the axis does.
  const Vec3 high = TornadoImpacted::SwirlDirection({0, 3, 1}, {0, 0.75f, 0}, {0, 1, 0}, 45);
  EXPECT_LT(Vec3::Distance(high, d), 1e-4f);
}

// What the caught bodies rely on: a spring whose anchor is moved while it holds pulls
// towards the new anchor.
TEST_F(ArsenalFixture, ASpringFollowsItsMovedAnchor) {
  engine::RigidBody* box = Box("Box", {0, 1, 0}, 1);
  auto* spring = box->GetSceneObject().AddComponent<engine::SpringJoint>();
  spring->spring = 50;
  spring->damper = 5;
  spring->autoConfigureConnectedAnchor = false;
  spring->connectedAnchor = {0, 1, 0};
  world.Simulate(0.5);
  EXPECT_NEAR(box->GetPosition().y, 1, 0.01f);
  spring->connectedAnchor = {0, 3, 0};
  world.Simulate(2);
  EXPECT_NEAR(box->GetPosition().y, 3, 0.2f);
}

class TornadoTest : public ArsenalFixture {
 public:
  TornadoTest() {
    weapon = dynamic_cast<Tornado*>(Select("Weapons/Tornado"));
    EXPECT_NE(weapon, nullptr);
  }
  Tornado* Drop(Vec3 point) {
    controller->FireWeapon(HitAt(point));
    return Instance<Tornado>();
  }
  int Live() {
    std::vector<Tornado*> found;
    world->FindObjectsOfType(found);
    int n = 0;
    for (Tornado* t : found)
      n += !t->GetSceneObject().IsDestroyQueued();
    return n;
  }
  Tornado* weapon = nullptr;
};

TEST_F(TornadoTest, StandsAtTheFixedHeightWhateverItHitsKinematicWithItsTriggerSized) {
  Tornado* t = Drop({1, 2.3f, 2});
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetTransform().GetPosition(), (Vec3{1, Tornado::kBaseHeight, 2}));
  EXPECT_TRUE(t->rb->isKinematic);
  const float r = t->Radius();
  EXPECT_EQ(t->thisTrigger->GetTransform().GetLocalScale(), (Vec3{r, 1.5f, r}));
  EXPECT_TRUE(t->active);
  EXPECT_FLOAT_EQ(t->maxLife, t->life);
}

TEST_F(TornadoTest, CatchesABodyOnceWithASpringToItsBody) {
  engine::RigidBody* box = Box("Box", {0.3f, 1.2f, 3}, 1, true);
  Tornado* t = Drop({0, 0, 3});
  ASSERT_NE(t, nullptr);
  world.Step(3);
  auto* caught = box->GetComponent<TornadoImpacted>();
  ASSERT_NE(caught, nullptr);
  ASSERT_EQ(t->impactedObjects.size(), 1u);
  auto* spring = box->GetComponent<engine::SpringJoint>();
  ASSERT_NE(spring, nullptr);
  EXPECT_EQ(spring->connectedBody.Get(), t->rb.Get());
  EXPECT_FLOAT_EQ(spring->spring, t->Force());
  EXPECT_FALSE(spring->autoConfigureConnectedAnchor);
  // Entering again reuses the entry and the spring.
  t->OnTriggerEnter(*box->GetComponent<engine::Collider>());
  EXPECT_EQ(t->impactedObjects.size(), 1u);
  std::vector<engine::SpringJoint*> springs;
  box->GetSceneObject().GetComponents(springs);
  EXPECT_EQ(springs.size(), 1u);
}

TEST_F(TornadoTest, LiftsAndSwirlsWhatItCatchesWithTheSpringLevelWithTheBody) {
  engine::RigidBody* can = Box("Can", {0.4f, 0.3f, 3}, 0.3f, true);
  Tornado* t = Drop({0, 0, 3});
  ASSERT_NE(t, nullptr);
  t->wanderHalfExtent = 0.01f;  // stays put
  const float start = can->GetPosition().y;
  // A light can is thrown up the funnel in a fraction of a second.
  for (int i = 0; i < 30 && can->GetPosition().y < start + 0.5f; ++i)
    world.Step();
  EXPECT_GT(can->GetPosition().y, start + 0.5f) << "lifted";
  auto* spring = can->GetComponent<engine::SpringJoint>();
  ASSERT_NE(spring, nullptr) << "still caught";
  // The anchor is on the funnel's axis, level with the body (the funnel stands at 0.75 m).
  EXPECT_NEAR(spring->connectedAnchor.y,
              can->GetTransform().GetPosition().y - t->GetTransform().GetPosition().y, 0.2f);
}

TEST_F(TornadoTest, BeyondItsRadiusABodyIsPulledNotSwirledAndKeepsItsSpring) {
  Tornado* t = Drop({0, 0, 3});
  ASSERT_NE(t, nullptr);
  t->wanderHalfExtent = 0.01f;
  world.Simulate(1.2);  // past the first second's ramp
  // High in the funnel: inside the trigger, further than the radius from its base.
  engine::RigidBody* high = Box("High", {0, 3.2f, 3}, 1);
  world.Step(2);
  auto* caught = high->GetComponent<TornadoImpacted>();
  ASSERT_NE(caught, nullptr);
  EXPECT_FALSE(caught->active);
  EXPECT_NE(high->GetComponent<engine::SpringJoint>(), nullptr);
  EXPECT_LT(high->GetVelocity().y, 0) << "pulled down towards the base";
}

TEST_F(TornadoTest, ADummyItTouchesFallsOverAndIsCaught) {
  Character* dummy = Place("Characters/Dummy", {0.5f, 0, 3})->GetComponent<Character>();
  world.Step(2);
  Drop({0, 0, 3});
  world.Step(2);
  EXPECT_TRUE(dummy->IsRagdoll());
  std::vector<TornadoImpacted*> caught;
  dummy->GetSceneObject().GetComponentsInChildren(caught);
  EXPECT_GT(caught.size(), 3u) << "its limbs are caught";
}

TEST_F(TornadoTest, WhenItsLifeRunsOutItLetsGoFadesAndIsRemovedThreeSecondsLater) {
  engine::RigidBody* box = Box("Box", {0.3f, 1.2f, 3}, 1, true);
  Tornado* t = Drop({0, 0, 3});
  ASSERT_NE(t, nullptr);
  const engine::Ref<Tornado> ref(t);
  world.Simulate(1.2);
  engine::Material* funnel = t->FunnelMaterial();
  ASSERT_NE(funnel, nullptr);
  EXPECT_FLOAT_EQ(funnel->GetFloat(engine::shader_ids::Alpha()), 1) << "faded in";
  ASSERT_NE(box->GetComponent<engine::SpringJoint>(), nullptr);

  t->life = 0.01f;
  world.Step(3);
  EXPECT_FALSE(t->active);
  for (engine::ParticleSystem* p : {t->particles[0].Get(), t->particles[1].Get()})
    EXPECT_FALSE(p->IsEmitting());
  EXPECT_EQ(box->GetComponent<engine::SpringJoint>(), nullptr) << "let go";
  EXPECT_FALSE(box->GetComponent<TornadoImpacted>()->active);
  world.Simulate(1.0);
  EXPECT_NEAR(funnel->GetFloat(engine::shader_ids::Alpha()), 0.5f, 0.05f) << "fading out";
  world.Simulate(1.8);
  EXPECT_TRUE(ref) << "still there just before three seconds";
  world.Simulate(0.4);
  EXPECT_FALSE(ref && !ref->GetSceneObject().IsDestroyQueued()) << "removed";
  EXPECT_EQ(controller->ActiveWeaponsInScene().size(), 0u);
}

TEST_F(TornadoTest, ATenSecondFunnelIsGoneThirteenSecondsAfterUse) {
  ASSERT_FLOAT_EQ(weapon->life, 10);
  Drop({0, 0, 3});
  world.Simulate(12.8);
  EXPECT_EQ(Live(), 1);
  world.Simulate(0.4);
  EXPECT_EQ(Live(), 0);
}

TEST_F(TornadoTest, ABodyWhoseTornadoIsDestroyedLetsItselfGo) {
  engine::RigidBody* box = Box("Box", {0.3f, 1.2f, 3}, 1, true);
  Tornado* t = Drop({0, 0, 3});
  ASSERT_NE(t, nullptr);
  world.Step(3);
  ASSERT_NE(box->GetComponent<engine::SpringJoint>(), nullptr);
  world->Destroy(t->GetSceneObject());
  world.Step(3);
  EXPECT_EQ(box->GetComponent<engine::SpringJoint>(), nullptr);
  EXPECT_FALSE(box->GetComponent<TornadoImpacted>()->active);
}

}  // namespace
}  // namespace Brakkon::test
