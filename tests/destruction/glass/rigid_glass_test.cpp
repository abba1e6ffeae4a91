// Thick glass: hit points, cracks painted into the vertex colours, the shatter of ordinary
// glass and the opening of the room through space glass with its suction.

#include "destruction/rigid_glass.h"

#include <gtest/gtest.h>

#include "engine/physics/fixed_joint.h"
#include "engine/physics/physics.h"
#include "engine/physics/sphere_collider.h"
#include "engine/render/mesh_renderer.h"
#include "glass_fixture.h"
#include "world/gravity_controller.h"
#include "world/room_controller.h"

namespace Brakkon::test {
namespace {

using engine::Color;
using engine::Vec3;

class RigidGlassTest : public GlassTest {
 protected:
  RigidGlassTest() {
    RoomController::OxygenRemoved = false;
    // The room scene's one writer of gravity, made once the starting gravity is in place.
    engine::Physics::SetGravity({0, -9.81f, 0});
    gravity = world.Spawn("Gravity Controller")->AddComponent<GravityController>();
  }
  ~RigidGlassTest() override { RoomController::OxygenRemoved = false; }

  /// A pane at `position` whose mesh is a row of vertices at x = 0, 0.25, 0.5, 0.75, 1.
  RigidGlass* MakeGlass(Vec3 position, bool space = false) {
    engine::SceneObject* o = world.Spawn("Thick Glass");
    o->SetLayer(RigidGlass::RigidGlassLayer);
    o->GetTransform().SetPosition(position);
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->SetVertices({{0, 0, 0}, {0.25f, 0, 0}, {0.5f, 0, 0}, {0.75f, 0, 0}, {1, 0, 0}});
    mesh->SetTriangles({0, 1, 2, 2, 3, 4});
    o->AddComponent<engine::MeshFilter>()->sharedMesh = mesh;
    o->AddComponent<engine::MeshRenderer>();
    o->AddComponent<engine::BoxCollider>();
    o->AddComponent<engine::RigidBody>()->isKinematic = true;
    auto* glass = o->AddComponent<RigidGlass>();
    glass->IsSpaceGlass = space;
    glass->breakSound = nullptr;
    world.Step();  // Start: the pane takes its mesh
    return glass;
  }

  GravityController* gravity = nullptr;
};

// ---- Hit points -----------------------------------------------------------------------

struct HpCase {
  const char* name;
  std::vector<float> hits;
  float hp;
  bool broken;
};

class RigidGlassHp : public RigidGlassTest, public ::testing::WithParamInterface<HpCase> {};

TEST_P(RigidGlassHp, ShattersOnlyBelowZero) {
  const HpCase& c = GetParam();
  RigidGlass* glass = MakeGlass({});
  for (float damage : c.hits)
    glass->GlassHit({5, 5, 5}, damage);
  EXPECT_FLOAT_EQ(glass->hp, c.hp);
  EXPECT_EQ(glass->broken, c.broken);
}

INSTANTIATE_TEST_SUITE_P(
    Rule, RigidGlassHp,
    ::testing::Values(HpCase{"TenLeavesZero", {10}, 0, false},
                      HpCase{"AnyFurtherHitShatters", {10, 0.01f}, -0.01f, true},
                      HpCase{"ZeroDamageAtZeroIsHarmless", {10, 0}, 0, false},
                      HpCase{"NegativeDamageCountsToo", {-10.5f}, -0.5f, true},
                      HpCase{"WearsDown", {3, 3, 3}, 1, false}),
    [](const ::testing::TestParamInfo<HpCase>& p) { return std::string(p.param.name); });

// ---- Cracks ---------------------------------------------------------------------------

TEST_F(RigidGlassTest, HitsPaintRedCracksAroundTheirPoint) {
  RigidGlass* glass = MakeGlass({2, 1, 0});
  const engine::MeshPtr& mesh = glass->meshFilter->sharedMesh;
  ASSERT_EQ(glass->colours.size(), 5u);

  glass->GlassHit({2, 1, 0}, 1);  // on vertex 0, in world space
  ASSERT_EQ(mesh->Colors().size(), 5u);
  const float expectedRed[5] = {1, 0.5f, 0, 0, 0};  // 1 - 2d within 0.5 m
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_NEAR(mesh->Colors()[i].r, expectedRed[i], 1e-5f) << "vertex " << i;
    EXPECT_FLOAT_EQ(mesh->Colors()[i].b, 1) << "vertex " << i;
  }

  glass->GlassHit({2.5f, 1, 0}, 1);            // on vertex 2: vertex 1 adds another 0.5
  EXPECT_NEAR(mesh->Colors()[0].r, 1, 1e-5f);  // clamped
  EXPECT_NEAR(mesh->Colors()[1].r, 1, 1e-5f);
  EXPECT_NEAR(mesh->Colors()[2].r, 1, 1e-5f);
  EXPECT_NEAR(mesh->Colors()[3].r, 0.5f, 1e-5f);
  EXPECT_NEAR(mesh->Colors()[4].r, 0, 1e-5f);
  EXPECT_FLOAT_EQ(glass->hp, 8);
}

TEST_F(RigidGlassTest, EachPaneCracksItsOwnMesh) {
  RigidGlass* a = MakeGlass({});
  engine::SceneObject* copy = world->Instantiate(a->GetSceneObject());
  world.Step();
  RigidGlass* b = copy->GetComponent<RigidGlass>();
  a->GlassHit({0, 0, 0}, 1);
  EXPECT_NE(a->meshFilter->sharedMesh, b->meshFilter->sharedMesh);
  EXPECT_TRUE(b->meshFilter->sharedMesh->Colors().empty());  // uncracked
  EXPECT_EQ(a->meshFilter->sharedMesh->Colors().size(), 5u);
}

struct GlassKnockCase {
  float speed;
  float hp;
};

class RigidGlassKnock : public RigidGlassTest,
                        public ::testing::WithParamInterface<GlassKnockCase> {};

TEST_P(RigidGlassKnock, HitsFasterThanFiveWithASpeedOverTwenty) {
  RigidGlass* glass = MakeGlass({});
  Hit(*glass, {GetParam().speed, 0, 0}, {0, 0, 0});
  EXPECT_FLOAT_EQ(glass->hp, GetParam().hp);
}

INSTANTIATE_TEST_SUITE_P(Rule, RigidGlassKnock,
                         ::testing::Values(GlassKnockCase{5, 10}, GlassKnockCase{10, 9.5f},
                                           GlassKnockCase{100, 5}));

// ---- Shattering -----------------------------------------------------------------------

TEST_F(RigidGlassTest, OrdinaryGlassLeavesItsEffectAndPushesWhatItHeld) {
  engine::SceneObject* effectTemplate = world->CreateTemplate("Shatter");
  auto* effectPs = effectTemplate->AddComponent<engine::ParticleSystem>();
  effectPs->playOnAwake = true;
  effectPs->loop = false;

  RigidGlass* glass = MakeGlass({1, 2, 3});
  glass->glassShatter = effectPs;
  engine::SceneObject* frame = MakeBox("Frame", {1, 0, 3}, nullptr, 2);
  auto* joint = glass->GetSceneObject().AddComponent<engine::FixedJoint>();
  joint->connectedBody = frame->GetComponent<engine::RigidBody>();
  world.Step();

  engine::Ref<engine::SceneObject> pane(&glass->GetSceneObject());
  glass->ShatterGlass();
  glass->ShatterGlass();  // once only
  world.Step();
  EXPECT_FALSE(pane);
  EXPECT_FALSE(RoomController::OxygenRemoved);
  engine::SceneObject* copy = world->FindObject("Shatter (Copy)");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetTransform().GetPosition(), Vec3(1, 2, 3));
  // The pane's forward (+z), one step of force 1 on a 2 kg body.
  EXPECT_GT(frame->GetComponent<engine::RigidBody>()->GetVelocity().z, 0);
}

TEST_F(RigidGlassTest, TheFirstSpacePaneOpensTheRoomAndSucksItEmpty) {
  engine::Physics::SetGravity({0, -9.81f, 0});
  RigidGlass* glass = MakeGlass({0, 2, 5}, true);
  glass->suckPos = {0, 2, 20};
  engine::SceneObject* field = world.Spawn("Force Field");
  glass->forcefield = field;
  engine::SceneObject* effect = world.Spawn("Space Shatter", &glass->GetSceneObject());
  auto* effectPs = effect->AddComponent<engine::ParticleSystem>();
  effectPs->playOnAwake = false;
  effectPs->loop = false;
  glass->glassShatter = effectPs;
  engine::SceneObject* crate = MakeBox("Crate", {0, 1, 0}, nullptr, 5);
  crate->GetComponent<engine::RigidBody>()->useGravity = false;
  world.Step();

  engine::Ref<engine::SceneObject> pane(&glass->GetSceneObject());
  engine::Ref<engine::SceneObject> fieldRef(field);
  glass->GlassHit({0, 2, 5}, 11);
  EXPECT_TRUE(glass->broken);
  EXPECT_TRUE(RoomController::OxygenRemoved);
  EXPECT_TRUE(gravity->overwriteGravity);
  EXPECT_EQ(engine::Physics::GetGravity(), Vec3::Zero());
  EXPECT_EQ(GravityController::StaticGravity, 0);
  EXPECT_FALSE(glass->GetComponent<engine::MeshRenderer>()->IsEnabled());
  EXPECT_FALSE(glass->GetComponent<engine::BoxCollider>()->IsEnabled());
  EXPECT_EQ(effect->GetTransform().GetParent(), nullptr);
  EXPECT_TRUE(effectPs->IsPlaying());

  int fieldGoneAt = -1;
  float speedAfterFiveSteps = -1;
  auto* body = crate->GetComponent<engine::RigidBody>();
  for (int frame = 0; frame < 400 && pane; ++frame) {
    world.Step();
    if (fieldGoneAt < 0 && !fieldRef && pane) fieldGoneAt = glass->SuctionSteps();
    if (speedAfterFiveSteps < 0 && pane && glass->SuctionSteps() == 5)
      speedAfterFiveSteps =
          Vec3::Dot(body->GetVelocity(), (glass->suckPos - Vec3(0, 1, 0)).Normalized());
    if (pane) {
      EXPECT_EQ(glass->GetComponent<engine::RigidBody>(), nullptr);
    }
  }
  EXPECT_FALSE(pane);
  EXPECT_EQ(fieldGoneAt, 22);
  // Each step pulls the crate at 100 m/s² for one physics step of 0.02 s, whatever its mass;
  // the fifth pull is still to be integrated by the next physics step.
  EXPECT_NEAR(speedAfterFiveSteps, 8, 0.1f);

  // A reset closes the room again.
  RoomController::onResetRoomE.Raise();
  EXPECT_FALSE(gravity->overwriteGravity);
  EXPECT_EQ(engine::Physics::GetGravity(), Vec3(0, -9.81f, 0));
}

TEST_F(RigidGlassTest, FurnitureBuiltOfPartsIsPulledOnceAStepLikeAnyBody) {
  engine::Physics::SetGravity({0, 0, 0});
  RigidGlass* glass = MakeGlass({0, 2, 5}, true);
  glass->suckPos = {0, 1, 20};
  // A chair: one body on the root, its colliders on the seat and the back.
  engine::SceneObject* chair = world.Spawn("Chair");
  chair->GetTransform().SetPosition({2, 1, 0});
  auto* chairBody = chair->AddComponent<engine::RigidBody>();
  chairBody->mass = 4;
  for (const char* part : {"Seat", "Back"}) {
    engine::SceneObject* p = world.Spawn(part, chair);
    p->GetTransform().SetLocalScale({0.4f, 0.1f, 0.4f});
    p->AddComponent<engine::BoxCollider>();
  }
  engine::SceneObject* crate = MakeBox("Crate", {-2, 1, 0}, nullptr, 5);
  auto* crateBody = crate->GetComponent<engine::RigidBody>();
  world.Step();

  glass->SuckObjects();
  world.Step();
  const float crateSpeed = crateBody->GetVelocity().Length();
  EXPECT_GT(crateSpeed, 1.0f);
  EXPECT_NEAR(chairBody->GetVelocity().Length(), crateSpeed, 0.05f)
      << "pulled once, whatever its number of colliders";
  EXPECT_GT(chairBody->GetVelocity().z, 0);
}

TEST_F(RigidGlassTest, TheSuctionRunsThirtySevenSteps) {
  RigidGlass* glass = MakeGlass({0, 2, 5}, true);
  engine::Ref<engine::SceneObject> pane(&glass->GetSceneObject());
  int frames = 0;
  const auto lines = CaptureLog([&] {
    glass->ShatterGlass();
    for (; frames < 400 && pane; ++frames)
      world.Step();
  });
  EXPECT_FALSE(pane);
  EXPECT_EQ(Count(lines, {"\"space_suction_ended\"", "\"steps\":37"}), 1);
  // 0.1 s apart, after a first wait of 0.1 s: 3.7 s of frames of 0.02 s, give or take one
  // frame per wait.
  EXPECT_GE(frames, 185);
  EXPECT_LE(frames, 185 + 38);
}

TEST_F(RigidGlassTest, ASecondSpacePaneIsSimplyDestroyed) {
  RigidGlass* first = MakeGlass({0, 2, 5}, true);
  RigidGlass* second = MakeGlass({2, 2, 5}, true);
  first->ShatterGlass();
  ASSERT_TRUE(gravity->overwriteGravity);
  engine::Ref<engine::SceneObject> pane(&second->GetSceneObject());
  second->ShatterGlass();
  EXPECT_TRUE(second->GetComponent<engine::MeshRenderer>()->IsEnabled());
  EXPECT_EQ(second->SuctionSteps(), 0);
  world.Step();
  EXPECT_FALSE(pane);
}

// The open room stays weightless whatever the gravity panel asks, until a reset; a scene
// change (the controller going with its scene) gives the next scene its gravity back.
TEST_F(RigidGlassTest, TheOpenRoomLocksGravityUntilAResetOrASceneChange) {
  RigidGlass* glass = MakeGlass({0, 2, 5}, true);
  glass->ShatterGlass();
  gravity->SetYGravityModfier(-1);
  EXPECT_EQ(engine::Physics::GetGravity(), Vec3::Zero());
  EXPECT_TRUE(RigidGlass::RoomOpenToSpace());

  gravity->ResetRoom();
  EXPECT_FALSE(RigidGlass::RoomOpenToSpace());
  gravity->SetYGravityModfier(-1);
  EXPECT_EQ(engine::Physics::GetGravity(), Vec3(0, 9.81f, 0));

  RigidGlass* second = MakeGlass({2, 2, 5}, true);
  second->ShatterGlass();
  ASSERT_EQ(engine::Physics::GetGravity(), Vec3::Zero());
  world->Destroy(gravity->GetSceneObject());
  world.Step();
  EXPECT_EQ(engine::Physics::GetGravity(), Vec3(0, -9.81f, 0));
  EXPECT_EQ(GravityController::StaticGravity, -9.81f);
}

// Without a gravity controller nothing writes gravity: the room opens, keeps its gravity, and
// a second pane is still only broken.
TEST_F(RigidGlassTest, WithoutAGravityControllerGravityStaysAsItIs) {
  world->Destroy(gravity->GetSceneObject());
  world.Step();
  RigidGlass* first = MakeGlass({0, 2, 5}, true);
  RigidGlass* second = MakeGlass({2, 2, 5}, true);
  first->ShatterGlass();
  EXPECT_TRUE(RoomController::OxygenRemoved);
  EXPECT_EQ(engine::Physics::GetGravity(), Vec3(0, -9.81f, 0));
  second->ShatterGlass();
  EXPECT_EQ(second->SuctionSteps(), 0);
}

}  // namespace
}  // namespace Brakkon::test
