// Body parts and what reaches them: a real shot on a limb, the head bursting, the laser, the
// held object, blasts on the dead and the earthquake's chance.

#include "characters/ragdoll_script.h"
#include "characters_fixture.h"
#include "engine/core/random.h"
#include "engine/physics/collision.h"
#include "world/room_controller.h"

namespace Brakkon::test {
namespace {

using engine::Vec3;

// MakeWeapon leaves the shot at z = -3, so it is moved to one unit in front of the body at a
// height of 1.45. At speed 10 and 0.02 s a step it travels 0.2 units per step, more than its own
// 0.1 box, hence the continuous detection. With gravity off it keeps its height on the way. The
// damage of 25 leaves 100 - 25 = 75, a flinch and no fall.
TEST_F(CharactersTest, AShotStrikingALimbFlinchesTheDummy) {
  Character* c = SpawnDummy();
  ASSERT_NE(c, nullptr);
  engine::Collider* shot = MakeWeapon(25, 10);
  auto* body = shot->GetSceneObject().AddComponent<engine::RigidBody>();
  body->useGravity = false;
  body->collisionDetectionMode = engine::CollisionDetectionMode::ContinuousDynamic;
  shot->GetTransform().SetPosition({0, 1.45f, -1});
  body->SetVelocity({0, 0, 10});
  ASSERT_TRUE(StepUntil([&] { return c->_currentHp < 100; }, 1)) << "the shot never landed";
  EXPECT_FLOAT_EQ(c->_currentHp, 75);
  EXPECT_EQ(CountEvents("character_flinch"), 1);
  EXPECT_FALSE(c->IsRagdoll());
}

// Calls the limb's collision handler directly, so the outcome depends only on the collider and
// relative velocity filled in here and not on how a simulated hit turns out. The flag is asserted
// first so that a template whose head is not marked for destruction fails there and not at the
// effects below.
TEST_F(CharactersTest, HeadStruckAtOneHundredBurstsAndKills) {
  Character* c = SpawnDummy();
  ASSERT_NE(c, nullptr);
  engine::SceneObject* head = Limb(*c, "Hips/Spine/Chest/Head");
  auto* part = head->GetComponent<CharacterComponent>();
  ASSERT_TRUE(part->SelectedForDestruction);
  engine::Collision blow;
  blow.collider = floor->GetComponent<engine::BoxCollider>();
  blow.relativeVelocity = {0, 0, 100};
  part->OnCollisionEnter(blow);

  EXPECT_FALSE(head->IsActiveSelf());
  EXPECT_EQ(head->GetTransform().GetLocalScale(), Vec3::Zero());
  EXPECT_FALSE(c->IsAlive());
  EXPECT_TRUE(c->IsRagdoll());
  EXPECT_NE(world->FindObject("HeadBurst (Copy)"), nullptr) << "the burst effect";
  EXPECT_EQ(CountEvents("sound", "limb_burst"), 1);
  EXPECT_EQ(CountEvents("limb_destroyed", "\"limb\":\"Head\""), 1);
  EXPECT_EQ(CountEvents("character_died"), 1);
  // The burst removes itself; the dummy stays down.
  world.Simulate(6.0);
  EXPECT_EQ(world->FindObject("HeadBurst (Copy)"), nullptr);
  EXPECT_TRUE(c->IsRagdoll());
}

// The blow of 150 is harder than the 100 that bursts the head in the test above, so the arm
// staying active cannot be put down to a weaker hit.
TEST_F(CharactersTest, AHardBlowOnAnotherLimbOnlyCountsAsACollision) {
  Character* c = SpawnDummy();
  ASSERT_NE(c, nullptr);
  engine::SceneObject* arm = Limb(*c, "Hips/Spine/Chest/UpperArmL");
  engine::Collision blow;
  blow.collider = floor->GetComponent<engine::BoxCollider>();
  blow.relativeVelocity = {0, 0, 150};
  arm->GetComponent<CharacterComponent>()->OnCollisionEnter(blow);
  EXPECT_TRUE(arm->IsActiveSelf());
  EXPECT_TRUE(c->IsAlive());
}

// Each impact on the living takes the damage twice: 100 - 30 - 30 = 40, then 40 - 30 = 10, which
// is still alive, so another 30 gives -20. The three calls are identical; what changes is the
// state they meet: a survivor, one that dies of it, and a dead body, whose joint drops from a
// break force of 200 to 0.
TEST_F(CharactersTest, LaserCostsASurvivorTwiceItsDamage) {
  Character* c = SpawnDummy();
  ASSERT_NE(c, nullptr);
  auto* arm = Limb(*c, "Hips/Spine/Chest/UpperArmL")->GetComponent<CharacterComponent>();
  const Vec3 at = arm->GetTransform().GetPosition() - Vec3::Forward();
  arm->LaserImpact(4, at, 1, 30);
  EXPECT_FLOAT_EQ(c->_currentHp, 40);
  EXPECT_TRUE(c->IsRagdoll());
  arm->LaserImpact(4, at, 1, 30);
  EXPECT_FLOAT_EQ(c->_currentHp, -20) << "10 left after the first blast, so a second one";
  EXPECT_FALSE(c->IsAlive());
  EXPECT_EQ(arm->joint->breakForce, 200) << "death loosens the joints";
  arm->LaserImpact(4, at, 1, 30);
  EXPECT_EQ(arm->joint->breakForce, 0) << "the dead lose the limb";
  EXPECT_EQ(arm->joint->breakTorque, 0);
}

// The object starts kinematic and parented under the dummy. The fall has to hand it to the dummy's
// own parent, turn physics on for it and clear the held reference, and the second fall must not
// touch it again.
TEST_F(CharactersTest, HoldingDummyDropsItsObjectOnTheFirstFallOnly) {
  Character* c = SpawnDummy("Characters/HoldingDummy");
  ASSERT_NE(c, nullptr);
  engine::RigidBody* can = c->_heldObjectRigidbody.Get();
  ASSERT_NE(can, nullptr);
  EXPECT_TRUE(can->isKinematic);
  EXPECT_TRUE(can->GetTransform().IsChildOf(c->GetTransform()));
  // If the object were among the ragdoll bodies, getting up would make it kinematic again along
  // with the limbs.
  for (const engine::Ref<engine::RigidBody>& b : c->_ragdollRigidbodies)
    EXPECT_NE(b.Get(), can) << "the held object is no body part";

  // Read before the fall, because changing the parent must keep the world position and not the
  // local one.
  const Vec3 inHand = can->GetTransform().GetPosition();
  c->TurnToRagdoll();
  EXPECT_EQ(can->GetTransform().GetParent(), c->GetTransform().GetParent());
  EXPECT_EQ(can->GetTransform().GetPosition(), inHand) << "dropped where it was held";
  EXPECT_FALSE(can->isKinematic);
  EXPECT_FALSE(c->_heldObjectTransform);

  ASSERT_TRUE(StepUntil([&] { return !c->IsRagdoll(); }, 10)) << "never got up";
  EXPECT_FALSE(can->isKinematic) << "getting up leaves the dropped object alone";
  c->TurnToRagdoll();
  EXPECT_EQ(can->GetTransform().GetParent(), c->GetTransform().GetParent());
  EXPECT_FALSE(can->isKinematic);
}

// The first call has no force and only kills: 100 - 500 = -400. The second still subtracts its 3,
// giving -403, so a blast goes on lowering the health of the dead, yet the death is logged once.
TEST_F(CharactersTest, ABlastStillPushesADeadRagdoll) {
  Character* c = SpawnDummy();
  ASSERT_NE(c, nullptr);
  c->BlastRagdoll(0, c->GetTransform().GetPosition(), 0, 500);
  ASSERT_FALSE(c->IsAlive());
  // The body has to be nearly at rest first, otherwise the speed above 2 measured below could be
  // left over from the fall.
  ASSERT_TRUE(StepUntil([&] { return MaxLimbSpeed(*c) < 0.2f; }, 8)) << "never came to rest";
  const Vec3 chest = Limb(*c, "Hips/Spine/Chest")->GetTransform().GetPosition();
  c->BlastRagdoll(3000, chest + Vec3{0, -0.3f, -0.5f}, 3, 3);
  world.Step(2);
  EXPECT_GT(MaxLimbSpeed(*c), 2.0f);
  EXPECT_FLOAT_EQ(c->_currentHp, -403);
  EXPECT_EQ(CountEvents("character_died"), 1);
}

// Setting lastGravity to the same zero vector keeps the gravity change from counting as news to
// the dummy, so the explicit TurnToRagdoll is what brings it down. The centre lies one unit
// towards negative z, so a pushed chest moves towards positive z. The hips get a limit of 3 and
// not zero, since the joints let the pushed limbs drag them along.
TEST_F(CharactersTest, BlastPushesOnlyJointedLimbs) {
  Character* c = SpawnDummy();
  ASSERT_NE(c, nullptr);
  engine::Physics::SetGravity({0, 0, 0});  // nothing else moves the body
  c->lastGravity = {0, 0, 0};
  const Vec3 centre = c->GetTransform().GetPosition() + Vec3{0, 1, -1};
  c->TurnToRagdoll(2000, centre, 4, true, false);
  world.Step();
  EXPECT_LT(Limb(*c, "Hips")->GetComponent<engine::RigidBody>()->GetVelocity().Length(), 3.0f);
  EXPECT_GT(Limb(*c, "Hips/Spine/Chest")->GetComponent<engine::RigidBody>()->GetVelocity().z, 0.5f);
}

// The fixed seed makes the count repeatable. One check per dummy at one in ten gives about 20
// falls in 200, and the bounds accept 6 to 39.
TEST_F(CharactersTest, EarthquakeTopplesAboutOneInTen) {
  engine::Random::Global().Seed(7);
  int fell = 0;
  for (int i = 0; i < 200; ++i) {
    Character* c = SpawnDummy("Characters/Dummy", {static_cast<float>(i % 10) * 3, 0, 0});
    ASSERT_NE(c, nullptr);
    c->SetEarthQuakeAnimation(true);
    EXPECT_TRUE(c->GetComponent<engine::Animator>()->GetBool("Earthquake"));
    c->EarthquakeCheck();
    fell += c->IsRagdoll();
    // The ten positions are reused every ten rounds, so each dummy must be gone before another is
    // spawned in its place. The fall is counted before this line because the pointer is dead after
    // it.
    world->DestroyImmediate(&c->GetSceneObject());
  }
  EXPECT_GT(fell, 5);
  EXPECT_LT(fell, 40);
}

TEST_F(CharactersTest, RagdollScriptTogglesTheBlenderWithTheSpaceKey) {
  Character* c = SpawnDummy();
  ASSERT_NE(c, nullptr);
  c->SetEnabled(false);  // the blender alone, as on a bare test rig
  c->GetSceneObject().AddComponent<RagdollScript>();
  world.Step();
  // The key is held for one step and released for the next, so that a second call is seen as a new
  // press and not as a key still held down.
  auto press = [&] {
    world->GetInput().QueueKey(engine::Key::Space, true);
    world.Step();
    world->GetInput().QueueKey(engine::Key::Space, false);
    world.Step();
  };
  press();
  EXPECT_TRUE(GetUp(*c).IsRagdolled());
  EXPECT_FALSE(Limb(*c, "Hips")->GetComponent<engine::RigidBody>()->isKinematic);
  // One second as a ragdoll before the second press. That press only starts the blend back, which
  // is why the animated state is awaited and not expected at once.
  world.Step(50);
  press();
  EXPECT_FALSE(GetUp(*c).IsRagdolled());
  EXPECT_TRUE(StepUntil([&] { return GetUp(*c).IsAnimated(); }, 1));
}

// The same setup as the test above plus a RoomController. Its static instance must be set before
// the key arrives, since its presence is the one difference that should keep the blender from
// toggling.
TEST_F(CharactersTest, RagdollScriptLeavesTheSpaceKeyToTheRoomScene) {
  Character* c = SpawnDummy();
  ASSERT_NE(c, nullptr);
  c->SetEnabled(false);
  c->GetSceneObject().AddComponent<RagdollScript>();
  world.Spawn("Room Controller")->AddComponent<RoomController>();
  ASSERT_TRUE(RoomController::instance);
  world.Step();
  world->GetInput().QueueKey(engine::Key::Space, true);
  world.Step();
  EXPECT_FALSE(GetUp(*c).IsRagdolled());
}

}  // namespace
}  // namespace Brakkon::test
