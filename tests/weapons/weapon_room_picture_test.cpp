// A firing as a player sees it: a room with a pile of crates loaded from content files, a
// rocket picked from the weapon controller's catalogue, taps on the pile through the input
// controller, drawn with the real renderer off screen and written to weapon_room_<n>.png in
// the working directory. Skipped without OpenGL.

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/event_log.h"
#include "engine/physics/physics_components.h"
#include "engine/render/camera.h"
#include "engine/render/render_components.h"
#include "engine/render/render_system.h"
#include "engine/testing/event_log_capture.h"
#include "engine/testing/offscreen_display.h"
#include "engine/testing/test_world.h"
#include "engine/window/window.h"
#include "platform/camera_shake/camera_shaker.h"
#include "tests/support/drawing_test_sanitizer_options.h"
#include "weapons/input_controller.h"
#include "weapons/weapon.h"
#include "weapons/weapon_controller.h"
#include "weapons/weapon_types.h"

namespace Brakkon::test {
namespace {

/// Explodes where it was aimed, using one round.
class TapRocket : public Weapon {
  BRAKKON_COMPONENT(TapRocket)

 public:
  template <class F>
  static void DeclareFields(F& f) {
    // Hands the declaration on to the base, so the template's content file can fill the weapon
    // data record that the test checks below.
    Weapon::DeclareFields(f);
  }
  void OnInitialiseWeapon(const engine::RaycastHit& hit) override {
    // Starts the rocket 0.2 m off the surface along its normal: a hit at (0, 0, 0) on a floor
    // facing up puts it at (0, 0.2, 0). An empty hit has no point to use, so the position stays as
    // it was.
    if (!hit.Empty()) GetTransform().SetPosition(hit.point + hit.normal * 0.2f);
  }
  void OnUseWeapon() override {
    RemoveAmmo(data.ShootAudio, true);
    Explode();
  }
};

int Lines(const std::string& log, const std::string& event) {
  int n = 0;
  // The quotes are part of the key, so "ammo" does not match inside a longer event name. What is
  // counted is occurrences in the text, not lines.
  const std::string key = "\"" + event + "\"";
  for (size_t at = log.find(key); at != std::string::npos; at = log.find(key, at + 1))
    ++n;
  return n;
}

TEST(WeaponRoomPicture, TapsOnThePileFireReloadAndBlowItApart) {
  std::unique_ptr<engine::Window> window;  // outlives the engine and its renderer
  engine::testing::TestWorld world(1.0 / 50.0);
  engine::testing::OffscreenDisplay display =
      engine::testing::OpenOffscreenDisplay(world.GetEngine(), 960, 540);
  if (!display) GTEST_SKIP() << display.error;
  // Locals are destroyed in reverse order, so ownership moves to the variable declared before the
  // world; left in display, the window would go before the engine that draws to it.
  window = std::move(display.window);
  engine::RenderSystem* renderer = display.renderer;

  // The component types must be registered before BuildScene, which creates components from the
  // type names in the content files.
  engine::ComponentTypes::Register<engine::Transform>();
  engine::RegisterPhysicsComponents();
  engine::RegisterRenderComponents();
  engine::ComponentTypes::Register<platform::CameraShaker>();
  RegisterWeaponTypes();
  engine::ComponentTypes::Register<TapRocket>();
  const engine::Status built =
      world.UseAssets(WEAPONS_TEST_CONTENT).BuildScene("Scenes/WeaponRoom");
  ASSERT_TRUE(built) << built.error;

  // Capturing starts before the selection, so the single weapon_selected event is among those
  // counted at the end.
  engine::testing::EventLogCapture events;

  world.Step(60);  // the pile settles
  WeaponController* controller = WeaponController::Instance.Get();
  ASSERT_NE(controller, nullptr);
  ASSERT_NE(InputController::instance.Get(), nullptr);
  ASSERT_EQ(controller->GetWeapons().size(), 1u);
  Weapon* rocket = controller->GetWeapons()[0].Get();
  ASSERT_NE(rocket, nullptr);
  EXPECT_TRUE(rocket->GetSceneObject().IsTemplate());
  EXPECT_EQ(rocket->data.MaxAmmo, 2) << "the data record came from the content file";
  EXPECT_FLOAT_EQ(rocket->data.Force, 3000);
  controller->SelectWeapon(rocket);

  std::vector<engine::SceneObject*> crates;
  for (int i = 0; i < 10; ++i)
    crates.push_back(world->FindObject("Crate " + std::to_string(i)));
  std::vector<engine::Vec3> before;
  for (engine::SceneObject* c : crates) {
    ASSERT_NE(c, nullptr);
    // Positions are taken after the pile has settled, so the distance measured later comes from
    // the shot and not from the settling.
    before.push_back(c->GetTransform().GetPosition());
  }

  int shot = 0;
  // The ASSERT inside needs a function returning void, and a failure leaves just this lambda, not
  // the test.
  auto picture = [&] {
    const std::string path = "weapon_room_" + std::to_string(shot++) + ".png";
    std::string error;
    ASSERT_TRUE(renderer->Screenshot(path, error)) << error;
    window->SwapBuffers();
  };
  picture();

  engine::Camera* camera = engine::Camera::Main();
  ASSERT_NE(camera, nullptr);
  // Projecting a world point inside the pile gives the tap position, so the aim follows the camera
  // and the picture size instead of fixed pixels.
  const engine::Vec3 aim = camera->WorldToScreenPoint({0.3f, 1.2f, 1.5f});
  const engine::Vec2 pile{aim.x, aim.y};
  auto* shaker = camera->GetSceneObject().GetComponent<platform::CameraShaker>();
  ASSERT_NE(shaker, nullptr);

  // Press and release get a step each, so the input controller sees them in separate frames.
  world.Press(pile);
  world.Step();
  world.Release(pile);
  world.Step();
  EXPECT_EQ(controller->SelectedWeaponCurrentAmmo, 1);
  EXPECT_GE(shaker->ShakeCount(), 1);
  world.Step(12);
  picture();

  float moved = 0;
  for (size_t i = 0; i < crates.size(); ++i)
    moved += engine::Vec3::Distance(before[i], crates[i]->GetTransform().GetPosition());
  // This is an average over ten crates, so together they must have moved more than 3 m.
  EXPECT_GT(moved / static_cast<float>(crates.size()), 0.3f) << "the pile was blown apart";

  // The second round empties the magazine; a tap during the reload fires nothing.
  world.Tap({pile.x - 120, pile.y});
  // The first shot left one round; this tap uses it, and the empty magazine starts the reload.
  EXPECT_TRUE(controller->IsReloading());
  world.Tap(pile);
  world.Simulate(0.6);
  EXPECT_FALSE(controller->IsReloading());
  EXPECT_EQ(controller->SelectedWeaponCurrentAmmo, 2);
  world.Step(40);
  picture();
  const std::string log = events.Text();
  EXPECT_EQ(Lines(log, "weapon_selected"), 1) << log;
  // Three taps but two firings: the one during the reload must leave no weapon_fired event.
  EXPECT_EQ(Lines(log, "weapon_fired"), 2) << log;
  EXPECT_EQ(Lines(log, "explosion"), 2) << log;
  EXPECT_EQ(Lines(log, "weapon_removed"), 2) << log;
  EXPECT_EQ(Lines(log, "reload_started"), 1) << log;
  EXPECT_GE(Lines(log, "ammo"), 3) << log;
  EXPECT_EQ(controller->ActiveWeaponCountInScene(), 0);
}

}  // namespace
}  // namespace Brakkon::test
