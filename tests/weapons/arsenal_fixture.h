#pragma once
// The weapons fixture's room made ready for the shipped arsenal: the camera on a rig at
// (0, 2.5, -8), a floor whose top is at y = 0, the sound, pool and camera-shake services, the
// shipped templates, and an event log read back by name. The fixture's wall (4 x 4 x 1 m at
// the origin) stands on the floor.

#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "destruction/destruction_types.h"
#include "engine/content/resources.h"
#include "engine/core/event_log.h"
#include "engine/physics/physics_components.h"
#include "engine/render/render_components.h"
#include "engine/testing/event_log_capture.h"
#include "platform/camera_shake/camera_shaker.h"
#include "services/object_pool_manager.h"
#include "services/service_types.h"
#include "tests/weapons/weapons_fixture.h"
#include "weapons/projectile_multishot.h"
#include "weapons/weapon_types.h"

namespace Brakkon::test {

class ArsenalFixture : public WeaponsFixture {
 protected:
  static constexpr engine::Vec3 kRig{0, 2.5f, -8};

  ArsenalFixture() {
    static const bool registered = [] {
      engine::ComponentTypes::Register<engine::Transform>();
      engine::RegisterPhysicsComponents();
      engine::RegisterRenderComponents();
      engine::ComponentTypes::Register<platform::CameraShaker>();
      RegisterServiceTypes();
      RegisterDestructionTypes();
      RegisterWeaponTypes();
      return true;
    }();
    (void)registered;
    const engine::Result<engine::AudioSystem*> silent = world.UseSilentSound();
    EXPECT_TRUE(silent) << silent.error;
    world.UseAssets();

    rig = world.Spawn("Camera Rig");
    rig->GetTransform().SetPosition(kRig);
    camera->GetTransform().SetParent(&rig->GetTransform(), false);
    camera->GetTransform().SetLocalPosition({});
    camera->GetSceneObject().AddComponent<platform::CameraShaker>();
    floor = world.Spawn("Floor");
    floor->GetTransform().SetPosition({0, -0.5f, 0});
    floor->AddComponent<engine::BoxCollider>()->size = {60, 1, 60};
    wall->GetTransform().SetPosition({0, 2, 0});
    world.Spawn("Pools")->AddComponent<ObjectPoolManager>();
    engine::Loaded<engine::SceneObject*> audio = world.SpawnTemplate("Controllers/AudioController");
    EXPECT_TRUE(audio.Ok()) << audio.error;
    world.Step();
  }

  /// A shipped weapon template (loaded once per test world).
  template <class T>
  T* Template(const std::string& path) {
    engine::Loaded<engine::SceneObject*> loaded = engine::Resources::Get().LoadTemplate(path);
    EXPECT_TRUE(loaded.Ok()) << loaded.error;
    if (!loaded.Ok()) return nullptr;
    T* weapon = loaded.value->GetComponent<T>();
    EXPECT_NE(weapon, nullptr) << path;
    return weapon;
  }
  /// Holds the shipped minigun on the screen's centre for two seconds, so that its bullet,
  /// flash and bullet-hole pools are in use, with no reloads after; false when it did not fire.
  bool HoldMinigunUntilWarm() {
    auto* minigun = Template<ProjectileMultishot>("Weapons/Minigun");
    if (!minigun) return false;
    minigun->data.MaxAmmo = 0;  // no reloads in the measured frames
    controller->SelectWeapon(minigun);
    world.Press(kCentre);
    world.Simulate(2.0);
    const size_t launched = Events("bullet_launched").size();
    EXPECT_GT(launched, 50u);
    return launched > 50;
  }
  /// The aiming ray's hit from the camera towards `point`.
  engine::RaycastHit HitAt(engine::Vec3 point) {
    engine::Physics::SyncTransforms();
    engine::RaycastHit hit;
    EXPECT_TRUE(engine::Physics::Raycast(kRig, (point - kRig).Normalized(), hit)) << "aim";
    return hit;
  }
  /// A hit at a point in the open (no collider), as a ray into nothing that names a point.
  static engine::RaycastHit PointHit(engine::Vec3 point) {
    engine::RaycastHit hit;
    hit.point = point;
    return hit;
  }

  /// The logged events of this name, as their JSON lines.
  std::vector<std::string> Events(const std::string& event) const { return log.Events(event); }
  /// A number field of a logged line.
  static double Field(const std::string& line, const std::string& key) {
    const size_t at = line.find("\"" + key + "\":");
    return at == std::string::npos ? -1 : std::stod(line.substr(at + key.size() + 3));
  }
  /// Steps until `done` holds (at most `frames` frames); false when it never did.
  template <class F>
  bool StepUntil(F done, int frames = 600) {
    for (int i = 0; i < frames; ++i) {
      if (done()) return true;
      world.Step();
    }
    return done();
  }
  /// A 1 m box of `mass` kg resting on the floor at (x, z).
  engine::RigidBody* LooseBox(const std::string& name, float x, float z, float mass = 2) {
    engine::SceneObject* o = world.Spawn(name);
    o->GetTransform().SetPosition({x, 0.5f, z});
    o->AddComponent<engine::BoxCollider>()->size = {1, 1, 1};
    auto* body = o->AddComponent<engine::RigidBody>();
    body->mass = mass;
    return body;
  }

  engine::testing::EventLogCapture log;
  engine::SceneObject* rig = nullptr;
  engine::SceneObject* floor = nullptr;
};

}  // namespace Brakkon::test
