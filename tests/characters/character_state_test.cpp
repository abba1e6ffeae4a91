// The ragdoll's life cycle: it waits while any body part moves, gets up once still through
// the blended get-up, and stays down while harpooned, when dead, or while there is no
// gravity.

#include "characters_fixture.h"
#include "engine/physics/character_joint.h"
#include "weapons/weapon_types.h"
#include "world/room_controller.h"
#include "world/world_types.h"

namespace Brakkon::test {
namespace {

using engine::Vec3;

// Two states are followed here. The blender's IsRagdolled ends when the get-up starts, while the
// character's IsRagdoll lasts until the blend is over, so between the two the dummy is blending
// and still counts as a ragdoll.
TEST_F(CharactersTest, WaitsWhileMovingThenGetsUpOnceStill) {
  Character* c = SpawnDummy();
  ASSERT_NE(c, nullptr);
  c->TurnToRagdoll();
  ASSERT_TRUE(c->IsRagdoll());
  EXPECT_TRUE(GetUp(*c).IsRagdolled());
  EXPECT_FALSE(c->GetComponent<engine::Animator>()->IsEnabled());
  EXPECT_FALSE(Limb(*c, "Hips")->GetComponent<engine::RigidBody>()->isKinematic);
  EXPECT_FALSE(c->_colliders[0]->IsEnabled()) << "the root's collider is off while ragdolled";

  // Kept sliding for two seconds: no get-up.
  auto* hips = Limb(*c, "Hips")->GetComponent<engine::RigidBody>();
  // 100 steps of 0.02 s make the two seconds. The sideways speed is set again before each step
  // because contact and joints would slow it down; the vertical part is kept so that gravity still
  // acts.
  for (int i = 0; i < 100; ++i) {
    hips->SetVelocity({0.5f, hips->GetVelocity().y, 0});
    world.Step();
  }
  EXPECT_TRUE(GetUp(*c).IsRagdolled());
  EXPECT_EQ(CountEvents("character_getup"), 0);

  // Left alone, it settles and gets up.
  ASSERT_TRUE(StepUntil([&] { return !GetUp(*c).IsRagdolled(); }, 5)) << "never got up";
  // The event is logged when the blend begins, so it is already there while IsRagdoll is still
  // true.
  EXPECT_EQ(CountEvents("character_getup"), 1);
  EXPECT_TRUE(GetUp(*c).IsBlending());
  EXPECT_TRUE(c->IsRagdoll()) << "still a ragdoll until the blend ends";
  ASSERT_TRUE(StepUntil([&] { return !c->IsRagdoll(); }, 2)) << "the blend never finished";
  EXPECT_TRUE(GetUp(*c).IsAnimated());
  // The two lists run in parallel, with the root at index 0, so one index covers a body and its
  // collider. Standing means every body is kinematic again and every collider is on, the root's
  // included.
  for (size_t k = 0; k < c->_ragdollRigidbodies.size(); ++k) {
    EXPECT_TRUE(c->_ragdollRigidbodies[k]->isKinematic) << k;
    EXPECT_TRUE(c->_colliders[k]->IsEnabled()) << k;
  }
  // Standing again, where it fell.
  world.Simulate(3.0);
  // Three more seconds show that it does not fall again right after rising, which the single
  // ragdoll event below confirms. The hips stand about one unit above the root.
  EXPECT_FALSE(c->IsRagdoll());
  const Vec3 root = c->GetTransform().GetPosition();
  EXPECT_NEAR(root.y, 0, 0.01f) << "on the floor";
  EXPECT_NEAR(Limb(*c, "Hips")->GetTransform().GetPosition().y, root.y + 1.0f, 0.1f);
  EXPECT_EQ(CountEvents("character_ragdoll"), 1);
}

// A limb torn off a living dummy stays where it fell: the dummy gets up without it.
TEST_F(CharactersTest, ATornOffArmStaysOnTheFloorWhenTheDummyGetsUp) {
  // The count is taken before the tear, since the lists shrink with it. The upper arm takes its
  // child, the forearm, along, so both lists lose two entries and must stay the same length for
  // their indices to match.
  Character* c = SpawnDummy();
  ASSERT_NE(c, nullptr);
  const size_t parts = c->_ragdollRigidbodies.size();
  engine::SceneObject* arm = Limb(*c, "Hips/Spine/Chest/UpperArmL");
  ASSERT_NE(arm, nullptr);
  c->TurnToRagdoll();
  arm->GetComponent<engine::CharacterJoint>()->breakForce = 0;  // breaks at the next step
  world.Step(2);
  EXPECT_FALSE(arm->GetTransform().IsChildOf(c->GetTransform())) << "it left the dummy";
  EXPECT_EQ(c->_ragdollRigidbodies.size(), parts - 2) << "the upper arm and its forearm";
  EXPECT_EQ(c->_colliders.size(), c->_ragdollRigidbodies.size());
  EXPECT_EQ(CountEvents("limb_torn_off"), 1);

  ASSERT_TRUE(StepUntil([&] { return !c->IsRagdoll(); }, 12)) << "never got up";
  world.Simulate(1.0);
  const Vec3 shoulder = Limb(*c, "Hips/Spine/Chest")->GetTransform().GetPosition();
  // A get-up that still posed the torn arm would bring it back to the shoulder. The distance, the
  // non-kinematic body and the low height together show that it was left to physics.
  EXPECT_GT(Vec3::Distance(arm->GetTransform().GetPosition(), shoulder), 0.5f)
      << "the arm was pulled back onto the body";
  EXPECT_FALSE(arm->GetComponent<engine::RigidBody>()->isKinematic) << "it lies under physics";
  EXPECT_LT(arm->GetTransform().GetPosition().y, 0.3f) << "on the floor";
}

// With gravity pointing up the dummies lie on the ceiling; they wait there, and get up once
// gravity pulls down again and they have come to rest on the floor.
TEST_F(CharactersTest, UnderUpsideDownGravityItWaitsOnTheCeiling) {
  // The box is one unit thick and centred at 4.5, so its underside is at 4 and hips above 3 mean
  // the dummy is lying against it. Without it the body would keep rising.
  engine::SceneObject* ceiling = world.Spawn("Ceiling");
  ceiling->GetTransform().SetPosition({0, 4.5f, 0});
  ceiling->AddComponent<engine::BoxCollider>()->size = {40, 1, 40};
  Character* c = SpawnDummy();
  ASSERT_NE(c, nullptr);
  engine::Physics::SetGravity({0, 9.81f, 0});
  world.Simulate(6.0);
  EXPECT_TRUE(c->IsRagdoll());
  EXPECT_EQ(CountEvents("character_getup"), 0);
  EXPECT_GT(Limb(*c, "Hips")->GetTransform().GetPosition().y, 3.0f) << "up on the ceiling";
  engine::Physics::SetGravity(kGravity);
  ASSERT_TRUE(StepUntil([&] { return !c->IsRagdoll(); }, 12)) << "never got up";
  EXPECT_NEAR(c->GetTransform().GetPosition().y, 0, 0.05f) << "standing on the floor";
}

// The platform's top is at 0.25 + 0.25 = 0.5 and it spans z from 0.4 to 2.0, with the dummy
// starting in the middle. The room's floor lies below at 0, so a root at 0.5 after the get-up
// shows that the height came from the surface the body lay on.
TEST_F(CharactersTest, KnockedOntoAPlatformItStandsUpThere) {
  engine::SceneObject* platform = world.Spawn("Platform");
  platform->GetTransform().SetPosition({0, 0.25f, 1.2f});
  platform->AddComponent<engine::BoxCollider>()->size = {4, 0.5f, 1.6f};  // top at 0.5 m
  Character* c = SpawnDummy("Characters/Dummy", {0, 0.5f, 1.2f});
  ASSERT_NE(c, nullptr);
  c->TurnToRagdoll();
  ASSERT_TRUE(StepUntil([&] { return !c->IsRagdoll(); }, 10)) << "never got up";
  EXPECT_NEAR(c->GetTransform().GetPosition().y, 0.5f, 0.01f);
}

// Five seconds give the body time to settle, so that the harpoon is what holds it down. After the
// release three seconds must do for the start of the get-up and the whole blend.
TEST_F(CharactersTest, HarpoonedStaysDownUntilReleased) {
  Character* c = SpawnDummy();
  ASSERT_NE(c, nullptr);
  c->SetHarpooned(true);
  c->TurnToRagdoll();
  world.Simulate(5.0);
  EXPECT_TRUE(c->IsRagdoll());
  EXPECT_TRUE(GetUp(*c).IsRagdolled());
  c->SetHarpooned(false);
  EXPECT_TRUE(StepUntil([&] { return !c->IsRagdoll(); }, 3));
}

// The hit takes 100 - 150 = -50. The later hit of 5 would make it -55 if it counted; unlike
// BlastRagdoll, CollisionCheck leaves the health of the dead as it is.
TEST_F(CharactersTest, TheDeadStayDown) {
  Character* c = SpawnDummy();
  ASSERT_NE(c, nullptr);
  c->CollisionCheck(ChestPoint(*c), {}, 1, MakeWeapon(150, 10));
  ASSERT_FALSE(c->IsAlive());
  world.Simulate(8.0);
  EXPECT_TRUE(c->IsRagdoll());
  EXPECT_TRUE(GetUp(*c).IsRagdolled());
  EXPECT_EQ(CountEvents("character_getup"), 0);
  // Further hits on the dead do nothing.
  c->CollisionCheck(ChestPoint(*c), {}, 1, MakeWeapon(5, 30));
  EXPECT_FLOAT_EQ(c->_currentHp, -50);
}

// Neither dead nor harpooned: the cleared flag alone has to keep a living dummy on the floor.
TEST_F(CharactersTest, StayingDownWithoutGettingUpAfterFalling) {
  Character* c = SpawnDummy();
  ASSERT_NE(c, nullptr);
  c->_getUpAfterFallingDown = false;
  c->TurnToRagdoll();
  world.Simulate(6.0);
  EXPECT_TRUE(c->IsRagdoll());
  EXPECT_TRUE(c->IsAlive());
}

// Losing gravity brings both dummies down within one step, and they stay down although nothing
// else holds them. The holding dummy is included because it carries an extra body that is not in
// its ragdoll list.
TEST_F(CharactersTest, NoGravityKeepsEveryoneDownUntilItReturns) {
  Character* a = SpawnDummy("Characters/Dummy", {-1, 0, 0});
  Character* b = SpawnDummy("Characters/HoldingDummy", {1, 0, 0});
  ASSERT_TRUE(a && b);
  engine::Physics::SetGravity({0, 0, 0});
  world.Step();
  EXPECT_TRUE(a->IsRagdoll());
  EXPECT_TRUE(b->IsRagdoll());
  world.Simulate(4.0);
  EXPECT_TRUE(GetUp(*a).IsRagdolled());
  EXPECT_TRUE(GetUp(*b).IsRagdolled());
  EXPECT_EQ(CountEvents("character_getup"), 0);

  // Bodies that came to rest without gravity may be asleep, and a sleeping body does not start to
  // fall just because the gravity setting changed. Each one is woken so that it drops to the floor
  // before the get-up is awaited.
  engine::Physics::SetGravity(kGravity);
  for (const engine::Ref<engine::RigidBody>& body : a->_ragdollRigidbodies)
    body->WakeUp();
  for (const engine::Ref<engine::RigidBody>& body : b->_ragdollRigidbodies)
    body->WakeUp();
  world.Step();
  // The return of gravity must not lift them at once; they first have to fall and lie still.
  EXPECT_TRUE(a->IsRagdoll());
  EXPECT_TRUE(StepUntil([&] { return !a->IsRagdoll() && !b->IsRagdoll(); }, 10))
      << "both get up once still";
}

// SpawnDummy has already run a step under normal gravity, so the dummy knows the downward pull and
// the next step meets a reversed one.
TEST_F(CharactersTest, GravityTurningUpsideDownTopplesAStandingDummy) {
  Character* c = SpawnDummy();
  ASSERT_NE(c, nullptr);
  engine::Physics::SetGravity({0, 9.81f, 0});
  world.Step();
  EXPECT_TRUE(c->IsRagdoll());
}

// The same reversal as in the test above, but the reset event is raised between the change and the
// step. It copies the current gravity into lastGravity, so the step finds no difference to react
// to. Raised after the step, it would come too late.
TEST_F(CharactersTest, ARoomResetTakesTheNewGravityAsKnown) {
  Character* c = SpawnDummy();
  ASSERT_NE(c, nullptr);
  engine::Physics::SetGravity({0, 9.81f, 0});
  RoomController::onResetRoomE.Raise();
  EXPECT_FLOAT_EQ(c->lastGravity.y, 9.81f);
  world.Step();
  EXPECT_FALSE(c->IsRagdoll()) << "the reset's own gravity change does not topple it";
}

// The targets are absolute angles of 20, 40 and 60 degrees, so each step turns the root a further
// 20 degrees in 0.02 s, about 17 radians per second. The loop stops as soon as the dummy falls.
TEST_F(CharactersTest, SpinningRootTurnsToRagdoll) {
  Character* c = SpawnDummy();
  ASSERT_NE(c, nullptr);
  // A kinematic root turned by hand picks up angular speed.
  for (int i = 0; i < 3 && !c->IsRagdoll(); ++i) {
    c->GetComponent<engine::RigidBody>()->MoveRotation(
        engine::Quat::Euler(0, 20.0f * static_cast<float>(i + 1), 0));
    world.Step();
  }
  EXPECT_TRUE(c->IsRagdoll());
}

TEST_F(CharactersTest, TheRoomListsItsDummiesAndForgetsTheOldOnesAfterAReset) {
  // The fixture registers engine, service, destruction and character types; the room's content
  // also needs the weapon and world types. The static makes this run once per process, however
  // often the test is repeated.
  static bool registered = [] {
    RegisterWeaponTypes();
    RegisterWorldTypes();
    return true;
  }();
  (void)registered;
  engine::SceneObject* rooms = world.Spawn("Room Controller");
  auto* controller = rooms->AddComponent<RoomController>();
  ASSERT_NE(controller->SpawnedActiveRoom(), nullptr);
  ASSERT_EQ(controller->roomCharacters.size(), 3u);
  // Being a child of the active room ties each listed dummy to the room now in play, which matters
  // after the reset, when an old room could still be listed.
  for (const engine::Ref<Character>& c : controller->roomCharacters) {
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->GetTransform().IsChildOf(controller->SpawnedActiveRoom()->GetTransform()));
  }
  world.Simulate(2.0);
  for (const engine::Ref<Character>& c : controller->roomCharacters)
    EXPECT_FALSE(c->IsRagdoll()) << c->GetSceneObject().GetName() << " fell in the room";

  // The list is checked twice: straight after the reset, where it must already hold the fresh
  // room's three, and again after a step, so that removing the old room cannot leave an empty
  // reference among them.
  controller->ResetRoom();
  // The replaced room is switched off at once: only the fresh room's dummies are listed.
  ASSERT_EQ(controller->roomCharacters.size(), 3u);
  for (const engine::Ref<Character>& c : controller->roomCharacters)
    EXPECT_TRUE(c->GetTransform().IsChildOf(controller->SpawnedActiveRoom()->GetTransform()));
  world.Step();
  int live = 0;
  for (const engine::Ref<Character>& c : controller->roomCharacters)
    live += static_cast<bool>(c);
  EXPECT_EQ(live, 3);
}

}  // namespace
}  // namespace Brakkon::test
