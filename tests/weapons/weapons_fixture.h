#pragma once
// A small room for the weapons framework: a camera at z = -10 looking at a 4 x 4 m wall at
// z = 0 (the screen centre aims at the wall, the corners at empty space), an 800 x 600
// screen, an interface with an event system, and a weapon controller with its input
// controller. TestWeapon records every call the framework makes on it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/testing/test_world.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "weapons/input_controller.h"
#include "weapons/joystick_shoot.h"
#include "weapons/weapon.h"
#include "weapons/weapon_controller.h"

namespace Brakkon::test {

/// A weapon that records what the framework asks of it. By its switches it uses
/// ammunition, explodes or exits when used; a hold-to-fire one removes itself on exit as the
/// real hold-to-fire weapons do.
class TestWeapon : public Weapon {
  BRAKKON_COMPONENT(TestWeapon)

 public:
  struct Call {
    std::string what;  // "init", "use", "exit"
    std::string weapon;
    uint64_t frame = 0;
    engine::RaycastHit hit;
    engine::ObjectId id;
  };
  static inline std::vector<Call> calls;
  static int Count(const std::string& what) {
    int n = 0;
    for (const Call& c : calls)
      n += c.what == what;
    return n;
  }

  bool useAmmo = false;
  bool explodeOnUse = false;
  bool exitOnUse = false;

  template <class F>
  static void DeclareFields(F& f) {
    Weapon::DeclareFields(f);
    f("useAmmo", &TestWeapon::useAmmo);
    f("explodeOnUse", &TestWeapon::explodeOnUse);
    f("exitOnUse", &TestWeapon::exitOnUse);
  }

  void OnInitialiseWeapon(const engine::RaycastHit& hit) override {
    Record("init", hit);
    if (!hit.Empty()) GetTransform().SetPosition(hit.point);
  }
  void OnUseWeapon() override {
    Record("use", {});
    if (useAmmo) RemoveAmmo(nullptr, true);
    if (explodeOnUse) Explode();
    if (exitOnUse) OnExitWeapon();
  }
  void OnExitWeapon() override {
    Record("exit", {});
    if (weaponType == WeaponType::HOLDTOFIRE)
      RemoveWeapon();
    else
      Weapon::OnExitWeapon();
  }

 private:
  void Record(const char* what, const engine::RaycastHit& hit) {
    calls.push_back({what, GetSceneObject().GetName(), engine::Time::FrameCount(), hit, Id()});
  }
};

class WeaponsFixture : public ::testing::Test {
 protected:
  static constexpr int kWidth = 800;
  static constexpr int kHeight = 600;
  static constexpr engine::Vec2 kCentre{400, 300};  // aims at the wall
  static constexpr engine::Vec2 kCorner{790, 590};  // aims past the wall, into nothing
  static constexpr engine::Vec2 kOnButton{50, 50};  // over the button
  static constexpr engine::Vec2 kOnFire{750, 50};   // over the joystick fire button

  WeaponsFixture() {
    _savedWidth = engine::Screen::Width();
    _savedHeight = engine::Screen::Height();
    engine::Screen::SetSize(kWidth, kHeight);
    TestWeapon::calls.clear();

    engine::UiSystem::Install(world.GetEngine(), {.loadFonts = false});
    events = world.Spawn("EventSystem")->AddComponent<engine::EventSystem>();
    canvasObject = world.Spawn("Canvas");
    canvasObject->SetLayer(engine::kInterfaceLayer);
    canvasObject->AddComponent<engine::RectTransform>();
    canvasObject->AddComponent<engine::Canvas>()->scaleMode =
        engine::Canvas::ScaleMode::ConstantPixelSize;
    button = Element("Button", {0, 0, 100, 100})->AddComponent<engine::Button>();
    fireButton = Element("Fire", {700, 0, 100, 100})->AddComponent<JoystickShoot>();

    engine::SceneObject* cameraObject = world.Spawn("Main Camera");
    cameraObject->SetTag("MainCamera");
    cameraObject->GetTransform().SetPosition({0, 0, -10});
    camera = cameraObject->AddComponent<engine::Camera>();

    wall = world.Spawn("Wall");
    wall->AddComponent<engine::BoxCollider>()->size = {4, 4, 1};

    controller = world.Spawn("WeaponController")->AddComponent<WeaponController>();
    engine::SceneObject* inputObject = world.Spawn("InputController");
    reticleObject = world.Spawn("Reticle");
    reticleObject->GetTransform().SetPosition({kCentre.x, kCentre.y, 0});
    sniperObject = world.Spawn("Sniper Reticle");
    sniperObject->GetTransform().SetPosition({kCorner.x, kCorner.y, 0});
    input = inputObject->AddComponent<InputController>();
    input->NormalReticle = &reticleObject->GetTransform();
    input->SniperReticle = &sniperObject->GetTransform();
    world.Step();
  }
  ~WeaponsFixture() override { engine::Screen::SetSize(_savedWidth, _savedHeight); }

  engine::SceneObject* Element(const std::string& name, engine::Rect px) {
    engine::SceneObject* o = world.Spawn(name, canvasObject);
    o->SetLayer(engine::kInterfaceLayer);
    auto* rt = o->AddComponent<engine::RectTransform>();
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->pivot = {0, 0};
    rt->anchoredPosition = {px.x, px.y};
    rt->sizeDelta = {px.width, px.height};
    o->AddComponent<engine::Image>();
    return o;
  }

  /// A weapon template of this type and name (MaxAmmo 0: no ammunition counted).
  TestWeapon* MakeTemplate(const std::string& name,
                           Weapon::WeaponType type = Weapon::WeaponType::DEFAULT) {
    auto* w = world->CreateTemplate(name)->AddComponent<TestWeapon>();
    w->weaponType = type;
    w->data.MaxAmmo = 0;
    return w;
  }
  /// Selects a fresh template at once (its magazine is read now: to count ammunition, make
  /// it with MakeTemplate, set data.MaxAmmo, then SelectWeapon).
  TestWeapon* Select(const std::string& name,
                     Weapon::WeaponType type = Weapon::WeaponType::DEFAULT) {
    TestWeapon* t = MakeTemplate(name, type);
    controller->SelectWeapon(t);
    return t;
  }

  /// Live instances the controller knows of.
  int Live() const {
    int n = 0;
    for (const auto& w : controller->ActiveWeaponsInScene())
      n += w && !w->GetSceneObject().IsDestroyQueued();
    return n;
  }

  engine::testing::TestWorld world;
  engine::EventSystem* events = nullptr;
  engine::SceneObject* canvasObject = nullptr;
  engine::Button* button = nullptr;
  JoystickShoot* fireButton = nullptr;
  engine::Camera* camera = nullptr;
  engine::SceneObject* wall = nullptr;
  engine::SceneObject* reticleObject = nullptr;
  engine::SceneObject* sniperObject = nullptr;
  WeaponController* controller = nullptr;
  InputController* input = nullptr;

 private:
  int _savedWidth = 0;
  int _savedHeight = 0;
};

}  // namespace Brakkon::test
