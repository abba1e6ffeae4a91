// The tower, the pick-ups and the raptor's bite and jumps, in a headless 2D world.
#include <gtest/gtest.h>

#include <string>

#include "engine/physics2d/collider2d.h"
#include "engine/physics2d/rigidbody2d.h"
#include "minigame/floor.h"
#include "minigame/joystick.h"
#include "minigame/minigame_layers.h"
#include "minigame/minigame_props.h"
#include "minigame/player.h"
#include "minigame/time_object.h"
#include "minigame_fixture.h"

namespace Raptor_Game::test {
namespace {

// Shared by the tower, pick-up and bite tests, and the base of the movement tests further down.
class World : public MiniGameFixture {
 protected:
  // Makes a 0.4 × 0.4 box centred on `at`, so it reaches 0.2 to each side. A loose one gets a
  // rigid body without gravity and stays where it is put; with `loose` false it has a collider
  // only, as scenery does. An empty tag leaves the object untagged.
  engine::SceneObject* Body(const char* name, engine::Vec2 at, int layer, const char* tag = "",
                            bool loose = true) {
    engine::SceneObject* o = world.Spawn(name);
    o->SetLayer(layer);
    if (*tag) o->SetTag(tag);
    o->GetTransform().SetPosition({at.x, at.y, 0});
    if (loose) o->AddComponent<engine::Rigidbody2D>()->gravityScale = 0;
    o->AddComponent<engine::BoxCollider2D>()->size = {0.4f, 0.4f};
    return o;
  }
  Player* Raptor(engine::Vec3 at) {
    Player* p = props::MakeRaptor(world.GetEngine(), at);
    return p;
  }
};

// The trigger handler is called directly, so no physics step is needed and the number of entries
// is exact.
TEST_F(World, AFloorCountsAndSpawnsOnlyTheFirstTimeTheRaptorEntersIt) {
  engine::SceneObject* gen = world.Spawn("Generator");
  auto* generator = gen->AddComponent<FloorGenerator>();
  generator->_floorObjLeft = props::MakeFloorTemplate(world.GetEngine(), props::Layout::Left);
  // All three layouts share one template, so the test does not depend on which layout the
  // generator picks for the next floor.
  generator->_floorObjMiddle = generator->_floorObjLeft;
  generator->_floorObjRight = generator->_floorObjLeft;
  // The options keep only a pointer to this position, so it has to live until Instantiate has run.
  const engine::Vec3 origin{0, 0, 0};
  engine::InstantiateOptions options;
  options.position = &origin;
  Floor* floor =
      world->Instantiate(*generator->_floorObjLeft.Get(), options)->GetComponent<Floor>();
  GameController::StartGame();

  engine::SceneObject* worker = Body("Worker", {0, 5}, layers::kPrey, "Worker");
  floor->OnTriggerEnter2D(*worker->GetComponent<engine::Collider2D>());  // not the raptor
  EXPECT_FALSE(floor->FloorAdded);
  EXPECT_EQ(game->FloorsClimbed, 0);

  // A plain box on the player layer, without a Player component, is enough to count as the raptor
  // here.
  engine::SceneObject* raptor = Body("Raptor", {0, 5}, layers::kPlayer);
  for (int visit = 0; visit < 3; ++visit)  // in, fallen out, back in
    floor->OnTriggerEnter2D(*raptor->GetComponent<engine::Collider2D>());
  EXPECT_TRUE(floor->FloorAdded);
  EXPECT_EQ(game->FloorsClimbed, 1);
  std::vector<Floor*> floors;
  world->FindObjectsOfType(floors);
  // The floor that was entered and the one it spawned; the template itself is not found by the
  // search.
  ASSERT_EQ(floors.size(), 2u);
  // The search promises no order, so the new floor is whichever is not the one entered.
  Floor* next = floors[0] == floor ? floors[1] : floors[0];
  EXPECT_EQ(next->index, 1);
  EXPECT_FLOAT_EQ(next->GetTransform().GetPosition().y, FloorGenerator::kFloorSpacing);
  // The new floor starts uncounted, so the raptor can climb it in its turn.
  EXPECT_FALSE(next->FloorAdded);
}

TEST_F(World, ClockPickUpIsTakenOnlyByTheRaptor) {
  engine::SceneObject* clock = world->Instantiate(*props::MakeClockTemplate(world.GetEngine()));
  clock->GetTransform().SetPosition({0, 0, 0});
  GameController::StartGame();
  const float before = game->timer;
  engine::SceneObject* worker = Body("Worker", {0, 3}, layers::kPrey, "Worker");
  // Body switches gravity off, so it is turned on again to make the worker drop from 3 above the
  // clock.
  worker->GetComponent<engine::Rigidbody2D>()->gravityScale = 1;  // falls through the clock
  world.Step(60);
  // Without this check, a clock lacking its component would also pass as not taken.
  ASSERT_NE(clock->GetComponent<TimeObject>(), nullptr);
  EXPECT_FALSE(clock->IsDestroyQueued());
  EXPECT_EQ(game->TimeCollected, 0);

  engine::SceneObject* raptor = Body("Raptor", {0, 3}, layers::kPlayer);
  raptor->GetComponent<engine::Rigidbody2D>()->gravityScale = 1;
  world.Step(60);
  EXPECT_EQ(game->TimeCollected, 1);
  // Both falls of 60 frames ran on the game clock, hence 2 s less, plus the bonus.
  EXPECT_NEAR(game->timer, before - 2 + TimeObject::kBonusSeconds, 0.05f);
  std::vector<TimeObject*> left;
  world->FindObjectsOfType(left);
  EXPECT_TRUE(left.empty());
}

TEST_F(World, BiteEatsLooseBodiesInReachAndScoresOnlyWorkersAndEquipment) {
  Player* raptor = Raptor({0, 0, 0});
  // One frame runs before the jaws' position is read; the bodies are then placed relative to that
  // point.
  world.Step(1);
  const engine::Vec3 jaws = raptor->_chompNode->GetPosition();
  auto near = [&](float dx) { return engine::Vec2{jaws.x + dx, jaws.y}; };
  engine::SceneObject* worker = Body("Worker", near(0.5f), layers::kPrey, "Worker");
  engine::SceneObject* kit = Body("Kit", near(-0.5f), layers::kPrey, "Equipment");
  // The crate is eaten like the others but adds to neither count, because only the two tags score.
  engine::SceneObject* crate = Body("Crate", near(0.2f), layers::kPrey);  // untagged
  // It sits right at the jaws and even has a scoring tag, so only the lack of a rigid body spares
  // it.
  engine::SceneObject* wall = Body("Wall", near(0), layers::kEnvironment, "Worker", false);
  // With its half width of 0.2, its near edge is still 1.3 from the jaws.
  engine::SceneObject* far = Body("Far", near(1.5f), layers::kPrey, "Worker");
  raptor->BiteCheck();
  // Eaten objects are only queued for removal until the frame ends. No step follows the bite, so
  // the pointers can still be read here.
  EXPECT_TRUE(worker->IsDestroyQueued());
  EXPECT_TRUE(kit->IsDestroyQueued());
  EXPECT_TRUE(crate->IsDestroyQueued());
  EXPECT_FALSE(wall->IsDestroyQueued());  // scenery without a body is never eaten
  EXPECT_FALSE(far->IsDestroyQueued());
  EXPECT_FALSE(raptor->GetSceneObject().IsDestroyQueued());
  EXPECT_EQ(game->WorkersKilled, 1);
  EXPECT_EQ(game->EquipmentDestroyed, 1);
}

// The ten places of the bite's query include the raptor's own collider (it is in reach of its
// jaws), which is then skipped: nine victims at most.
TEST_F(World, OneBiteTakesAtMostTenFound) {
  Player* raptor = Raptor({0, 0, 0});
  world.Step(1);
  const engine::Vec3 jaws = raptor->_chompNode->GetPosition();
  // 14 workers 0.03 apart: the last is 13 × 0.03 = 0.39 from the jaws, so all are in reach and
  // only the size of the query limits the bite.
  for (int i = 0; i < 14; ++i)
    Body("Worker", {jaws.x + 0.03f * static_cast<float>(i), jaws.y}, layers::kPrey, "Worker");
  raptor->BiteCheck();
  EXPECT_EQ(game->WorkersKilled, Player::kMaxVictims - 1);
  raptor->BiteCheck();                                      // the next bite takes the rest
  EXPECT_EQ(game->WorkersKilled, Player::kMaxVictims - 1);  // still there until the frame ends
  // The end of the frame removes the nine already eaten and frees their places in the query. The
  // next bite then reaches the other five: 9 + 5 = 14.
  world.Step(1);
  raptor->BiteCheck();
  EXPECT_EQ(game->WorkersKilled, 14);
}

TEST_F(World, BiteButtonBitesWhenTheJawsClose) {
  Player* raptor = Raptor({0, 0, 0});
  GameController::StartGame();
  world.Step(1);
  const engine::Vec3 jaws = raptor->_chompNode->GetPosition();
  engine::SceneObject* worker = Body("Worker", {jaws.x, jaws.y}, layers::kPrey, "Worker");
  // This only starts the bite. The victims are taken some frames later, within the 13 frames
  // stepped here.
  raptor->StartBite();
  world.Step(3);
  EXPECT_FALSE(worker->IsDestroyQueued());  // jaws still opening
  world.Step(10);
  // The worker may be gone by now, since frames have ended after the bite, so the count is checked
  // and not the pointer.
  EXPECT_EQ(game->WorkersKilled, 1);
}

// A raptor on solid ground with the run already started. The ground box is 1 high and centred at
// -0.5, so its top is at 0, and it is 200 wide to leave room for running.
class Raptors : public World {
 protected:
  void SetUp() override {
    engine::SceneObject* ground = Body("Ground", {0, -0.5f}, layers::kEnvironment, "", false);
    ground->GetComponent<engine::BoxCollider2D>()->size = {200, 1};
    raptor = Raptor({0, 1.0f, 0});
    GameController::StartGame();
    // Lets the raptor drop from its start height and come to rest, so that Height() read at the
    // start of a test is its standing height.
    world.Step(30);
  }
  float Height() const { return raptor->GetTransform().GetPosition().y; }
  Player* raptor = nullptr;
};

TEST_F(Raptors, FullAndSlightStickGiveTheSameSpeed) {
  float speeds[2];
  for (int i = 0; i < 2; ++i) {
    // The stick's direction is static and outlives the test, so every test that sets it also puts
    // it back to zero.
    Joystick::_movementDir = {i == 0 ? 1.0f : 0.05f, 0};
    world.Step(30);
    speeds[i] = raptor->GetSceneObject().GetComponent<engine::Rigidbody2D>()->GetVelocity().x;
  }
  Joystick::_movementDir = {0, 0};
  EXPECT_GT(speeds[0], 1.0f);
  // A push of 0.05 runs as fast as a full one: the stick gives the direction and not the speed.
  EXPECT_FLOAT_EQ(speeds[0], speeds[1]);
  world.Step(30);  // the halving stops it
  EXPECT_NEAR(raptor->GetSceneObject().GetComponent<engine::Rigidbody2D>()->GetVelocity().x, 0,
              1e-3f);
}

// Three requests in a row: the first jumps from the ground, the second in the air, and the third
// is kept in jumpInput until the raptor is close to the ground.
TEST_F(Raptors, AirJumpOnceThenARequestWaitsForTheGround) {
  const float ground = Height();
  raptor->StartJump();
  world.Step(40);  // near the top of the first jump
  const float firstPeak = Height();
  EXPECT_GT(firstPeak, ground + 4);
  raptor->StartJump();  // the air jump
  world.Step(40);
  EXPECT_GT(Height(), firstPeak + 2);
  EXPECT_TRUE(raptor->doubleJump);
  raptor->StartJump();  // no third jump in the air: it waits
  world.Step(5);
  EXPECT_TRUE(raptor->jumpInput);
  // Steps frame by frame to stop right where the waiting jump is carried out; 400 frames bound the
  // wait.
  for (int i = 0; i < 400 && raptor->jumpInput; ++i)
    world.Step(1);
  EXPECT_FALSE(raptor->jumpInput);  // carried out on nearing the ground
  EXPECT_LT(Height(), ground + 2.5f);
  // The kept request counts as a fresh first jump, so the air jump is available again.
  EXPECT_TRUE(raptor->isJumping);
  EXPECT_FALSE(raptor->doubleJump);
}

TEST_F(Raptors, StandsStillBeforeTheRunStarts) {
  // SetUp has already started the run, so the state is set back by hand.
  MiniGameFixture::game->gameState = GameController::GameStates::MENU;
  const float x = raptor->GetTransform().GetPosition().x;
  Joystick::_movementDir = {1, 0};
  world.Step(30);
  Joystick::_movementDir = {0, 0};
  EXPECT_FLOAT_EQ(raptor->GetTransform().GetPosition().x, x);
}

}  // namespace
}  // namespace Raptor_Game::test

namespace Raptor_Game::test {
namespace {

TEST(Stick, MeasuresFromTheTouchInWholePixelsUpToItsRange) {
  engine::testing::TestWorld world;
  auto* stick = world.Spawn("Stick")->AddComponent<Joystick>();
  // The stick's own position differs from the touch point on purpose. Measured from 200, the drag
  // to 280.9 would give 0.8 and not 0.5.
  stick->m_StartPos = {200, 200};
  engine::PointerEvent down;
  down.position = {230, 210};  // the finger lands off-centre: that is the stick's zero
  stick->OnPointerDown(down);
  stick->DragTo({280.9f, 210});
  EXPECT_FLOAT_EQ(Joystick::_movementDir.x, 0.5f);  // 50.9 px cut to 50
  EXPECT_FLOAT_EQ(Joystick::_movementDir.y, 0);
  // 200 px below the touch point, twice the range of 100 px, and held at -1.
  stick->DragTo({230, 10});  // far beyond the range: full deflection
  EXPECT_FLOAT_EQ(Joystick::_movementDir.y, -1);
  stick->OnPointerUp(down);
  EXPECT_FLOAT_EQ(Joystick::_movementDir.x, 0);
  EXPECT_FLOAT_EQ(Joystick::_movementDir.y, 0);
  EXPECT_FALSE(stick->pointerDown);
}

}  // namespace
}  // namespace Raptor_Game::test
