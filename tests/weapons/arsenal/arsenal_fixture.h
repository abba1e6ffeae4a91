#pragma once
// A bare room for the hold-to-fire, ricochet, funnel and portal weapons with the shipped
// content: every game type registered, silent sound, a floor at y = 0, a camera rig at
// (0, 2.5, -8) (so weapons that start below the camera start at (0, 2, -8)), a weapon
// controller with its shared collider buffer, and the particle collisions the program has.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "app/particle_physics_bridge.h"
#include "app/registration.h"
#include "destruction/voxel_wall.h"
#include "engine/content/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/camera.h"
#include "engine/testing/test_world.h"
#include "weapons/weapon.h"
#include "weapons/weapon_controller.h"

namespace Brakkon::test {

/// A voxel wall's material in all: changes as it loses some.
inline float DensitySum(const VoxelWall& wall) {
  const auto n = wall.Samples();
  float sum = 0;
  for (int i = 0; i < n[0]; ++i)
    for (int j = 0; j < n[1]; ++j)
      for (int k = 0; k < n[2]; ++k)
        sum += wall.Density(i, j, k);
  return sum;
}

class ArsenalFixture : public ::testing::Test {
 public:
  static constexpr engine::Vec3 kRig{0, 2.5f, -8};

  ArsenalFixture() : world(1.0 / 60.0) {
    static bool registered = [] {
      Brakkon::app::RegisterComponentTypes();
      return true;
    }();
    (void)registered;
    engine::Physics::SetGravity({0, -9.81f, 0});
    const engine::Result<engine::AudioSystem*> silent = world.UseSilentSound();
    EXPECT_TRUE(silent) << silent.error;
    world.UseAssets();
    EXPECT_TRUE(world.SpawnTemplate("Controllers/AudioController").Ok());

    floor = world.Spawn("Floor");
    floor->GetTransform().SetPosition({0, -0.5f, 0});
    floor->AddComponent<engine::BoxCollider>()->size = {40, 1, 40};

    engine::SceneObject* rig = world.Spawn("Camera Rig");
    rig->GetTransform().SetPosition(kRig);
    engine::SceneObject* eye = world.Spawn("Main Camera", rig);
    eye->SetTag("MainCamera");
    eye->AddComponent<engine::Camera>();

    controller = world.Spawn("Weapon Controller")->AddComponent<WeaponController>();
    world.Step();
  }
  ~ArsenalFixture() override { engine::Physics::SetGravity({0, -9.81f, 0}); }

  engine::SceneObject* Place(std::string_view path, engine::Vec3 where) {
    auto loaded = world.SpawnTemplate(path);
    EXPECT_TRUE(loaded.Ok()) << loaded.error;
    if (!loaded.Ok()) return nullptr;
    loaded.value->GetTransform().SetPosition(where);
    return loaded.value;
  }
  /// A loose box of `mass` kg, 0.4 m a side, without gravity unless asked.
  engine::RigidBody* Box(const std::string& name, engine::Vec3 where, float mass = 1,
                         bool gravity = false) {
    engine::SceneObject* o = world.Spawn(name);
    o->GetTransform().SetPosition(where);
    o->AddComponent<engine::BoxCollider>()->size = {0.4f, 0.4f, 0.4f};
    auto* body = o->AddComponent<engine::RigidBody>();
    body->mass = mass;
    body->useGravity = gravity;
    return body;
  }
  /// A shipped weapon template, selected on the controller.
  Weapon* Select(std::string_view path) {
    auto loaded = engine::Resources::Get().LoadTemplate(path);
    EXPECT_TRUE(loaded.Ok()) << loaded.error;
    if (!loaded.Ok()) return nullptr;
    Weapon* weapon = loaded.value->GetComponent<Weapon>();
    controller->SelectWeapon(weapon);
    return weapon;
  }
  /// A hit at `point` on `collider` (may be empty), as the input makes it.
  static engine::RaycastHit HitAt(engine::Vec3 point, engine::Collider* collider = nullptr) {
    engine::RaycastHit hit;
    hit.point = point;
    hit.normal = {0, 0, -1};
    hit.collider = collider;
    return hit;
  }
  /// The live instance of the selected weapon the controller made last.
  template <class T>
  T* Instance() {
    Weapon* w = controller->InstantiatedWeapon();
    return w ? dynamic_cast<T*>(w) : nullptr;
  }

  Brakkon::app::ParticlePhysicsBridge particlePhysics;
  engine::testing::TestWorld world;
  engine::SceneObject* floor = nullptr;
  WeaponController* controller = nullptr;
};

}  // namespace Brakkon::test
