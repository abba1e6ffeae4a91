/*
 * Exercises the rig's camera controller inside a small simulated world: view width by screen
 * shape, turning, angle limits, zoom with its sway, and placement by a room. The rig is built from
 * JSON text, so the limits that the tests expect come through the loader. Fixture tests share one
 * world holding a rig that has already had a step, and they drive it either directly or through
 * weapon selection. Time passes only when a test asks for it: Hold feeds frames straight to Turn,
 * while Step and Simulate advance the world and the sway routine with it.
 */
#include "world/camera_controller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/content/content_loader.h"
#include "engine/core/engine.h"
#include "engine/render/camera.h"
#include "engine/render/render_components.h"
#include "engine/render/screen.h"
#include "engine/testing/test_world.h"
#include "platform/camera_shake/camera_shaker.h"
#include "tests/support/stand_in_weapon.h"
#include "weapons/input_controller.h"
#include "weapons/weapon.h"
#include "weapons/weapon_controller.h"
#include "world/main_menu_camera_adjust.h"
#include "world/world_types.h"

namespace Brakkon::test {
namespace {

using engine::Quat;
using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;
using engine::testing::TestWorld;

// The room scene's camera rig: the controller on the rig, the camera and its shaker below.
constexpr const char* kRigJson = R"({
  "name": "CameraRig", "position": [0, 1.5, -6],
  "components": [{"type": "CameraController", "_defaultClamp": [10, 45],
                  "_sniperClamp": [4, 8]}],
  "children": [{"name": "Main Camera", "tag": "MainCamera",
                "components": [{"type": "Camera"}, {"type": "CameraShaker"}]}]
})";

/// The yaw of an Euler angle in [0, 360) as a signed angle in (-180, 180].
float Signed(float degrees) {
  // Turning left or up reads back as a large angle, so 315 becomes -45 and can be compared with a
  // limit; exactly 180 stays positive.
  return degrees > 180.0f ? degrees - 360.0f : degrees;
}

// Sets a screen size for one scope. The old size is read in the initializer list, before the body
// overwrites it, and the destructor puts it back, so later tests are unaffected. Copying is
// deleted because a copy would restore the size a second time.
class ScreenSize {
 public:
  ScreenSize(int width, int height)
      : _width(engine::Screen::Width()), _height(engine::Screen::Height()) {
    engine::Screen::SetSize(width, height);
  }
  ~ScreenSize() { engine::Screen::SetSize(_width, _height); }
  ScreenSize(const ScreenSize&) = delete;
  ScreenSize& operator=(const ScreenSize&) = delete;

 private:
  int _width, _height;
};

// Must run before the rig is loaded, since the JSON refers to its components by type name. Several
// tests call it in the same process, so registering again has to be harmless.
void RegisterTypes() {
  engine::RegisterRenderComponents();
  engine::ComponentTypes::Register<platform::CameraShaker>();
  RegisterWorldTypes();
}

// Returns null when the text fails to load, so callers check the result. EXPECT is used here
// because a fatal ASSERT cannot be used in a function that returns a value.
CameraController* SpawnRig(TestWorld& world) {
  auto loaded =
      engine::LoadTemplateFromText(world.GetEngine(), nullptr, kRigJson, "CameraRig.json", "Rig");
  EXPECT_TRUE(loaded.Ok()) << loaded.error;
  if (!loaded.Ok()) return nullptr;
  return world->Instantiate(*loaded.value)->GetComponent<CameraController>();
}

class CameraControllerTest : public ::testing::Test {
 protected:
  // A 16:9 size gives the unwidened 30 degree view that the zoom tests count on.
  CameraControllerTest() : _screen(1600, 900) { RegisterTypes(); }

  void SetUp() override {
    rig = SpawnRig(world);
    ASSERT_NE(rig, nullptr);
    camera = rig->ViewCamera();
    ASSERT_NE(camera, nullptr);
    shaker = camera->GetComponent<platform::CameraShaker>();
    ASSERT_NE(shaker, nullptr);
    world.Step();
  }

  /// An input controller in joystick aiming and a weapon controller with a scoped rifle, a
  /// plain gun and a controllable drone.
  void AddWeapons() {
    input = world.Spawn("Input")->AddComponent<InputController>();
    input->SetControls(true);
    weapons = world.Spawn("Weapons")->AddComponent<WeaponController>();
    rifle = MakeWeapon("Rifle", Weapon::WeaponType::DEFAULT, true);
    gun = MakeWeapon("Gun", Weapon::WeaponType::DEFAULT, false);
    drone = MakeWeapon("Drone", Weapon::WeaponType::CONTROLLABLE, false);
  }
  Weapon* MakeWeapon(const std::string& name, Weapon::WeaponType type, bool scoped) {
    auto* w = world->CreateTemplate(name)->AddComponent<StandInWeapon>();
    w->weaponType = type;
    w->IsScoped = scoped;
    return w;
  }

  /// Turns for `seconds` of real time with the stick held at `stick`.
  void Hold(Vec2 stick, float seconds, float timeScale = 1.0f) {
    // The step passed to Turn is scaled as a game clock would scale it, while the loop counts
    // unscaled time. Slow motion therefore gets the same number of calls, each with a smaller
    // step.
    constexpr float kFrame = 1.0f / 60.0f;
    for (float t = 0; t < seconds; t += kFrame)
      rig->Turn(stick, kFrame * timeScale, timeScale);
  }
  Vec3 Angles() const { return rig->GetTransform().GetEulerAngles(); }

  // Declared before the world so that the size is set before the world exists and restored after
  // it is destroyed.
  ScreenSize _screen;
  TestWorld world;
  CameraController* rig = nullptr;
  engine::Camera* camera = nullptr;
  platform::CameraShaker* shaker = nullptr;
  InputController* input = nullptr;
  WeaponController* weapons = nullptr;
  Weapon *rifle = nullptr, *gun = nullptr, *drone = nullptr;
};

TEST(CameraScreens, NarrowScreensWidenTheRoomAndTheMenuViews) {
  RegisterTypes();
  struct Case {
    int width, height;
    float roomFov, menuFov;
  };
  const Case cases[] = {
      {1600, 900, 30, 60},   // 16:9: unchanged (the menu camera keeps its own 60)
      {1024, 768, 40, 55},   // 4:3
      {1500, 1000, 30, 60},  // exactly 3:2 counts as wide
      {1499, 1000, 40, 55}, {900, 1600, 40, 55},  // portrait
  };
  for (const Case& c : cases) {
    ScreenSize screen(c.width, c.height);
    TestWorld world;
    CameraController* rig = SpawnRig(world);
    ASSERT_NE(rig, nullptr);
    // Read without a step: the rig must have its width as soon as it is instantiated, whereas the
    // menu view below is read after one.
    EXPECT_FLOAT_EQ(rig->ViewCamera()->fieldOfView, c.roomFov) << c.width << "x" << c.height;
    EXPECT_FLOAT_EQ(rig->DefaultFov(), c.roomFov);

    // A second world keeps the menu's MainCamera apart from the rig's camera, which has the same
    // tag.
    TestWorld menu;
    SceneObject* menuCamera = menu.Spawn("Menu Camera");
    menuCamera->SetTag("MainCamera");
    auto* view = menuCamera->AddComponent<engine::Camera>();
    menu.Spawn("Adjust")->AddComponent<MainMenuCameraAdjust>();
    menu.Step();
    EXPECT_FLOAT_EQ(view->fieldOfView, c.menuFov) << c.width << "x" << c.height;
  }
}

TEST_F(CameraControllerTest, CreationTakesTheCameraAndTheLoadedLimits) {
  EXPECT_EQ(CameraController::instance.Get(), rig);
  EXPECT_FLOAT_EQ(camera->fieldOfView, 30.0f);
  EXPECT_EQ(rig->ClampAngles().x, 10.0f);
  EXPECT_EQ(rig->ClampAngles().y, 45.0f);
  world->Destroy(rig->GetSceneObject());
  world.Step();
  EXPECT_FALSE(CameraController::instance);
}

// Inputs above 180 count as negative, and results come back in [0, 360). For example, 200 is read
// as -160, is held at -45 and returns as 315, while 180 counts as positive and is held at 45.
TEST(CameraClampAngle, HoldsAnglesOnBothSidesOfZero) {
  struct Case {
    float angle, from, to, expected;
  };
  const Case cases[] = {
      {30, -45, 45, 30},   {50, -45, 45, 45},   {-30, -45, 45, 330}, {-50, -45, 45, 315},
      {330, -45, 45, 330}, {200, -45, 45, 315}, {180, -45, 45, 45},  {0, -45, 45, 0},
      {359, -10, 10, 359}, {340, -10, 10, 350},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(CameraController::ClampAngle(c.angle, c.from, c.to), c.expected)
        << c.angle << " in " << c.from << ".." << c.to;
}

TEST_F(CameraControllerTest, TheStickTurnsWithinTheLimits) {
  // 25 degrees per second for half a second is 12.5. The tolerance covers one extra frame from
  // float rounding in the loop, about 0.42 degrees.
  Hold({1, 0}, 0.5f);  // 25 degrees per second
  EXPECT_NEAR(Signed(Angles().y), 12.5f, 0.5f);
  Hold({1, 0}, 5.0f);
  EXPECT_NEAR(Signed(Angles().y), 45.0f, 1e-3f) << "held at the yaw limit";
  // Crossing from 45 to -45 takes 3.6 seconds at this speed, so 10 seconds surely reaches the far
  // limit.
  Hold({-1, 0}, 10.0f);
  EXPECT_NEAR(Signed(Angles().y), -45.0f, 1e-3f);

  Hold({0, 1}, 5.0f);  // stick up looks up: the pitch goes negative
  EXPECT_NEAR(Signed(Angles().x), -10.0f, 1e-3f);
  Hold({0, -1}, 5.0f);
  EXPECT_NEAR(Signed(Angles().x), 10.0f, 1e-3f);
  EXPECT_NEAR(Signed(Angles().z), 0.0f, 1e-3f);
}

TEST_F(CameraControllerTest, LimitsAreWorldAnglesNotOffsetsFromTheRoom) {
  // The room faces 90, outside the limit of 45. One frame of slight stick movement adds only about
  // 0.04 degrees, yet the yaw must land on 45; limits relative to the room would leave it near 90.
  rig->HandleLocation({1, 2, 3}, Quat::Euler(0, 90, 0), {10, 45});
  Hold({0.1f, 0}, 1.0f / 60.0f);
  EXPECT_NEAR(Signed(Angles().y), 45.0f, 1e-3f);
}

TEST_F(CameraControllerTest, SlowMotionTurnsAtTheSameRealTimeSpeed) {
  Hold({1, 0}, 0.4f, 1.0f);
  const float normal = Signed(Angles().y);
  rig->GetTransform().SetEulerAngles({0, 0, 0});
  Hold({1, 0}, 0.4f, 0.2f);
  EXPECT_NEAR(Signed(Angles().y), normal, 1e-3f);
  EXPECT_GT(normal, 5.0f);

  rig->GetTransform().SetEulerAngles({0, 0, 0});
  // Time step and scale are both zero, so dividing one by the other would give NaN. The exact
  // comparisons below would fail on that.
  rig->Turn({1, 1}, 0.0f, 0.0f);  // paused
  EXPECT_EQ(Angles().x, 0.0f);
  EXPECT_EQ(Angles().y, 0.0f);
}

TEST_F(CameraControllerTest, OnlyJoystickAimingWithoutAControllableWeaponTurns) {
  EXPECT_FALSE(rig->CanTurn()) << "no input controller: touch aiming";
  AddWeapons();
  EXPECT_TRUE(rig->CanTurn());
  weapons->SelectWeapon(rifle);
  EXPECT_TRUE(rig->CanTurn());
  weapons->SelectWeapon(drone);
  EXPECT_FALSE(rig->CanTurn());
  // Leaves the drone first, so that the controls setting alone accounts for the refusal.
  weapons->SelectWeapon(gun);
  input->SetControls(false);
  EXPECT_FALSE(rig->CanTurn());
}

TEST_F(CameraControllerTest, ZoomNarrowsTheViewAndTheLimitsAndSways) {
  rig->CameraZoom(true);
  // Zoom divides the 30 degree view by 2.5.
  EXPECT_FLOAT_EQ(camera->fieldOfView, 12.0f);
  EXPECT_EQ(rig->ClampAngles().x, 4.0f);
  EXPECT_EQ(rig->ClampAngles().y, 8.0f);
  EXPECT_TRUE(rig->swayRoutineRunning);
  ASSERT_EQ(shaker->ShakeCount(), 1);
  EXPECT_FLOAT_EQ(shaker->Shakes()[0].Magnitude(), 1.0f);
  EXPECT_FLOAT_EQ(shaker->Shakes()[0].Roughness(), 0.25f);

  world.Simulate(5.1);
  EXPECT_EQ(shaker->ShakeCount(), 2) << "a new slow shake every 5 seconds, overlapping";
  EXPECT_TRUE(world->GetRoutines().IsRunning(rig->swayRoutine));

  rig->CameraZoom(false);
  EXPECT_FLOAT_EQ(camera->fieldOfView, 30.0f);
  EXPECT_EQ(rig->ClampAngles().y, 45.0f);
  EXPECT_FALSE(rig->swayRoutineRunning);
  EXPECT_EQ(shaker->ShakeCount(), 0);
  world.Simulate(6.0);
  EXPECT_EQ(shaker->ShakeCount(), 0) << "the sway has stopped";
}

TEST_F(CameraControllerTest, ASecondZoomRequestZoomsOut) {
  // A request to zoom in while already zoomed acts as a toggle, so callers cannot repeat it safely
  // to stay zoomed.
  rig->CameraZoom(true);
  rig->CameraZoom(true);
  EXPECT_FLOAT_EQ(camera->fieldOfView, 30.0f);
  EXPECT_EQ(rig->ClampAngles().y, 45.0f);
  EXPECT_FALSE(rig->swayRoutineRunning);
}

TEST_F(CameraControllerTest, SelectingTheScopedWeaponZoomsAndAnotherRestores) {
  AddWeapons();
  shaker->ShakeOnce(2, 5, 0.1f, 0.5f);  // an explosion's shake
  weapons->SelectWeapon(rifle);
  EXPECT_FLOAT_EQ(camera->fieldOfView, 12.0f);
  EXPECT_TRUE(rig->swayRoutineRunning);
  weapons->SelectWeapon(gun);
  EXPECT_FLOAT_EQ(camera->fieldOfView, 30.0f);
  EXPECT_EQ(shaker->ShakeCount(), 0) << "unzooming stops all shakes";
  weapons->SelectWeapon(drone);
  EXPECT_FLOAT_EQ(camera->fieldOfView, 30.0f) << "a controllable weapon does not zoom";
}

TEST_F(CameraControllerTest, ResetStopsShakesButKeepsTheZoomSwaying) {
  rig->CameraZoom(true);
  shaker->ShakeOnce(2, 5, 0.1f, 0.5f);
  // Clears the running shakes but leaves the routine alive, so after 5.1 seconds just one new
  // shake exists.
  rig->StopShake();
  EXPECT_EQ(shaker->ShakeCount(), 0);
  EXPECT_FLOAT_EQ(camera->fieldOfView, 12.0f);
  EXPECT_TRUE(rig->swayRoutineRunning);
  world.Simulate(5.1);
  EXPECT_EQ(shaker->ShakeCount(), 1) << "the next sway step starts a new shake";
}

TEST_F(CameraControllerTest, ARoomPlacesTheRigAndResetCameraReturnsThere) {
  const Vec3 start = rig->GetTransform().GetPosition();
  Hold({1, 1}, 1.0f);
  rig->ResetCamera();
  EXPECT_NEAR((rig->GetTransform().GetPosition() - start).Length(), 0.0f, 1e-5f);
  EXPECT_NEAR(Signed(Angles().y), 0.0f, 1e-3f) << "the loaded placement until a room comes";

  rig->HandleLocation({2, 3, -4}, Quat::Euler(5, 20, 0), {15, 60});
  EXPECT_EQ(rig->DefaultClamp().y, 60.0f);
  EXPECT_EQ(rig->ClampAngles().y, 60.0f);
  rig->CameraZoom(true);
  // The yaw of 20 lies outside the zoomed limit of 8, so turning moves the rig at least 12 degrees
  // off its placement and gives the reset something to undo.
  Hold({-1, 0}, 2.0f);
  rig->ResetCamera();
  EXPECT_NEAR((rig->GetTransform().GetPosition() - Vec3{2, 3, -4}).Length(), 0.0f, 1e-5f);
  EXPECT_NEAR(Signed(Angles().y), 20.0f, 1e-3f);
  EXPECT_NEAR(Signed(Angles().x), 5.0f, 1e-3f);
  EXPECT_EQ(rig->ClampAngles().y, 8.0f) << "the limits are not touched";
}

TEST_F(CameraControllerTest, TheLateStepLevelsTheRoll) {
  // Placed with a roll of 30, which the next step must remove without disturbing pitch or yaw.
  rig->HandleLocation({0, 0, 0}, Quat::Euler(5, 20, 30), {10, 45});
  world.Step();
  EXPECT_NEAR(Signed(Angles().z), 0.0f, 1e-3f);
  EXPECT_NEAR(Signed(Angles().x), 5.0f, 1e-3f);
  EXPECT_NEAR(Signed(Angles().y), 20.0f, 1e-3f);
}

}  // namespace
}  // namespace Brakkon::test
