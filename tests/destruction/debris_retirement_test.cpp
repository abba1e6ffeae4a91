// Resting pieces taken out of physics: which ones the rules retire, that a retired piece
// keeps its look and place, and that a blast, a weapon's reach, the camera coming near, a
// change of gravity and a room reset bring it back as a body.

#include "destruction/debris_retirement.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "destruction/blast.h"
#include "destruction/breakable.h"
#include "engine/core/scene_object.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/primitives.h"
#include "tests/destruction/destruction_fixture.h"
#include "weapons/weapon_reach.h"
#include "world/room_controller.h"

namespace Brakkon::test {
namespace {

using engine::RigidBody;
using engine::SceneObject;
using engine::Vec3;
using Verdict = DebrisRetirement::Verdict;

// A static floor whose top is y = 0, the main camera at the origin 1.5 m up, and the
// retirement; pieces are cubes with a look, a box collider and a body.
class DebrisRetirementTest : public DestructionTest {
 protected:
  DebrisRetirementTest() {
    engine::Physics::SetGravity({0, -9.81f, 0});
    SceneObject* floor = world.Spawn("Floor");
    floor->GetTransform().SetPosition({0, -0.5f, 0});
    floor->AddComponent<engine::BoxCollider>()->size = {60, 1, 60};
    SceneObject* cam = world.Spawn("Main Camera");
    cam->SetTag("MainCamera");
    cam->GetTransform().SetPosition({0, 1.5f, 0});
    cam->AddComponent<engine::Camera>();
    retirement = world.Spawn("Retirement")->AddComponent<DebrisRetirement>();
    // Tests drive it by hand unless they let it work.
    retirement->checksPerFrame = 0;
  }

  RigidBody* MakePiece(const std::string& name, Vec3 position, float size) {
    SceneObject* o = world.Spawn(name);
    o->GetTransform().SetPosition(position);
    o->GetTransform().SetLocalScale({size, size, size});
    o->AddComponent<engine::MeshFilter>()->sharedMesh = engine::primitives::Cube();
    o->AddComponent<engine::MeshRenderer>();
    o->AddComponent<engine::BoxCollider>();
    RigidBody* body = o->AddComponent<RigidBody>();
    body->mass = 0.1f;
    return body;
  }

  // A piece resting on the floor `distance` m from the camera along +z.
  RigidBody* PieceAt(float distance, float size) {
    return MakePiece("Piece", {0, size / 2, distance}, size);
  }

  static bool InPhysics(const RigidBody& body) {
    return body.IsActiveAndEnabled() && !body.Handle().Empty();
  }

  Vec3 Camera() const { return {0, 1.5f, 0}; }

  DebrisRetirement* retirement = nullptr;
};

TEST_F(DebrisRetirementTest, TheRulesRetireOnlyRestingPiecesThatLeaveNothingToSee) {
  struct Case {
    const char* what;
    float distance;
    float size;
    bool asleep;
    float sliding;  // m/s along x
    Verdict expected;
  };
  const Case cases[] = {
      {"tiny and far, lying still", 10, 0.04f, false, 0, Verdict::Retire},
      {"tiny and far, asleep", 10, 0.04f, true, 0, Verdict::Retire},
      {"tiny and far, rocking a little", 10, 0.04f, false, 0.03f, Verdict::Retire},
      {"tiny and far, sliding", 10, 0.04f, false, 0.5f, Verdict::Moving},
      {"tiny but near", 2, 0.04f, true, 0, Verdict::TooNear},
      {"tiny, middle distance, rocking a little", 5, 0.04f, false, 0.03f, Verdict::Moving},
      {"small, not near, asleep", 5, 0.15f, true, 0, Verdict::Retire},
      {"small, not near, lying still", 5, 0.15f, false, 0, Verdict::Retire},
      {"small, not near, sliding", 5, 0.15f, false, 0.5f, Verdict::Moving},
      {"small but near", 2, 0.15f, true, 0, Verdict::TooNear},
      {"large and far", 10, 0.5f, true, 0, Verdict::TooLarge},
  };
  for (const Case& c : cases) {
    RigidBody* piece = PieceAt(c.distance, c.size);
    world.Step(10);
    if (c.asleep) piece->Sleep();
    if (c.sliding > 0) piece->SetVelocity({c.sliding, 0, 0});
    EXPECT_EQ(retirement->Judge(*piece, Camera()), c.expected) << c.what;
    world->Destroy(piece->GetSceneObject());
    world.Step();
  }
}

TEST_F(DebrisRetirementTest, OnlyPiecesOnStaticGroundAreRetired) {
  // A plank with a body, lying on the floor, with a tiny piece on it.
  SceneObject* plank = MakeBox("Plank", {0, 0.05f, 10}, nullptr, 5.0f);
  plank->GetTransform().SetLocalScale({1, 0.1f, 1});
  RigidBody* onPlank = MakePiece("On the plank", {0, 0.12f, 10}, 0.04f);
  RigidBody* onFloor = PieceAt(12, 0.04f);
  world.Simulate(1.0);
  EXPECT_EQ(retirement->Judge(*onPlank, Camera()), Verdict::NotOnGround);
  EXPECT_EQ(retirement->Judge(*onFloor, Camera()), Verdict::Retire);

  // A flat shard held a few centimetres over the floor is not lying on it.
  RigidBody* hovering = MakePiece("Hovering", {0, 0.06f, 11}, 0.2f);
  hovering->GetTransform().SetLocalScale({0.2f, 0.01f, 0.2f});
  hovering->useGravity = false;
  world.Step(2);
  hovering->SetVelocity({0, 0, 0});
  EXPECT_EQ(retirement->Judge(*hovering, Camera()), Verdict::NotOnGround);

  // Without gravity nothing holds a piece where it lies.
  engine::Physics::SetGravity({0, 0, 0});
  EXPECT_EQ(retirement->Judge(*onFloor, Camera()), Verdict::NotOnGround);
}

TEST_F(DebrisRetirementTest, OnlyPlainPiecesAreRetired) {
  RigidBody* lit = PieceAt(10, 0.04f);
  lit->GetSceneObject().AddComponent<engine::Light>();
  RigidBody* intact = PieceAt(11, 0.04f);
  intact->GetSceneObject().AddComponent<Breakable>();
  RigidBody* shard = PieceAt(12, 0.04f);
  shard->GetSceneObject().AddComponent<Breakable>()->broken = true;
  RigidBody* kinematic = PieceAt(13, 0.04f);
  kinematic->isKinematic = true;
  RigidBody* withChild = PieceAt(14, 0.04f);
  world.Spawn("Child", &withChild->GetSceneObject());
  world.Simulate(0.5);
  EXPECT_EQ(retirement->Judge(*lit, Camera()), Verdict::NotAPiece);
  EXPECT_EQ(retirement->Judge(*intact, Camera()), Verdict::NotAPiece);
  EXPECT_EQ(retirement->Judge(*shard, Camera()), Verdict::Retire);
  EXPECT_EQ(retirement->Judge(*kinematic, Camera()), Verdict::NotAPiece);
  EXPECT_EQ(retirement->Judge(*withChild, Camera()), Verdict::NotAPiece);
}

TEST_F(DebrisRetirementTest, ARetiredPieceKeepsItsLookWhereItLiesAndCostsThePhysicsNothing) {
  RigidBody* piece = PieceAt(10, 0.04f);
  world.Simulate(0.5);
  const Vec3 resting = piece->GetTransform().GetPosition();
  const size_t bodies = engine::PhysicsSystem::Current()->BodyCount();
  ASSERT_EQ(retirement->Judge(*piece, Camera()), Verdict::Retire);
  ASSERT_TRUE(retirement->TryRetire(*piece));
  EXPECT_TRUE(retirement->IsRetired(*piece));
  EXPECT_FALSE(InPhysics(*piece));
  EXPECT_EQ(engine::PhysicsSystem::Current()->BodyCount(), bodies - 1);
  EXPECT_TRUE(piece->GetSceneObject().GetComponent<engine::MeshRenderer>()->IsActiveAndEnabled());
  EXPECT_FALSE(piece->GetSceneObject().GetComponent<engine::BoxCollider>()->IsEnabled());
  world.Simulate(1.0);
  EXPECT_EQ(piece->GetTransform().GetPosition(), resting);
  // A plain query does not find it (the weapons' and blasts' queries bring it back first).
  for (engine::Collider* c : engine::Physics::OverlapSphere(resting, 0.5f))
    EXPECT_NE(&c->GetSceneObject(), &piece->GetSceneObject());
  EXPECT_FALSE(retirement->TryRetire(*piece)) << "retired once";
}

TEST_F(DebrisRetirementTest, WhatReachesARetiredPieceBringsItBackAsABody) {
  struct Case {
    const char* what;
    void (*reach)(const Vec3& at);
  };
  const Case cases[] = {
      {"a blast",
       [](const Vec3& at) {
         BlastWalk(at + Vec3{1, 0, 0}, 2, engine::kAllLayers, std::nullopt,
                   [](engine::Collider& c) {
                     if (RigidBody* b = c.GetAttachedRigidbody())
                       b->AddExplosionForce(50, c.GetTransform().GetPosition() + Vec3{0, -1, 0}, 3);
                   });
       }},
      {"a weapon's reach",
       [](const Vec3& at) {
         std::array<engine::Collider*, 8> found{};
         CollidersAround(at + Vec3{0.5f, 0, 0}, 1, found);
       }},
  };
  for (const Case& c : cases) {
    RigidBody* piece = PieceAt(10, 0.04f);
    world.Simulate(0.5);
    const Vec3 resting = piece->GetTransform().GetPosition();
    ASSERT_TRUE(retirement->TryRetire(*piece)) << c.what;
    // Out of reach: it stays retired.
    DebrisRetirement::BringBackAround(resting + Vec3{5, 0, 0}, 1);
    EXPECT_TRUE(retirement->IsRetired(*piece)) << c.what;
    c.reach(resting);
    EXPECT_FALSE(retirement->IsRetired(*piece)) << c.what;
    EXPECT_TRUE(InPhysics(*piece)) << c.what;
    EXPECT_TRUE(piece->GetSceneObject().GetComponent<engine::BoxCollider>()->IsEnabled());
    EXPECT_EQ(piece->GetSceneObject().GetComponent<engine::BoxCollider>()->GetAttachedRigidbody(),
              piece)
        << c.what << ": its collider belongs to its body again";
    world->Destroy(piece->GetSceneObject());
    world.Step();
  }

  // The blast found it and threw it: it flies and falls back to the floor, not through.
  RigidBody* piece = PieceAt(10, 0.04f);
  world.Simulate(0.5);
  ASSERT_TRUE(retirement->TryRetire(*piece));
  const Vec3 resting = piece->GetTransform().GetPosition();
  bool thrown = false;
  BlastWalk(resting + Vec3{0, -0.5f, 0}, 2, engine::kAllLayers, std::nullopt,
            [&](engine::Collider& c) {
              if (c.GetAttachedRigidbody() != piece) return;
              thrown = true;
              piece->AddExplosionForce(5, resting + Vec3{0, -0.5f, 0}, 3);
            });
  EXPECT_TRUE(thrown);
  world.Step(3);
  EXPECT_GT(piece->GetTransform().GetPosition().y, resting.y);
  world.Simulate(2.0);
  EXPECT_NEAR(piece->GetTransform().GetPosition().y, resting.y, 0.03f);
}

TEST_F(DebrisRetirementTest, TheCameraComingNearAGravityChangeAndAResetBringThemBack) {
  RigidBody* a = PieceAt(10, 0.04f);
  RigidBody* b = PieceAt(-10, 0.04f);
  world.Simulate(0.5);

  // The camera walks up to a.
  ASSERT_TRUE(retirement->TryRetire(*a));
  ASSERT_TRUE(retirement->TryRetire(*b));
  engine::Camera::Main()->GetTransform().SetPosition({0, 1.5f, 8.5f});
  world.Step();
  EXPECT_FALSE(retirement->IsRetired(*a));
  EXPECT_TRUE(retirement->IsRetired(*b));
  engine::Camera::Main()->GetTransform().SetPosition({0, 1.5f, 0});

  // Gravity turns sideways: b must slide with it, so it is a body again.
  engine::Physics::SetGravity({-9.81f, 0, 0});
  world.Step();
  EXPECT_FALSE(retirement->IsRetired(*b));
  EXPECT_TRUE(InPhysics(*b));
  engine::Physics::SetGravity({0, -9.81f, 0});
  world.Simulate(1.0);

  // Back lately, it stays a body for a while: what brought it back may still be about.
  EXPECT_FALSE(retirement->TryRetire(*b));
  world.Simulate(retirement->returnSeconds);

  // A reset forgets every retired piece and leaves none switched off.
  ASSERT_TRUE(retirement->TryRetire(*b));
  RoomController::onResetRoomE.Raise();
  EXPECT_EQ(retirement->RetiredCount(), 0u);
  EXPECT_TRUE(b->IsEnabled());
}

TEST_F(DebrisRetirementTest, AMovingBodyThatComesNearBringsThemBackBeforeItArrives) {
  RigidBody* piece = PieceAt(10, 0.04f);
  world.Simulate(0.5);
  ASSERT_TRUE(retirement->TryRetire(*piece));
  const Vec3 resting = piece->GetTransform().GetPosition();
  // A box dropped beside it, then one rolled at it along the floor.
  SceneObject* dropped = MakeBox("Dropped", resting + Vec3{3, 2, 0}, nullptr, 2.0f);
  dropped->GetTransform().SetLocalScale({0.3f, 0.3f, 0.3f});
  world.Simulate(1.0);
  EXPECT_TRUE(retirement->IsRetired(*piece)) << "three metres away";
  SceneObject* rolled = MakeBox("Rolled", resting + Vec3{-4, 0.15f, 0}, nullptr, 2.0f);
  rolled->GetTransform().SetLocalScale({0.3f, 0.3f, 0.3f});
  world.Step();
  rolled->GetComponent<RigidBody>()->SetVelocity({6, 0, 0});
  bool backBeforeContact = false;
  for (int i = 0; i < 60 && retirement->IsRetired(*piece); ++i) {
    world.Step();
    backBeforeContact = rolled->GetTransform().GetPosition().x < resting.x - 0.2f;
  }
  EXPECT_FALSE(retirement->IsRetired(*piece));
  EXPECT_TRUE(backBeforeContact);
  EXPECT_TRUE(InPhysics(*piece));
  world.Simulate(1.0);
  EXPECT_GT(piece->GetTransform().GetPosition().x, resting.x + 0.05f) << "pushed along";
}

TEST_F(DebrisRetirementTest, ABroughtBackPieceIsAtRestUntilSomethingPushesIt) {
  RigidBody* piece = PieceAt(10, 0.04f);
  world.Simulate(0.5);
  ASSERT_TRUE(retirement->TryRetire(*piece));
  DebrisRetirement::BringBackAround(piece->GetTransform().GetPosition(), 0.1f);
  world.Step();
  EXPECT_TRUE(piece->IsSleeping());
}

TEST_F(DebrisRetirementTest, EachFrameRetiresSettledPiecesInTurn) {
  retirement->checksPerFrame = 24;
  retirement->retirementsPerFrame = 4;
  std::vector<RigidBody*> far, near;
  for (int i = 0; i < 12; ++i) {
    far.push_back(MakePiece("Far", {static_cast<float>(i) * 0.3f - 2, 0.3f, 12}, 0.04f));
    near.push_back(MakePiece("Near", {static_cast<float>(i) * 0.3f - 2, 0.3f, 1}, 0.04f));
  }
  // Falling, they are not retired in the air.
  world.Step(3);
  EXPECT_EQ(retirement->RetiredCount(), 0u);
  world.Simulate(2.0);
  for (RigidBody* piece : far)
    EXPECT_TRUE(retirement->IsRetired(*piece));
  for (RigidBody* piece : near)
    EXPECT_FALSE(retirement->IsRetired(*piece));
  for (RigidBody* piece : far)
    EXPECT_LT(piece->GetTransform().GetPosition().y, 0.05f) << "lies on the floor";
}

TEST_F(DebrisRetirementTest, NothingIsRetiredWhileWeaponsPushTheRoomAbout) {
  retirement->checksPerFrame = 24;
  retirement->calmSeconds = 1.0f;
  RigidBody* piece = PieceAt(10, 0.04f);
  world.Simulate(0.5);
  ASSERT_TRUE(retirement->IsRetired(*piece)) << "settled and far";
  // A blast elsewhere: the piece stays as it is, but nothing more is retired for a while.
  DebrisRetirement::BringBackAround({0, 0, -10}, 1);
  RigidBody* later = PieceAt(11, 0.04f);
  world.Simulate(0.6);
  EXPECT_TRUE(retirement->IsRetired(*piece));
  EXPECT_FALSE(retirement->IsRetired(*later)) << "within the calm time";
  world.Simulate(0.6);
  EXPECT_TRUE(retirement->IsRetired(*later)) << "once the room is calm";
}

}  // namespace
}  // namespace Brakkon::test
