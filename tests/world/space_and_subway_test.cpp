// What the space and subway rooms add: the weapons marked in space as they
// leave through the space window, the planet secret's shot and break-up, and the subway's
// tunnel loop, swaying front and rocking camera.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/engine.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_components.h"
#include "engine/physics/sphere_collider.h"
#include "engine/render/camera.h"
#include "engine/render/render_components.h"
#include "engine/render/screen.h"
#include "engine/render/shader.h"
#include "engine/testing/event_log_capture.h"
#include "engine/testing/test_world.h"
#include "platform/camera_shake/camera_shaker.h"
#include "tests/support/stand_in_weapon.h"
#include "weapons/weapon_controller.h"
#include "world/space_planet_secret.h"
#include "world/space_window_trigger.h"
#include "world/subway_background.h"
#include "world/world_types.h"

namespace Brakkon::test {
namespace {

using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;
using engine::testing::TestWorld;

void RegisterTypes() {
  // Each test calls this before it adds components, so the registrations run again for every test
  // in the process.
  engine::RegisterRenderComponents();
  engine::RegisterPhysicsComponents();
  engine::ComponentTypes::Register<platform::CameraShaker>();
  engine::ComponentTypes::Register<StandInWeapon>();
  RegisterWorldTypes();
}

// ---- Weapons leaving through the space window ----------------------------------------

TEST(SpaceWindowTriggerTest, AWeaponOrAWeaponsChildLeavingIsMarkedInSpace) {
  RegisterTypes();
  TestWorld world;
  struct Case {
    const char* name;
    bool weaponOnCollider, weaponOnParent;
    bool marked;
  };
  const Case cases[] = {
      {"the weapon's own collider", true, false, true},
      {"a child collider of a weapon", false, true, true},
      {"a crate", false, false, false},
  };
  // The capture opens before the loop because the event count at the end covers the three cases
  // together.
  engine::testing::EventLogCapture log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneObject* parent = world.Spawn("Parent");
    SceneObject* child = world.Spawn("Child", parent);
    auto* collider = child->AddComponent<engine::SphereCollider>();
    // The weapon goes on the collider's own object, on its parent, or nowhere. In the crate case
    // the pointer stays null, which is also what WeaponOf must then return.
    Weapon* weapon = c.weaponOnCollider ? child->AddComponent<StandInWeapon>()
                     : c.weaponOnParent ? parent->AddComponent<StandInWeapon>()
                                        : nullptr;
    EXPECT_EQ(SpaceWindowTrigger::WeaponOf(*collider), weapon);
    auto* trigger = world.Spawn("Space Room Inside")->AddComponent<SpaceWindowTrigger>();
    // The exit is delivered by a direct call, so the result does not depend on a physics step or
    // on real overlap.
    trigger->OnTriggerExit(*collider);
    if (weapon) {
      EXPECT_EQ(weapon->InSpace, c.marked);
    }
  }
  // The two weapon cases log one event each. The crate has no InSpace flag to read, so this count
  // is its check: a logged crate would make it three.
  EXPECT_EQ(log.Events("weapon_in_space").size(), 2u);
}

// ---- The planet secret -----------------------------------------------------------------

class PlanetSecretTest : public ::testing::Test {
 protected:
  PlanetSecretTest() {
    RegisterTypes();
    // A fixed screen size goes in before the camera is used, because the tests turn world points
    // into touch positions.
    engine::Screen::SetSize(1600, 900);
    // Shader globals are not tied to a world, so they are cleared here and again in the destructor
    // to keep one test's break-up out of the next.
    engine::Shader::ClearGlobals();
    SceneObject* cam = world.Spawn("Main Camera");
    cam->SetTag("MainCamera");
    // The camera stands 5.5 m in front of the console's front face, which lies at z = -0.5 because
    // the body is 1 m deep and centred on z = 0.
    cam->GetTransform().SetPosition({0, 1.5f, -6});
    camera = cam->AddComponent<engine::Camera>();
    weapons = world.Spawn("Weapons")->AddComponent<WeaponController>();
    gun = world->CreateTemplate("Gun")->AddComponent<StandInWeapon>();
    // A 2.4 m console standing on the floor, its origin at its foot.
    console = world.Spawn("Console");
    SceneObject* body = world.Spawn("Body", console);
    body->GetTransform().SetLocalPosition({0, 1.2f, 0});
    body->GetTransform().SetLocalScale({1, 2.4f, 1});
    // The collider is on the child while the secret is on the parent, so a hit on the body has to
    // count as a hit on the console.
    body->AddComponent<engine::BoxCollider>();
    secret = console->AddComponent<DestroyPlanetSecret>();
    world.Step();
  }
  ~PlanetSecretTest() override { engine::Shader::ClearGlobals(); }

  /// The screen point of a point on the console's front at `height` above its foot.
  Vec2 At(float height) const {
    // The point lies on the front face, so the ray through the returned pixel first meets the box
    // at this same height. Aiming at z = 0 instead would make it enter the face at a slightly
    // different height.
    const Vec3 p = camera->WorldToScreenPoint({0, height, -0.5f});
    return {p.x, p.y};
  }

  TestWorld world;
  engine::Camera* camera = nullptr;
  WeaponController* weapons = nullptr;
  Weapon* gun = nullptr;
  SceneObject* console = nullptr;
  DestroyPlanetSecret* secret = nullptr;
};

TEST_F(PlanetSecretTest, OnlyATouchHighOnTheConsoleWithNoWeaponFires) {
  struct Case {
    const char* name;
    float height;
    bool weaponSelected;
    bool fires;
  };
  const Case cases[] = {
      {"high on it, no weapon", 2.0f, false, true},
      {"high on it, a weapon selected", 2.0f, true, false},
      {"low on it, no weapon", 1.0f, false, false},
      {"just below the line", 1.55f, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first case leaves the flag set, and a secret that has fired ignores further touches.
    // Without this reset the later cases would be refused for that reason and not for the one they
    // name.
    secret->fired = false;
    weapons->SelectWeapon(c.weaponSelected ? gun : nullptr);
    // Both the return value and the flag are checked, so a refused touch must also leave no trace
    // in the state.
    EXPECT_EQ(secret->TouchPressed(At(c.height)), c.fires);
    EXPECT_EQ(secret->fired, c.fires);
  }
  // Beside the console: the ray meets nothing of it.
  secret->fired = false;
  // With no weapon selected, the missed ray is the only thing left that can refuse the touch.
  weapons->SelectWeapon(nullptr);
  // The ray passes x = 2.75 at the front face, far outside the body's half width of 0.5.
  const Vec3 beside = camera->WorldToScreenPoint({3, 2, 0});
  EXPECT_FALSE(secret->TouchPressed({beside.x, beside.y}));
}

TEST_F(PlanetSecretTest, ThePlanetBreaksUpAfterTheWaitAndTheShotFiresOnce) {
  weapons->SelectWeapon(nullptr);
  engine::testing::EventLogCapture log;
  // Tap sends the touch through the world's input, unlike the test above, which calls TouchPressed
  // directly.
  world.Tap(At(2.0f));
  EXPECT_TRUE(secret->fired);
  world.Tap(At(2.0f));  // a second touch does nothing
  EXPECT_EQ(log.Events("planet_secret").size(), 1u);

  // Nothing for 0.6 s, then 0.2 a second.
  world.Simulate(0.5);
  // Half a second is still inside the 0.6 s wait, so the value must be exactly zero.
  EXPECT_EQ(DestroyPlanetSecret::PlanetKill(), 0.0f);
  world.Simulate(1.0);
  // About 1.5 s after the shot the wait is over by some 0.9 s, which gives roughly 0.18. Only the
  // sign is checked, because the frames spent on the taps shift the exact value.
  const float early = DestroyPlanetSecret::PlanetKill();
  EXPECT_GT(early, 0.0f);
  world.Simulate(2.0);
  // Comparing two readings cancels the wait and the tap frames: 2 s at 0.2 a second is 0.4. The
  // tolerance of 0.02 allows for 0.1 s of frame rounding.
  EXPECT_NEAR(DestroyPlanetSecret::PlanetKill() - early, 0.4f, 0.02f);

  // A fresh copy of the console puts the planet back whole.
  secret->SetEnabled(false);
  // The value is read only after both calls, so the reset may happen on disabling or on enabling.
  secret->SetEnabled(true);
  EXPECT_EQ(DestroyPlanetSecret::PlanetKill(), 0.0f);
}

// ---- The subway ------------------------------------------------------------------------

class SubwayTest : public ::testing::Test {
 protected:
  SubwayTest() {
    RegisterTypes();
    SceneObject* cam = world.Spawn("Main Camera");
    shaker = cam->AddComponent<platform::CameraShaker>();
    SceneObject* room = world.Spawn("Subway");
    start = &world.Spawn("Start", room)->GetTransform();
    // Start and end are 100 m apart along z, and pieces travel from +50 towards -50. That length
    // is what a looping piece gets added back.
    start->SetPosition({0, 0, 50});
    end = &world.Spawn("End", room)->GetTransform();
    end->SetPosition({0, 0, -50});
    front = &world.Spawn("Front", room)->GetTransform();
    front->SetLocalPosition({0, 1, 8});
    piece = &world.Spawn("Piece", room)->GetTransform();
    ride = room->AddComponent<SubwayBackground>();
    ride->startPoint = start;
    ride->endPoint = end;
    ride->trainFront = front;
    ride->tunnelPieces = {piece};
    // Awake is called by hand after the fields are filled, so whatever it takes from them comes
    // from these objects.
    ride->Awake();
  }

  TestWorld world;
  platform::CameraShaker* shaker = nullptr;
  engine::Transform *start = nullptr, *end = nullptr, *front = nullptr, *piece = nullptr;
  SubwayBackground* ride = nullptr;
};

TEST_F(SubwayTest, TunnelPiecesStreamBackAndLoopWithoutAGap) {
  struct Case {
    const char* name;
    float z, dt, expectedZ;
  };
  // Expected z is z - 20 * dt, plus 100 once that falls below -50. From -49.7 a 0.03 s frame
  // reaches -50.3, which becomes 49.7; snapping to 50 would open a 0.3 m gap. Exactly -50 does not
  // loop yet.
  const Case cases[] = {
      {"moves at 20 m/s", 10, 0.5f, 0},
      {"lands on the end: stays", -40, 0.5f, -50},
      {"0.3 m past the end: 0.3 m beyond the start", -49.7f, 0.03f, 49.7f},
      {"a long frame: still no gap", -45, 0.5f, 45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    piece->SetPosition({2, 1, c.z});
    // The first argument moves the pieces and the second is the clock for the sway, held at zero
    // here.
    ride->Advance(c.dt, 0);
    EXPECT_NEAR(piece->GetPosition().z, c.expectedZ, 1e-3f);
  }
}

TEST_F(SubwayTest, TheFrontSwaysTheCameraRocksAndStopsWhenTheRoomGoes) {
  for (const double t : {0.0, 0.7, 2.0, 4.5}) {
    // With a zero step only the clock changes. The uneven jumps between times show that the
    // offsets follow from the time itself and are not summed over frames.
    ride->Advance(0, t);
    const float s = static_cast<float>(t);
    EXPECT_NEAR(shaker->trainOffset.x, 0.1f * std::sin(s), 1e-5f);
    EXPECT_EQ(shaker->trainOffset.y, 0.0f);
    // The front runs 1.5 radians ahead of the camera, so the two do not move in step: at t = 0 the
    // camera offset is 0 and the front is already near 0.125.
    EXPECT_NEAR(front->GetLocalPosition().x, 0.125f * std::sin(s + 1.5f), 1e-5f);
    EXPECT_NEAR(front->GetLocalPosition().z, 8, 1e-5f);
  }
  // The shaker sits on the camera, outside the room, so it outlives the ride and would keep its
  // last offset. After t = 4.5 that is about -0.098, so the zero below proves a real reset.
  ride->GetSceneObject().SetActive(false);
  EXPECT_EQ(shaker->trainOffset.x, 0.0f) << "the next room's camera stands still";
}

}  // namespace
}  // namespace Brakkon::test
