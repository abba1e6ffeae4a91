/*
 * Tests how RoomController spawns, resets and changes rooms and prepares the next copy ahead of
 * time, first on small test rooms and then in the full game scene. The fixtures build on one
 * another: RoomTest makes a world over merged content and records camera placements, RoomSceneTest
 * adds UI, silent sound and the built scene, and PreparedRoomTest adds waiting for the next copy.
 * The room, the controller and their events are reached through statics, so listeners are held in
 * scoped subscriptions. Destruction takes effect at the end of a frame, so tests hold a Ref, step
 * the world and then check whether the Ref has gone null.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "characters/character.h"
#include "characters/character_types.h"
#include "destruction/breakable.h"
#include "destruction/breakable_surface.h"
#include "destruction/destruction_types.h"
#include "engine/animation/animator.h"
#include "engine/audio/audio_system.h"
#include "engine/content/resources.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/routine.h"
#include "engine/core/type_info.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/collider.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_components.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/prepared_shapes.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/sphere_collider.h"
#include "engine/render/render_components.h"
#include "engine/render/render_registry.h"
#include "engine/testing/test_world.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_system.h"
#include "platform/camera_shake/camera_shaker.h"
#include "services/audio_controller.h"
#include "services/object_pool_manager.h"
#include "services/poolable.h"
#include "services/service_types.h"
#include "tests/support/game_types.h"
#include "tests/support/stand_in_weapon.h"
#include "ui/game_ui.h"
#include "ui/ui_gravity.h"
#include "ui/ui_types.h"
#include "weapons/weapon.h"
#include "weapons/weapon_controller.h"
#include "weapons/weapon_types.h"
#include "world/camera_controller.h"
#include "world/room.h"
#include "world/room_boundary.h"
#include "world/room_controller.h"
#include "world/room_markers.h"
#include "world/world_types.h"

namespace Brakkon::test {
namespace {

namespace fs = std::filesystem;
using engine::Quat;
using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;
using engine::testing::TestWorld;

/// A charge with a fuse: half a second after it is used it records an explosion.
class FuseWeapon : public Weapon {
  BRAKKON_COMPONENT(FuseWeapon)

 public:
  // Static, so the count outlives the charges and can still be read after a reset has destroyed
  // them. It also carries over from one test to the next, which is why the fixture sets it back to
  // 0.
  static inline int explosions = 0;
  void OnInitialiseWeapon(const engine::RaycastHit&) override {}
  // The wait runs as a routine started on this component, so that removing the charge also ends
  // its fuse. The reset test for charges in flight depends on this.
  void OnUseWeapon() override { StartRoutine(Fuse()); }
  // Passes the field visitor on to Weapon and adds nothing, since the explosion count is static
  // and not data of one instance.
  template <class F>
  static void DeclareFields(F& f) {
    Weapon::DeclareFields(f);
  }

 private:
  // Suspends before it counts, so a routine dropped during the half second leaves the counter
  // untouched.
  engine::Routine Fuse() {
    co_await engine::WaitSeconds(0.5f);
    ++explosions;
  }
};

/// The game's content with the test rooms beside it, and stand-in weapon templates where
/// the game has none yet. Made once per run in a temporary folder, removed at exit.
class MergedContent {
 public:
  // The process id in the folder name keeps test runs going on at the same time from sharing one
  // folder.
  MergedContent()
      : _dir(fs::temp_directory_path() / ("brakkon_room_test_" + std::to_string(::getpid()))) {
    // An id can come round again, so a folder left by a run that ended early is cleared before
    // copying.
    fs::remove_all(_dir);
    fs::copy(BRAKKON_SOURCE_ASSETS, _dir, fs::copy_options::recursive);
    // The game's files are already in place and win over test files of the same name. Without
    // skip_existing the first clash would throw instead.
    fs::copy(ROOM_TEST_CONTENT, _dir,
             fs::copy_options::recursive | fs::copy_options::skip_existing);
  }
  // Uses the error_code overload because an exception leaving a destructor would end the process;
  // a folder that cannot be removed is simply left behind.
  ~MergedContent() {
    std::error_code ec;
    fs::remove_all(_dir, ec);
  }
  const fs::path& Dir() const { return _dir; }

 private:
  fs::path _dir;
};

// The static local makes the copy on the first call, and later calls return the same folder. The
// reference holds until static objects are destroyed at exit.
const fs::path& ContentRoot() {
  static const MergedContent content;
  return content.Dir();
}

void RegisterTypes() {
  RegisterGameTypes();
  // Each fixture constructor comes through here, but the static's initialiser runs once per
  // process, so the two weapon types are registered a single time.
  static const bool registered = [] {
    engine::ComponentTypes::Register<StandInWeapon>();
    engine::ComponentTypes::Register<FuseWeapon>();
    return true;
  }();
  (void)registered;
}

/// Collects the error lines logged while it lives.
class LogCapture {
 public:
  // The sink is given a raw pointer to this object, so the capture must stay where it is while it
  // lives. Use one at a time: a second capture takes over the sink, and the end of either one
  // clears it.
  LogCapture() { engine::Log::SetSink(&LogCapture::Take, this); }
  ~LogCapture() { engine::Log::SetSink(nullptr, nullptr); }
  // Looks for the text inside each captured line, so callers need only a telling fragment and not
  // the full wording. With no errors captured the answer is false.
  bool Has(const std::string& part) const {
    for (const std::string& line : errors)
      if (line.find(part) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> errors;

 private:
  // Static because the sink is a plain function with a user pointer, through which it gets back to
  // the object. The line arrives as a view and is copied into a string, so it can be read after
  // the log call has returned.
  static void Take(engine::Log::Level level, std::string_view line, void* user) {
    if (level == engine::Log::Level::Error)
      static_cast<LogCapture*>(user)->errors.emplace_back(line);
  }
};

// One announcement from Room::onRoomCameraE, kept by value so that it can be checked after the
// room that sent it is gone.
struct Placement {
  Vec3 position;
  Quat rotation;
  Vec2 clamp;
};

// googletest constructs a new fixture for each test, so the world, placements and log start fresh,
// while static state has to be put back by hand.
class RoomTest : public ::testing::Test {
 protected:
  RoomTest() {
    RegisterTypes();
    world.UseAssets(ContentRoot());
    FuseWeapon::explosions = 0;
    // Subscribed before a room exists, because a room announces its placement while it is being
    // created and a later listener would miss it.
    _camera = Room::onRoomCameraE.Listen([this](Vec3 p, Quat r, Vec2 c) {
      placements.push_back({p, r, c});
      log.push_back("camera");
    });
  }
  ~RoomTest() override = default;

  /// A room controller on a new object whose default room is `path`; the room is created
  /// while the component is.
  RoomController* MakeController(const std::string& path) {
    // The controller is first put on a template so that its default room can be filled in before
    // creation runs. Instantiating that template is what spawns the room, so tests that watch
    // creation must set up their listeners or log capture before calling this.
    SceneObject* object = world->CreateTemplate("Room Controller");
    auto* controller = object->AddComponent<RoomController>();
    RoomData data;
    data.ResourcesLocation = path;
    SetDefaultRoom(*controller, data);
    return world->Instantiate(*controller, {.keepName = true});
  }
  // Finds the field by name in the type's field table and writes through the untyped address, so
  // the field behind that name must really be a RoomData.
  static void SetDefaultRoom(RoomController& controller, const RoomData& data) {
    // _defaultRoom is scene data: set it as a content file would.
    const engine::FieldInfo* field = controller.GetType().fields->Find("_defaultRoom");
    // ASSERT_NE can only be used in a function that returns void, which is why this step is apart
    // from MakeController. A failure leaves this helper only; the caller goes on with the default
    // room unset.
    ASSERT_NE(field, nullptr);
    *static_cast<RoomData*>(field->address(controller.GetType().self(&controller))) = data;
  }

  // The dot reaches the test harness (Spawn, Step, Simulate), while the arrow reaches the world
  // itself (templates, instantiation, destruction).
  TestWorld world;
  std::vector<Placement> placements;
  // Shared by the camera listener and the listeners of single tests, so that the order of calls
  // across different events can be compared as one list.
  std::vector<std::string> log;

 private:
  // Members are destroyed in reverse order, so being last makes this subscription end first,
  // before the placements and log its listener writes to.
  engine::ScopedSubscription _camera;
};

// No frame is stepped here: the checks show that the room, its static registration and its camera
// announcement are complete as soon as the controller has been created.
TEST_F(RoomTest, CreationSpawnsTheDefaultRoomFromItsResourcePath) {
  RoomController* controller = MakeController("Rooms/TestRoom");
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(RoomController::instance.Get(), controller);
  EXPECT_FALSE(RoomController::OxygenRemoved);
  EXPECT_EQ(controller->ActiveRoom().ResourcesLocation, "Rooms/TestRoom");

  SceneObject* spawned = controller->SpawnedActiveRoom();
  ASSERT_NE(spawned, nullptr);
  // The controller must hand out the copy in the scene, not the template it loaded to make it.
  EXPECT_FALSE(spawned->IsTemplate());
  EXPECT_TRUE(spawned->IsActiveInHierarchy());
  EXPECT_EQ(spawned->GetName(), "Test Room");
  EXPECT_NE(spawned->Find("Crate"), nullptr);
  Room* room = controller->GetActiveRoom();
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(Room::room.Get(), room);
  EXPECT_EQ(Room::Id(), 5);
  // The id is taken on resets only.
  EXPECT_EQ(controller->ActiveRoomId, 0);

  // The copy announced its placement while it was being created, once.
  ASSERT_EQ(placements.size(), 1u);
  EXPECT_EQ(placements[0].position, Vec3(1, 2, -3));
  // Rotations are compared by the angle between them with a small tolerance, because values built
  // from Euler angles need not match to the last bit.
  EXPECT_NEAR(Quat::Angle(placements[0].rotation, Quat::Euler(10, 20, 0)), 0.0f, 1e-3f);
  EXPECT_EQ(placements[0].clamp, Vec2(12, 40));
  EXPECT_EQ(room->CameraPositioning(), Vec3(1, 2, -3));
  EXPECT_EQ(room->CameraClamp(), Vec2(12, 40));
}

// The listener photographs the state in the middle of the reset and the checks run afterwards.
// That is the only way to see values that change again right after the event, such as
// OxygenRemoved.
TEST_F(RoomTest, ResetRunsItsStepsInOrderAndAnnouncesTheFreshRoom) {
  RoomController* controller = MakeController("Rooms/TestRoom");
  // A pooled effect in use, and a weapon instance in flight.
  SceneObject* poolObject = world.Spawn("Pool Manager");
  auto* pools = poolObject->AddComponent<ObjectPoolManager>();
  auto* effectTemplate = world->CreateTemplate("Effect")->AddComponent<Poolable>();
  effectTemplate->initialPoolCapacity = 2;
  SceneObject* weapons = world.Spawn("Weapon Controller");
  auto* weaponController = weapons->AddComponent<WeaponController>();
  world.Step();
  Poolable* effect = pools->GetPoolable(*effectTemplate);
  ASSERT_TRUE(effect->GetSceneObject().IsActiveInHierarchy());
  auto* weaponTemplate = world->CreateTemplate("Charge")->AddComponent<StandInWeapon>();
  weaponTemplate->data.MaxAmmo = 0;
  weaponController->SelectWeapon(weaponTemplate);
  weaponController->FireWeapon({});
  ASSERT_EQ(weaponController->ActiveWeaponsInScene().size(), 1u);
  engine::Ref<Weapon> instance = weaponController->ActiveWeaponsInScene()[0];

  RoomController::OxygenRemoved = true;
  SceneObject* old = controller->SpawnedActiveRoom();
  // Inside the listener the raw pointer can still be read, because the old room is only queued for
  // destruction at that point. After the next step only this reference may be asked.
  engine::Ref<SceneObject> oldRef = old;
  // Creating the controller has already announced one placement, so both lists are emptied to
  // leave just what the reset adds.
  placements.clear();
  log.clear();

  // Two listeners, called in the order they subscribed, each seeing the reset contract.
  struct Seen {
    // The listener fills this struct by position, so the order of the members must match the order
    // of the values in its push_back: five flags, two sizes, two ids.
    bool oldExists, oldQueued, freshIsRoom, effectActive, oxygen;
    size_t weapons, placements;
    int activeId, lastId;
  };
  std::vector<Seen> seen;
  engine::ScopedSubscription first = RoomController::onResetRoomE.Listen([&] {
    log.push_back("first");
    // The fresh room passes only if it exists, is not the old object and its Room component is the
    // one Room::room points to.
    SceneObject* fresh = controller->SpawnedActiveRoom();
    seen.push_back({oldRef.Get() != nullptr, old->IsDestroyQueued(),
                    fresh && fresh != old && Room::room.Get() == fresh->GetComponent<Room>(),
                    effect->GetSceneObject().IsActiveSelf(), RoomController::OxygenRemoved,
                    weaponController->ActiveWeaponsInScene().size(), placements.size(),
                    controller->ActiveRoomId, controller->LastActiveRoomId});
  });
  engine::ScopedSubscription second =
      RoomController::onResetRoomE.Listen([&] { log.push_back("second"); });

  // The event is raised within this call, so the listeners have run by the time it returns.
  controller->ResetRoom();

  // The subscriptions end here so that nothing later in the test can add to log or seen.
  first.Reset();
  second.Reset();
  EXPECT_EQ(log, (std::vector<std::string>{"camera", "first", "second"}));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(seen[0].oldExists) << "the old room lives until the end of the frame";
  EXPECT_TRUE(seen[0].oldQueued);
  EXPECT_TRUE(seen[0].freshIsRoom);
  EXPECT_FALSE(seen[0].effectActive) << "pooled objects are deactivated first";
  EXPECT_EQ(seen[0].weapons, 0u) << "weapons are removed before the event";
  EXPECT_EQ(seen[0].placements, 1u) << "the camera is placed before the event";
  EXPECT_TRUE(seen[0].oxygen) << "OxygenRemoved is cleared after the event";
  // Both ids read 5 although ActiveRoomId was still 0 before this reset. The last id therefore
  // comes from the room being replaced, not from the controller's earlier ActiveRoomId, which
  // would have given 0.
  EXPECT_EQ(seen[0].activeId, 5);
  EXPECT_EQ(seen[0].lastId, 5);
  EXPECT_FALSE(RoomController::OxygenRemoved);

  // Ending the frame carries out the queued destruction, after which the references to the old
  // room and the weapon read as null.
  world.Step();
  EXPECT_FALSE(oldRef) << "the old room is gone once the frame ends";
  EXPECT_FALSE(instance) << "the weapon instance was destroyed";
  EXPECT_NE(controller->SpawnedActiveRoom(), nullptr);
  // A pooled copy that was in use is not handed out again as it was.
  EXPECT_FALSE(effect->GetSceneObject().IsActiveSelf());
}

TEST_F(RoomTest, TheSpawnedRoomIsAFreshCopyOfItsTemplate) {
  RoomController* controller = MakeController("Rooms/TestRoom");
  world.Step();
  SceneObject* room = controller->SpawnedActiveRoom();
  // Wreck the room: move the crate, remove the floor, leave debris under the room.
  room->Find("Crate")->GetTransform().SetPosition({2, 5, 1});
  world->Destroy(*room->Find("Floor"));
  engine::Ref<SceneObject> debris = world.Spawn("Debris", room);
  // The floor is only queued for destruction until the frame ends. Without this step the reset
  // would start from a room that still has its floor.
  world.Step();
  ASSERT_EQ(room->Find("Floor"), nullptr);

  controller->ResetRoom();
  world.Step();
  EXPECT_FALSE(debris) << "what was parented under the old room went with it";
  SceneObject* fresh = controller->SpawnedActiveRoom();
  ASSERT_NE(fresh, nullptr);
  ASSERT_NE(fresh->Find("Floor"), nullptr);
  EXPECT_EQ(fresh->Find("Debris"), nullptr);
  // The crate was moved to x = 2, so a value near 0 shows that its position came from the template
  // and not from the wrecked room. The tolerance allows for a frame of physics.
  EXPECT_NEAR(fresh->Find("Crate")->GetTransform().GetPosition().x, 0.0f, 1e-3f);
  EXPECT_EQ(fresh->GetName(), "Test Room");
  // One room at a time: only the fresh copy is left in the scene.
  std::vector<Room*> rooms;
  // The flag takes in inactive objects too, so a leftover room that was merely switched off would
  // be counted as well.
  world->FindObjectsOfType(rooms, true);
  EXPECT_EQ(rooms.size(), 1u);
}

TEST_F(RoomTest, ResetRemovesChargesInFlightBeforeTheyGoOff) {
  MakeController("Rooms/TestRoom");
  auto* weaponController = world.Spawn("Weapon Controller")->AddComponent<WeaponController>();
  auto* charge = world->CreateTemplate("Fuse Charge")->AddComponent<FuseWeapon>();
  // With MaxAmmo at 0 both shots below still go out, and a maximum of 5 instances leaves room for
  // the two.
  charge->data.MaxAmmo = 0;
  charge->data.MaximumInstances = 5;
  weaponController->SelectWeapon(charge);
  weaponController->FireWeapon({});
  weaponController->FireWeapon({});
  // A single frame is far shorter than the fuse, so both charges are still waiting when the reset
  // comes.
  world.Step();
  ASSERT_EQ(weaponController->ActiveWeaponsInScene().size(), 2u);

  RoomController::instance->ResetRoom();
  // One and a half seconds is three times the fuse. Had the two charges survived the reset, the
  // counter would stand at 2 here.
  world.Simulate(1.5);
  EXPECT_EQ(FuseWeapon::explosions, 0);
  EXPECT_TRUE(weaponController->ActiveWeaponsInScene().empty());
  // The selection survives a reset.
  EXPECT_EQ(weaponController->ActiveWeapon(), charge);
}

TEST_F(RoomTest, RoomChangeSpawnsTheOtherRoomAndKeepsIt) {
  RoomController* controller = MakeController("Rooms/TestRoom");
  RoomController::OxygenRemoved = true;
  RoomData other{"Rooms/OtherRoom"};
  controller->SetActiveRoom(other);
  // A change goes through the reset steps, so the ids are current as soon as the call returns: 2
  // from the room just made and 5 from the room it replaced.
  EXPECT_EQ(controller->ActiveRoomId, 2);
  EXPECT_EQ(controller->LastActiveRoomId, 5);
  EXPECT_EQ(Room::Id(), 2);
  EXPECT_FALSE(RoomController::OxygenRemoved);
  // Guards the call to back() below. The last entry is the one to check, because the default
  // room's placement is first in the list.
  ASSERT_FALSE(placements.empty());
  EXPECT_EQ(placements.back().position, Vec3(0, 5, -8));
  world.Step();
  EXPECT_EQ(controller->SpawnedActiveRoom()->GetName(), "Other Room");

  // A reset now re-creates the room in force.
  controller->ResetRoom();
  world.Step();
  EXPECT_EQ(controller->SpawnedActiveRoom()->GetName(), "Other Room");
  // The room replaced by this reset was itself Other Room, so the last id moves from 5 to 2.
  EXPECT_EQ(controller->LastActiveRoomId, 2);
}

TEST_F(RoomTest, ChangingToTheSameRoomIsAReset) {
  RoomController* controller = MakeController("Rooms/TestRoom");
  int resets = 0;
  engine::ScopedSubscription s = RoomController::onResetRoomE.Listen([&] { ++resets; });
  // The path and name stay the same through this change, so only a reference that goes null can
  // prove that the room was made again and not just kept.
  engine::Ref<SceneObject> first = controller->SpawnedActiveRoom();
  controller->SetActiveRoom(RoomData{"Rooms/TestRoom"});
  s.Reset();
  world.Step();
  EXPECT_EQ(resets, 1);
  EXPECT_FALSE(first);
  EXPECT_EQ(controller->SpawnedActiveRoom()->GetName(), "Test Room");
  EXPECT_EQ(controller->ActiveRoomId, 5);
  EXPECT_EQ(controller->LastActiveRoomId, 5);
}

// A room that cannot be made is refused before anything is torn down: the player keeps the
// room (and the weapons in flight) instead of an empty scene.
struct BadRoomCase {
  const char* path;
  // A fragment of the expected error line that tells which check refused the room.
  const char* message;
};
// Runs the body below once per bad room, each time with a fresh RoomTest world and a good room
// already in force.
class BadRoomTest : public RoomTest, public ::testing::WithParamInterface<BadRoomCase> {};

TEST_P(BadRoomTest, IsRefusedWithAClearMessageAndChangesNothing) {
  RoomController* controller = MakeController("Rooms/TestRoom");
  auto* weaponController = world.Spawn("Weapon Controller")->AddComponent<WeaponController>();
  auto* weaponTemplate = world->CreateTemplate("Charge")->AddComponent<StandInWeapon>();
  weaponTemplate->data.MaxAmmo = 0;
  weaponController->SelectWeapon(weaponTemplate);
  weaponController->FireWeapon({});
  world.Step();
  engine::Ref<SceneObject> before = controller->SpawnedActiveRoom();
  int resets = 0;
  engine::ScopedSubscription s = RoomController::onResetRoomE.Listen([&] { ++resets; });

  // Capturing starts after the good room and the weapon are set up, so the lines found below come
  // from the refused change and not from the setup.
  LogCapture errors;
  controller->SetActiveRoom(RoomData{GetParam().path});
  world.Step();
  s.Reset();

  EXPECT_TRUE(errors.Has(GetParam().path)) << "the message names the room";
  EXPECT_TRUE(errors.Has(GetParam().message));
  // A successful change raises the reset event and removes the weapons in flight. No event here,
  // and one weapon still in the scene further down, show that the refusal came before those steps.
  EXPECT_EQ(resets, 0);
  EXPECT_TRUE(before);
  // Comparing the pointer matters: a room of the same name that had been made again would pass a
  // check by name.
  EXPECT_EQ(controller->SpawnedActiveRoom(), before.Get());
  EXPECT_EQ(controller->ActiveRoom().ResourcesLocation, "Rooms/TestRoom");
  EXPECT_EQ(weaponController->ActiveWeaponsInScene().size(), 1u);
  // And the room in force still resets.
  controller->ResetRoom();
  world.Step();
  EXPECT_FALSE(before);
  EXPECT_EQ(controller->SpawnedActiveRoom()->GetName(), "Test Room");
}

// The three paths fail in different ways: one does not load, one is refused with a message about
// _roomId and one has no Room component. Together they cover the separate reasons for a refusal.
INSTANTIATE_TEST_SUITE_P(Rooms, BadRoomTest,
                         ::testing::Values(BadRoomCase{"Rooms/Missing", "cannot be loaded"},
                                           BadRoomCase{"Rooms/Broken", "_roomId"},
                                           BadRoomCase{"Rooms/NoRoom", "no Room component"}));

TEST_F(RoomTest, AMissingDefaultRoomLeavesTheSceneRunningWithoutARoom) {
  // The default room is spawned while the controller is created, so the capture has to be in place
  // before MakeController is called.
  LogCapture errors;
  RoomController* controller = MakeController("Rooms/Missing");
  // The controller itself is still created, and a frame must run without a room; both getters then
  // answer null.
  world.Step();
  EXPECT_TRUE(errors.Has("Rooms/Missing"));
  EXPECT_EQ(controller->SpawnedActiveRoom(), nullptr);
  EXPECT_EQ(controller->GetActiveRoom(), nullptr);
}

TEST_F(RoomTest, ResetClearObjectsGoOnResetAndClearOnResetOnItsButtons) {
  RoomController* controller = MakeController("Rooms/TestRoom");
  engine::Ref<SceneObject> marked = world.Spawn("Marked");
  marked->AddComponent<ResetClear>();
  engine::Ref<SceneObject> disabled = world.Spawn("Disabled Marker");
  // Switched off before the first frame and before the reset, so it is not listening when the
  // event is raised.
  disabled->AddComponent<ResetClear>()->SetEnabled(false);
  engine::Ref<SceneObject> buttonMarked = world.Spawn("Button Marked");
  auto* clear = buttonMarked->AddComponent<ClearOnReset>();
  world.Step();

  controller->ResetRoom();
  world.Step();
  EXPECT_FALSE(marked);
  EXPECT_TRUE(disabled) << "a disabled marker does not listen";
  // ClearOnReset hears the buttons themselves, not the controller.
  EXPECT_TRUE(buttonMarked);
  // The handlers are called directly, standing in for the reset button here and for a room button
  // below. Either one must destroy the object that carries the component.
  clear->ResetRoom();
  world.Step();
  EXPECT_FALSE(buttonMarked);
  engine::Ref<SceneObject> other = world.Spawn("Other");
  other->AddComponent<ClearOnReset>()->SelectRoom(RoomData{"Rooms/OtherRoom"});
  world.Step();
  EXPECT_FALSE(other);
}

// At 10 m/s for half a second a free ball would travel from x = 2 to x = 7. The room's edge is at
// x = 3, so coming to rest between 3 and 4 shows that the boundary caught it.
TEST_F(RoomTest, AnObjectPushedOutOfTheRoomStopsJustOutsideAndHangsThere) {
  MakeController("Rooms/TestRoom");
  SceneObject* ball = world.Spawn("Ball");
  ball->GetTransform().SetPosition({2.0f, 3.0f, 0.0f});
  ball->AddComponent<engine::SphereCollider>()->radius = 0.25f;
  auto* body = ball->AddComponent<engine::RigidBody>();
  // Without gravity the ball flies level, so x alone tells how far it got.
  body->useGravity = false;
  world.Step();
  body->SetVelocity({10, 0, 0});
  world.Simulate(0.5);

  // The body starts without this drag, so finding it set shows that the boundary has acted on the
  // body.
  EXPECT_FLOAT_EQ(body->drag, RoomBoundary::kStopDrag);
  EXPECT_FALSE(body->useGravity);
  EXPECT_LT(body->GetVelocity().Length(), 1e-3f);
  const Vec3 stopped = body->GetPosition();
  EXPECT_GT(stopped.x, 3.0f) << "it left the 6 m room";
  EXPECT_LT(stopped.x, 4.0f) << "it stopped just outside";
  // Gravity no longer pulls it down, even if something turns gravity on again.
  world.Simulate(1.0);
  // Less than a millimetre of drift over a further second means that it really hangs there and is
  // not just moving slowly.
  EXPECT_NEAR((body->GetPosition() - stopped).Length(), 0.0f, 1e-3f);
  EXPECT_TRUE(ball->IsActiveSelf()) << "the boundary destroys nothing";
}

// The counterpart of the test above: a body that stays inside must keep its gravity and its zero
// drag, so the boundary may act only on what leaves.
TEST_F(RoomTest, ABodyThatStaysInsideIsLeftAlone) {
  RoomController* controller = MakeController("Rooms/TestRoom");
  world.Simulate(1.0);
  auto* crate = controller->SpawnedActiveRoom()->Find("Crate")->GetComponent<engine::RigidBody>();
  ASSERT_NE(crate, nullptr);
  EXPECT_TRUE(crate->useGravity);
  EXPECT_FLOAT_EQ(crate->drag, 0.0f);
  EXPECT_NEAR(crate->GetPosition().y, 0.5f, 0.05f) << "it rests on the floor";
}

// One run: the room's id, the breakables reported destroyed in it, and the two answers expected
// afterwards.
struct LightCase {
  int32_t roomId;
  std::vector<bool> reports;  // isLight of each destroyed breakable
  int32_t lights;
  bool onlyLights;
};
class LightCountTest : public RoomTest, public ::testing::WithParamInterface<LightCase> {};

TEST_P(LightCountTest, CountsOnlyInTheBarRoom) {
  // The room is built in code and not loaded, so each case can have its own id. The id is written
  // to the template before the copy is made, because it is the copy that counts.
  SceneObject* roomObject = world->CreateTemplate("Bar");
  auto* roomTemplate = roomObject->AddComponent<Room>();
  const engine::FieldInfo* id = roomTemplate->GetType().fields->Find("_roomId");
  *static_cast<int32_t*>(id->address(roomTemplate->GetType().self(roomTemplate))) =
      GetParam().roomId;
  // Creating the copy makes it the room that the static queries below read from.
  Room* room = world->Instantiate(*roomTemplate);
  for (bool isLight : GetParam().reports)
    room->RoomBreakableDestroyed(isLight);
  EXPECT_EQ(Room::LightsBrokenInBar(), GetParam().lights);
  EXPECT_EQ(Room::OnlyLightsBrokenInBar(), GetParam().onlyLights);
  // A fresh copy starts counting again.
  world->Instantiate(*roomTemplate);
  // The second copy has taken over as the current room with counters of its own, so the first
  // room's reports no longer show.
  EXPECT_EQ(Room::LightsBrokenInBar(), 0);
  EXPECT_TRUE(Room::OnlyLightsBrokenInBar());
}

// Only id 0 counts. Reports of light, other, light give 2 lights and clear the only-lights answer.
// With id 1 the same kind of mix leaves 0 and true, since nothing is recorded there, and a
// negative id behaves alike.
INSTANTIATE_TEST_SUITE_P(Rooms, LightCountTest,
                         ::testing::Values(LightCase{0, {true, true}, 2, true},
                                           LightCase{0, {true, false, true}, 2, false},
                                           LightCase{1, {true, false}, 0, true},
                                           LightCase{-1, {true}, 0, true}));

// No controller is made here, so the static queries have no room to ask and must fall back to
// their defaults instead of reading through a null reference.
TEST_F(RoomTest, NoRoomReadsAsNoRoom) {
  EXPECT_EQ(Room::Id(), Room::kNoRoomId);
  EXPECT_EQ(Room::LightsBrokenInBar(), 0);
  EXPECT_TRUE(Room::OnlyLightsBrokenInBar());
}

// ---- The room scene ----

class RoomSceneTest : public RoomTest {
 protected:
  // UI and sound are installed before the scene is built so that its objects find them on
  // creation. The RoomTest constructor has already run by then, so the default room's camera
  // announcement is recorded too.
  RoomSceneTest() {
    engine::UiSystem::Install(world.GetEngine(), {.loadFonts = false});
    // Silent sound, with the game's sounds and mixer.
    const engine::Result<engine::AudioSystem*> silent =
        world.UseSilentSound((ContentRoot() / "Audio").string());
    // EXPECT is used because a constructor cannot hold an ASSERT. A failure here does not stop the
    // test, so those that use sound check the pointer again.
    EXPECT_TRUE(silent) << silent.error;
    sound = silent.value;
    const engine::Status built = engine::Resources::Get().BuildScene("Scenes/Brakkon");
    EXPECT_TRUE(built) << built.error;
  }
  // Presses the HUD's button named `button` (weapon buttons by their weapon's name).
  void Press(const std::string& button) {
    SceneObject* hud = world->FindObject("HUD");
    ASSERT_NE(hud, nullptr);
    std::vector<engine::Button*> buttons;
    // Only buttons that are active are collected, so a button inside a closed panel is not found
    // until its group has been opened.
    hud->GetComponentsInChildren(buttons);
    for (engine::Button* b : buttons)
      if (b->GetSceneObject().GetName() == button) {
        // The first match in the hierarchy is pressed and the search ends there, so the collected
        // pointers are not used again after the frame has run.
        b->Press();
        world.Step();  // buttons a press has just shown start listening next frame
        return;
      }
    // FAIL returns from this helper only. The test that called it runs on, and its own later
    // checks will then fail as well.
    FAIL() << "no active HUD button named " << button;
  }
  engine::AudioSystem* sound = nullptr;
};

TEST_F(RoomSceneTest, LoadsWithItsControllersAndTheDefaultRoom) {
  world.Step();
  RoomController* controller = RoomController::instance.Get();
  ASSERT_NE(controller, nullptr);
  ASSERT_NE(controller->SpawnedActiveRoom(), nullptr);
  EXPECT_EQ(controller->SpawnedActiveRoom()->GetName(), "Default Room");
  EXPECT_EQ(controller->DefaultRoom().ResourcesLocation, "Rooms/Default");
  EXPECT_TRUE(ObjectPoolManager::instanceExists());
  ASSERT_TRUE(WeaponController::Instance);
  std::vector<std::string> names;
  for (const auto& w : WeaponController::Instance->GetWeapons())
    names.push_back(w ? w->GetSceneObject().GetName() : "(none)");
  // Compares the whole list, so the order of the weapons matters as much as which ones are there.
  // An empty slot would show up as "(none)" instead of crashing the loop.
  EXPECT_EQ(names,
            (std::vector<std::string>{"Pistol", "Rocket", "Bow", "Minigun", "MachineGun", "Shotgun",
                                      "Rock", "Grenade", "StickyBomb", "ImpactBomb", "RemoteBomb",
                                      "BlackHole", "Earthquake", "Laser", "Attractor", "Ripper",
                                      "Tornado", "Portal", "Drone"}));

  // The camera rig is set up at the room's placement, which the room announced before the
  // controller went on.
  ASSERT_TRUE(CameraController::instance);
  const Room* room = controller->GetActiveRoom();
  // Exactly one entry: building the scene must create the default room a single time.
  ASSERT_EQ(placements.size(), 1u);
  EXPECT_EQ(placements[0].position, room->CameraPositioning());
  const engine::Transform& rig = CameraController::instance->GetTransform();
  EXPECT_NEAR((rig.GetPosition() - room->CameraPositioning()).Length(), 0.0f, 1e-3f);
  EXPECT_NEAR(Quat::Angle(rig.GetRotation(), room->CameraRotation()), 0.0f, 0.1f);
}

TEST_F(RoomSceneTest, TheDefaultRoomIsFurnishedAndSettlesInsideItsWalls) {
  world.Step();
  SceneObject* room = RoomController::instance->SpawnedActiveRoom();
  ASSERT_NE(room, nullptr);
  std::vector<engine::Collider*> colliders;
  room->GetComponentsInChildren(colliders);
  int walls = 0, triggers = 0;
  for (engine::Collider* c : colliders) {
    // CompareTag gives a bool, so each sum goes up by 1 for a match and by 0 otherwise.
    walls += c->GetSceneObject().CompareTag("StaticWall");
    triggers += c->isTrigger && c->GetComponent<RoomBoundary>() != nullptr;
  }
  EXPECT_EQ(walls, 6) << "floor, ceiling and four walls";
  EXPECT_EQ(triggers, 1) << "one room boundary";

  std::vector<engine::RigidBody*> bodies;
  room->GetComponentsInChildren(bodies);
  EXPECT_GE(bodies.size(), 20u);
  // Start positions are taken before the simulation and share their index with bodies, so entry i
  // can be compared with body i afterwards.
  std::vector<Vec3> start;
  for (engine::RigidBody* b : bodies)
    start.push_back(b->GetPosition());
  world.Simulate(3.0);
  for (size_t i = 0; i < bodies.size(); ++i) {
    const SceneObject& object = bodies[i]->GetSceneObject();
    const Vec3 p = bodies[i]->GetPosition();
    // Gravity serves as the sign of an escape: a body the boundary has caught no longer has it,
    // even if its position looks right at the end.
    EXPECT_TRUE(bodies[i]->useGravity) << object.GetName() << " left the room";
    // The floor limit is slightly below zero so that a body sinking a few centimetres into its
    // contact still passes.
    EXPECT_TRUE(p.x > -5 && p.x < 5 && p.z > -5 && p.z < 5 && p.y > -0.05f && p.y < 4)
        << object.GetName() << " is outside the walls";
    // Round things (cans, bottles, pipes, the melon) may roll a little; the rest stays put.
    const bool round = object.GetComponent<engine::CapsuleCollider>() ||
                       object.GetComponent<engine::SphereCollider>();
    if (!round) {
      EXPECT_LT((p - start[i]).Length(), 0.15f)
          << object.GetName() << " did not rest where it was placed";
    }
  }
}

TEST_F(RoomSceneTest, ButtonsSelectTheWeaponsAndResetTheRoom) {
  world.Step();
  ASSERT_GE(WeaponController::Instance->GetWeapons().size(), 18u) << "the whole arsenal";
  // A second press of a group closes its panel: Pistol is picked from the open Guns panel.
  for (const char* name : {"Rocket", "Bow", "Pistol"}) {
    // Names are compared as std::string because comparing two char pointers would compare
    // addresses. Rocket opens Explosives and Bow opens Guns, while Pistol presses no group, since
    // Guns is still open from the turn before.
    if (name != std::string("Pistol")) Press(name == std::string("Rocket") ? "Explosives" : "Guns");
    Press(name);
    ASSERT_NE(WeaponController::Instance->ActiveWeapon(), nullptr);
    EXPECT_EQ(WeaponController::Instance->ActiveWeapon()->GetSceneObject().GetName(), name);
  }

  // The room was opened to space: the reset brings the normal mood back at once.
  ASSERT_NE(AudioController::Controller.Get(), nullptr);
  ASSERT_NE(sound, nullptr);
  AudioController::Controller->OpenSpaceSound();
  // Leaves the mixer time to arrive at the open-space snapshot, which the next check requires
  // before the reset is worth testing.
  world.Simulate(2.5);
  ASSERT_EQ(sound->Device().Mixer().CurrentSnapshot(), AudioController::Controller->openSpace);

  engine::Ref<SceneObject> before = RoomController::instance->SpawnedActiveRoom();
  int resets = 0;
  engine::ScopedSubscription s = RoomController::onResetRoomE.Listen([&] { ++resets; });
  Press("Reset");
  // Press runs a single frame, so the standard snapshot has to be in force at once, without the
  // delay allowed above.
  EXPECT_EQ(sound->Device().Mixer().CurrentSnapshot(), AudioController::Controller->standard);
  s.Reset();
  world.Step();
  EXPECT_EQ(resets, 1);
  EXPECT_FALSE(before);
  ASSERT_NE(RoomController::instance->SpawnedActiveRoom(), nullptr);
  EXPECT_EQ(RoomController::instance->SpawnedActiveRoom()->GetName(), "Default Room");
  EXPECT_EQ(RoomController::instance->ActiveRoomId, 1);
}

// The gravity panel and the HUD's windows share the middle of the screen: one at a time.
TEST_F(RoomSceneTest, TheGravityPanelAndAWindowAreNeverOpenTogether) {
  world.Step();
  ASSERT_TRUE(GameUI::instance);
  GameUI& hud = *GameUI::instance;
  ASSERT_TRUE(hud._gravityPanel);
  SceneObject& panel = hud._gravityPanel->GetSceneObject();
  // The handover is checked in both directions: a window closes the panel, the panel closes the
  // window, and then a different window closes the panel again.
  Press("Gravity");
  EXPECT_TRUE(panel.IsActiveSelf());
  Press("Rooms");
  EXPECT_EQ(hud.UIIndex(), GameUI::kRoomWindow);
  EXPECT_FALSE(panel.IsActiveSelf());
  // Lets the window finish opening before the next press, so the panel is tested against a window
  // that is fully shown.
  world.Simulate(1.0);
  Press("Gravity");
  EXPECT_TRUE(panel.IsActiveSelf());
  EXPECT_EQ(hud.UIIndex(), GameUI::kNoWindow);
  Press("Menu");
  EXPECT_EQ(hud.UIIndex(), GameUI::kMenuWindow);
  EXPECT_FALSE(panel.IsActiveSelf());
}

// Every room the room window offers: its button spawns it with its id and camera placement,
// six walls and one boundary hold it, dummies stand in it and its bodies settle inside.
struct OfferedRoom {
  // Also becomes the suffix of the test's name, so it must be unique and made of letters, digits
  // and underscores. That is why this holds "GravityLab" while the object's name has a space.
  const char* button;
  const char* name;
  int32_t id;
  int lights;  // breakable light fittings at least
};

// Starts each case in the full scene and enters the room through its HUD button, so the window,
// the controller and the room's content are tested together.
class OfferedRoomTest : public RoomSceneTest, public ::testing::WithParamInterface<OfferedRoom> {};

TEST_P(OfferedRoomTest, ItsButtonSpawnsItAndItSettlesInsideItsWalls) {
  world.Step();
  Press("Rooms");
  world.Simulate(1.0);  // the window opens
  Press(GetParam().button);
  world.Step();
  RoomController* controller = RoomController::instance.Get();
  SceneObject* room = controller->SpawnedActiveRoom();
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(room->GetName(), GetParam().name);
  EXPECT_EQ(controller->ActiveRoomId, GetParam().id);
  EXPECT_EQ(Room::Id(), GetParam().id);
  const Room* placed = controller->GetActiveRoom();
  const engine::Transform& rig = CameraController::instance->GetTransform();
  EXPECT_NEAR((rig.GetPosition() - placed->CameraPositioning()).Length(), 0.0f, 1e-3f);

  std::vector<engine::Collider*> colliders;
  room->GetComponentsInChildren(colliders);
  int walls = 0;
  // The rooms differ in size, so the limits for the settling check are taken from the boundary
  // trigger's bounds and not from fixed numbers.
  engine::Bounds inside;
  bool haveBoundary = false;
  for (engine::Collider* c : colliders) {
    walls += c->GetSceneObject().CompareTag("StaticWall");
    if (c->isTrigger && c->GetComponent<RoomBoundary>()) {
      inside = c->GetBounds();
      haveBoundary = true;
    }
  }
  EXPECT_GE(walls, 6) << "floor, ceiling and four walls";
  // Without a boundary the bounds would never be filled in and the check at the end would mean
  // nothing, so the test stops here.
  ASSERT_TRUE(haveBoundary);
  int lights = 0;
  std::vector<Breakable*> breakables;
  room->GetComponentsInChildren(breakables);
  for (Breakable* b : breakables)
    lights += b->IsLight;
  EXPECT_GE(lights, GetParam().lights);
  EXPECT_GE(controller->roomCharacters.size(), 3u);

  std::vector<engine::RigidBody*> bodies;
  room->GetComponentsInChildren(bodies);
  EXPECT_GE(bodies.size(), 20u);
  world.Simulate(3.0);
  for (engine::RigidBody* b : bodies) {
    EXPECT_TRUE(b->useGravity) << b->GetSceneObject().GetName() << " left the room";
    EXPECT_TRUE(inside.Contains(b->GetPosition()))
        << b->GetSceneObject().GetName() << " is outside the walls";
  }
}

// Each row gives the button, the object name, the id and the least number of light fittings. The
// settling check is the same for the three rooms.
INSTANTIATE_TEST_SUITE_P(Rooms, OfferedRoomTest,
                         ::testing::Values(OfferedRoom{"Default", "Default Room", 1, 1},
                                           OfferedRoom{"Bar", "Bar", Room::kBarRoomId, 5},
                                           OfferedRoom{"GravityLab", "Gravity Lab",
                                                       Room::kGravityRoomId, 1}),
                         [](const auto& room) { return std::string(room.param.button); });

// ---- The copy a reset switches on, prepared ahead ----

// Every object of a tree by path, with its active flag and its components' types.
std::vector<std::string> TreeShape(const SceneObject& root) {
  std::vector<std::string> shape;
  // Walks depth first with its own stack, listing a parent before its children.
  std::vector<const SceneObject*> stack{&root};
  while (!stack.empty()) {
    const SceneObject* o = stack.back();
    stack.pop_back();
    // Cutting off the root's name leaves an empty start for the root and the rest of the path for
    // its descendants. This relies on Path() beginning at this root, so the root must have no
    // parent.
    std::string line = o->Path().substr(root.GetName().size()) + (o->IsActiveSelf() ? "" : " off");
    // Component names are added in stored order, so a changed order counts as a difference too.
    for (const auto& c : o->Components())
      line += " " + c->GetType().name;
    shape.push_back(line);
    const auto& children = o->GetTransform().Children();
    // Children are pushed last to first so that the first child is popped first. The test comes
    // before the decrement takes effect: three children give 2, 1, 0, and none skips the loop,
    // with no wrapped index used.
    for (size_t i = children.size(); i-- > 0;)
      stack.push_back(&children[i]->GetSceneObject());
  }
  return shape;
}

// Empty when both shapes are the same, else the first line where they part.
std::string ShapeDifference(const std::vector<std::string>& got,
                            const std::vector<std::string>& want) {
  // Compares only the part both lists have, which keeps the index in range. For two lines against
  // three equal at the start, the loop finds nothing and the length check reports "2 objects, not
  // 3".
  for (size_t i = 0; i < std::min(got.size(), want.size()); ++i)
    if (got[i] != want[i]) return "line " + std::to_string(i) + ": " + got[i] + " / " + want[i];
  if (got.size() != want.size())
    return std::to_string(got.size()) + " objects, not " + std::to_string(want.size());
  return {};
}

// Works on the full scene, where the controller builds a hidden copy of the room over several
// frames for the next reset to switch on.
class PreparedRoomTest : public RoomSceneTest {
 protected:
  // Looks up the current instance on each call, so it may only be used while the scene with the
  // controller is loaded.
  RoomController& Controller() { return *RoomController::instance; }
  // Frames enough for the next copy to be ready.
  void UntilPrepared() {
    // Stops as soon as the copy is ready and after kPrepareFrames + 2 steps at most, so
    // preparation that stalls ends in a failed check and not in an endless loop.
    for (size_t i = 0; i <= RoomController::kPrepareFrames + 1 && !Controller().PreparedRoomReady();
         ++i)
      world.Step();
    ASSERT_TRUE(Controller().PreparedRoomReady());
  }
  engine::PhysicsSystem& Physics() { return engine::PhysicsSystem::Of(world.GetEngine()); }
};

TEST_F(PreparedRoomTest, AResetSwitchesOnTheCopyPreparedAheadAndItIsWhole) {
  world.Step();
  // Taken after the first frame, because breakables add effects when they start. The room after
  // the reset is compared once it has had a frame as well.
  const std::vector<std::string> built = TreeShape(*Controller().SpawnedActiveRoom());
  const size_t dummies = Controller().roomCharacters.size();
  ASSERT_GE(dummies, 3u);
  UntilPrepared();
  const SceneObject* prepared = Controller().PreparedRoom()->Root();
  ASSERT_NE(prepared, nullptr);
  // Its panes and walls have their geometry before it is switched on.
  std::vector<BreakableSurface*> panes;
  // The flag is needed because the prepared copy is still switched off, and a search for active
  // parts would find nothing in it.
  prepared->GetComponentsInChildren(panes, true);
  ASSERT_FALSE(panes.empty());
  for (BreakableSurface* pane : panes) {
    ASSERT_NE(pane->Collider(), nullptr);
    EXPECT_TRUE(pane->Collider()->GetMesh()) << pane->GetSceneObject().Path();
  }

  Controller().ResetRoom();
  // Comparing pointers proves that the reset used the waiting copy. A room built on the spot would
  // have the same name and shape but another address.
  EXPECT_EQ(Controller().SpawnedActiveRoom(), prepared) << "the prepared copy, switched on";
  EXPECT_TRUE(Controller().SpawnedActiveRoom()->IsActiveInHierarchy());
  EXPECT_EQ(Room::room.Get(), Controller().GetActiveRoom());
  ASSERT_EQ(Controller().roomCharacters.size(), dummies);
  for (const engine::Ref<Character>& c : Controller().roomCharacters) {
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->GetTransform().IsChildOf(Controller().SpawnedActiveRoom()->GetTransform()));
  }
  // And the next one is under way.
  ASSERT_NE(Controller().PreparedRoom(), nullptr);
  EXPECT_FALSE(Controller().PreparedRoomReady());
  world.Step();
  // Whole once started (breakables make their effects when they start).
  EXPECT_EQ(ShapeDifference(TreeShape(*Controller().SpawnedActiveRoom()), built), "");
  std::vector<Room*> rooms;
  world->FindObjectsOfType(rooms, true);
  EXPECT_EQ(rooms.size(), 1u);
}

TEST_F(PreparedRoomTest, NothingOfThePreparedCopyReachesTheGameUntilItIsUsed) {
  // The room's destroyables make their death effects in the frame after it starts.
  world.Step(2);
  // The counts with only the live room in the scene. They must read the same while a whole second
  // room exists beside it.
  const size_t bodies = Physics().BodyCount();
  const size_t colliders = Physics().ColliderCount();
  const size_t objects = world->ObjectCount();
  std::vector<Character*> characters;
  world->FindObjectsOfType(characters, true);
  const size_t dummies = characters.size();
  const Room* room = Room::room.Get();
  UntilPrepared();
  EXPECT_GT(engine::physics::PreparedShapeCount(), 0u) << "the panes' and walls' shapes";
  // Further frames with the finished copy waiting, to show that it stays out of the counts after
  // its preparation as well.
  world.Step(5);
  EXPECT_EQ(Physics().BodyCount(), bodies);
  EXPECT_EQ(Physics().ColliderCount(), colliders);
  EXPECT_EQ(world->ObjectCount(), objects);
  characters.clear();
  world->FindObjectsOfType(characters, true);
  EXPECT_EQ(characters.size(), dummies);
  EXPECT_EQ(Room::room.Get(), room);
  std::vector<engine::Component*> parts;
  Controller().PreparedRoom()->Root()->GetComponentsInChildren(parts, true);
  for (const engine::Component* c : parts)
    EXPECT_FALSE(c->IsActiveAndEnabled()) << c->GetSceneObject().Path() << " " << c->GetType().name;
  // A ray through the room hits the live copy's colliders only.
  engine::RaycastHit hit;
  // The two copies lie at the same place, so a straight ray down would meet the hidden copy's
  // colliders if they were registered.
  ASSERT_TRUE(engine::Physics::Raycast({0, 3, 0}, {0, -1, 0}, hit, 10.0f));
  EXPECT_TRUE(
      hit.collider->GetTransform().IsChildOf(Controller().SpawnedActiveRoom()->GetTransform()));
  // Switched on, its colliders take the shapes built ahead instead of building their own.
  Controller().ResetRoom();
  world.Step();
  // Zero means that the prepared shapes have been taken up. The check comes one frame after the
  // reset, before the copy begun by that reset has shapes of its own to count.
  EXPECT_EQ(engine::physics::PreparedShapeCount(), 0u);
  EXPECT_EQ(Physics().BodyCount(), bodies);
}

TEST_F(PreparedRoomTest, ResetsInQuickSuccessionBuildInTheFrameWhenTheCopyIsNotReady) {
  world.Step();
  const std::vector<std::string> built = TreeShape(*Controller().SpawnedActiveRoom());
  const size_t dummies = Controller().roomCharacters.size();
  const size_t bodies = Physics().BodyCount();
  // One reset a frame: none of the next copies is ready in time.
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    // Confirms the case under test: after a single frame the next copy cannot be used as it is, so
    // the reset has to complete the room within the call.
    EXPECT_FALSE(Controller().PreparedRoomReady());
    Controller().ResetRoom();
    EXPECT_EQ(Controller().roomCharacters.size(), dummies);
    world.Step();
    EXPECT_EQ(ShapeDifference(TreeShape(*Controller().SpawnedActiveRoom()), built), "");
    EXPECT_EQ(Physics().BodyCount(), bodies);
    std::vector<Room*> rooms;
    world->FindObjectsOfType(rooms, true);
    EXPECT_EQ(rooms.size(), 1u);
  }
  // Half prepared: finished in the frame.
  world.Step(2);
  // Together with the step that closed the loop, the copy has had three frames. This check fails
  // if that ever becomes enough to finish it, since the rest would then test the wrong case.
  ASSERT_FALSE(Controller().PreparedRoomReady());
  const SceneObject* half = Controller().PreparedRoom()->Root();
  Controller().ResetRoom();
  // The same root shows that the reset completes the work already begun and does not throw it away
  // to build another copy.
  EXPECT_EQ(Controller().SpawnedActiveRoom(), half);
  world.Step();
  EXPECT_EQ(ShapeDifference(TreeShape(*Controller().SpawnedActiveRoom()), built), "");
  EXPECT_EQ(Physics().BodyCount(), bodies);
}

TEST_F(PreparedRoomTest, ARoomChangePreparesTheNewRoomOnlyAndComingBackWorks) {
  world.Step();
  UntilPrepared();
  // Original() is the template a copy is made from, so its address tells which room is being
  // prepared. It is only compared, not read through.
  const engine::SceneObject* defaultTemplate = &Controller().PreparedRoom()->Original();
  const size_t bodies = Physics().BodyCount();
  RoomData bar;
  bar.ResourcesLocation = "Rooms/Bar";
  Controller().SetActiveRoom(bar);
  EXPECT_EQ(Controller().SpawnedActiveRoom()->GetName(), "Bar");
  ASSERT_NE(Controller().PreparedRoom(), nullptr);
  // A copy of the old room would be of no use after a change, so the one under way must already
  // come from the new room's template.
  EXPECT_NE(&Controller().PreparedRoom()->Original(), defaultTemplate);
  UntilPrepared();
  Controller().ResetRoom();
  EXPECT_EQ(Controller().SpawnedActiveRoom()->GetName(), "Bar");
  EXPECT_EQ(Controller().ActiveRoomId, Room::kBarRoomId);

  Controller().SetActiveRoom(Controller().DefaultRoom());
  world.Step();
  EXPECT_EQ(Controller().SpawnedActiveRoom()->GetName(), "Default Room");
  EXPECT_EQ(&Controller().PreparedRoom()->Original(), defaultTemplate);
  // Back at the starting count, so neither the bar's bodies nor those of the dropped copies have
  // stayed behind in physics.
  EXPECT_EQ(Physics().BodyCount(), bodies);
}

TEST_F(PreparedRoomTest, TheSceneGoesWithItsPreparedCopy) {
  world.Step();
  UntilPrepared();
  engine::Ref<SceneObject> prepared = Controller().PreparedRoom()->Root();
  ASSERT_TRUE(prepared);
  // Registers a scene whose builder adds nothing and reports success, so whatever is left after
  // loading it must come from the old scene.
  world->GetScenes().Register("Elsewhere", [](engine::Engine&, engine::Scene&) { return true; });
  ASSERT_TRUE(world->GetScenes().LoadScene("Elsewhere"));
  world.Step(2);
  EXPECT_FALSE(RoomController::instance);
  // The hidden copy is left out of scene searches and object counts, so a reference taken earlier
  // is the way to see that it was destroyed.
  EXPECT_FALSE(prepared) << "the prepared copy went with its controller";
}

TEST_F(PreparedRoomTest, TheReplacedRoomIsNeverSeenAgainAndIsFreedWithinAFewFrames) {
  world.Step();
  UntilPrepared();
  // What the game sees of one room.
  const size_t bodies = Physics().BodyCount();
  const size_t colliders = Physics().ColliderCount();
  const size_t renderers = engine::RenderRegistry::Get().Renderers().size();
  const size_t objects = world->ObjectCount();
  engine::Ref<SceneObject> old = Controller().SpawnedActiveRoom();
  // A copy of the list, because the reset refills roomCharacters with the fresh room's dummies and
  // the old references would be lost.
  std::vector<engine::Ref<Character>> oldDummies = Controller().roomCharacters;
  ASSERT_FALSE(oldDummies.empty());

  Controller().ResetRoom();
  world.Step();
  // Gone for the game at the end of the reset's frame, though not yet freed.
  EXPECT_FALSE(old);
  for (const engine::Ref<Character>& c : oldDummies)
    EXPECT_FALSE(c);
  // The old room is already out of reach but its memory is released in portions over later frames.
  // Work must be left here, or the loop below would check nothing.
  EXPECT_GT(world->TeardownUnitsLeft(), 0u);
  // The frames while it is freed: one room's bodies, drawing and objects, the fresh one's.
  for (int frame = 0; world->TeardownUnitsLeft() > 0; ++frame) {
    SCOPED_TRACE(frame);
    // Puts a limit on the loop, so a teardown that makes no progress fails the test instead of
    // hanging it.
    ASSERT_LT(frame, 16) << "freed within 16 frames";
    std::vector<Room*> rooms;
    world->FindObjectsOfType(rooms, true);
    ASSERT_EQ(rooms.size(), 1u);
    EXPECT_EQ(rooms[0], Controller().GetActiveRoom());
    EXPECT_EQ(Physics().BodyCount(), bodies);
    EXPECT_EQ(Physics().ColliderCount(), colliders);
    // The fresh room's destroyables make their death effects in the frame after it starts.
    if (frame == 0)
      EXPECT_LE(world->ObjectCount(), objects);
    else
      EXPECT_EQ(world->ObjectCount(), objects);
    // Anything being torn down must already have left the render registry, or it would still be
    // drawn during these frames.
    for (const engine::Renderer* r : engine::RenderRegistry::Get().Renderers())
      ASSERT_FALSE(r->IsDestroyQueued()) << r->GetSceneObject().Path();
    world.Step();
  }
  EXPECT_EQ(engine::RenderRegistry::Get().Renderers().size(), renderers);
}

TEST_F(PreparedRoomTest, TheDummiesAfterAResetAreThoseOfTheSceneInItsOrder) {
  world.Step();
  UntilPrepared();
  ASSERT_FALSE(Controller().roomCharacters.empty());
  // Dummies outside the room: one active, one switched off.
  const SceneObject& dummy = Controller().roomCharacters[0]->GetSceneObject();
  // Made without a parent, so both copies stand outside the room and must survive its reset. The
  // second shows that switched-off dummies belong in the list too.
  world->Instantiate(dummy);
  world->Instantiate(dummy)->SetActive(false);
  const SceneObject* old = Controller().SpawnedActiveRoom();
  // What a search of the scenes finds, leaving out the room being replaced.
  auto inTheScenes = [&](const SceneObject* leftOut) {
    // The last argument leaves out a whole object tree. It is needed while the old room is queued
    // for destruction but can still be found.
    std::vector<Character*> all;
    world->FindObjectsOfType(all, true, leftOut);
    return all;
  };
  // Unwraps the references into plain pointers so that the two lists can be compared directly,
  // order included.
  auto listed = [&] {
    std::vector<Character*> out;
    for (const engine::Ref<Character>& c : Controller().roomCharacters)
      out.push_back(c.Get());
    return out;
  };
  Controller().ResetRoom();
  EXPECT_EQ(listed(), inTheScenes(old));
  // One placed in the fresh room afterwards, found by a refresh, in the frame and after it.
  world->Instantiate(Controller().roomCharacters[0]->GetSceneObject(),
                     Controller().SpawnedActiveRoom());
  // Placing a dummy does not by itself change the list, so the refresh is asked for. It must leave
  // out the old room, which exists until the frame ends.
  Controller().GetCharacters();
  EXPECT_EQ(listed(), inTheScenes(old));
  world.Step();
  Controller().GetCharacters();
  // The old room is gone after the step, so the plain search with nothing left out must now agree
  // with the list.
  EXPECT_EQ(listed(), inTheScenes(nullptr));
}

TEST_F(PreparedRoomTest, ASceneChangeWhileTheReplacedRoomIsFreedFreesItAll) {
  world.Step();
  Controller().ResetRoom();
  world.Step();
  // Makes sure that the scene change really falls in the middle of a teardown.
  ASSERT_GT(world->TeardownUnitsLeft(), 0u);
  world->GetScenes().Register("Elsewhere", [](engine::Engine&, engine::Scene&) { return true; });
  ASSERT_TRUE(world->GetScenes().LoadScene("Elsewhere"));
  world.Step();
  // One frame is enough here, where freeing the room alone is spread over several: a scene change
  // must finish the pending work and not leave it to the next scene.
  EXPECT_EQ(world->TeardownUnitsLeft(), 0u);
}

TEST_F(PreparedRoomTest, TheRoomWindowReadsItsRoomsAheadOneAFrame) {
  world.Step();
  // Nothing is read before the window opens.
  world.Step(5);
  const size_t before = world->ObjectCount();
  Press("Rooms");
  world.Step(12);  // the offered rooms, one a frame
  const size_t read = world->ObjectCount();
  EXPECT_GT(read, before) << "the offered rooms' templates are loaded";
  // Entering one reads nothing more.
  for (const char* room : {"Rooms/Space", "Rooms/Subway", "Rooms/Bar"}) {
    SCOPED_TRACE(room);
    // Loaded templates are part of the object count, so an unchanged count after this call shows
    // that the template was already in memory.
    ASSERT_TRUE(engine::Resources::Get().LoadTemplate(room));
    EXPECT_EQ(world->ObjectCount(), read);
  }
}

}  // namespace
}  // namespace Brakkon::test
