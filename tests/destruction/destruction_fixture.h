#pragma once
// A headless room for the destruction tests: engine, physics without gravity, particle
// collisions against the physics world, content types registered, and a recorder of the
// material-collision event.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/particle_physics_bridge.h"
#include "destruction/destruction_types.h"
#include "destruction/object_properties.h"
#include "engine/core/event_log.h"
#include "engine/core/type_info.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_components.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_components.h"
#include "engine/testing/event_log_capture.h"
#include "engine/testing/test_world.h"
#include "services/service_types.h"

namespace Brakkon::test {

using Material = ObjectProperties::ObjectMaterialProperty;

struct MaterialEvent {
  Material material;
  float volume;
  engine::Vec3 position;
};

class DestructionTest : public ::testing::Test {
 protected:
  DestructionTest() {
    static bool registered = [] {
      engine::ComponentTypes::Register<engine::Transform>();
      engine::RegisterPhysicsComponents();
      engine::RegisterRenderComponents();
      RegisterServiceTypes();
      RegisterDestructionTypes();
      return true;
    }();
    (void)registered;
    engine::Physics::SetGravity({0, 0, 0});
    _subscription = ObjectProperties::onMaterialCollisionE.Subscribe(
        [this](Material m, float volume, engine::Vec3 position) {
          events.push_back({m, volume, position});
        });
  }
  ~DestructionTest() override {
    ObjectProperties::onMaterialCollisionE.Unsubscribe(_subscription);
    engine::Physics::SetGravity({0, -9.81f, 0});
  }

  /// A 1 m box with a material (none when `material` is null), a body when `mass` > 0.
  engine::SceneObject* MakeBox(const std::string& name, engine::Vec3 position,
                               const Material* material, float mass = 1.0f) {
    engine::SceneObject* o = world.Spawn(name);
    o->GetTransform().SetPosition(position);
    o->AddComponent<engine::BoxCollider>();
    if (mass > 0) {
      o->AddComponent<engine::RigidBody>()->mass = mass;
    }
    if (material) o->AddComponent<ObjectProperties>()->_objectMaterial = *material;
    return o;
  }

  int EventsOf(Material m) const {
    int n = 0;
    for (const MaterialEvent& e : events)
      n += e.material == m;
    return n;
  }

  /// Every line of an event log written by `body`.
  template <class F>
  static std::vector<std::string> CaptureLog(F&& body) {
    engine::testing::EventLogCapture events;
    body();
    return events.Lines();
  }

  engine::testing::TestWorld world{0.02};
  // Particle collisions through physics ray casts, as the program connects them.
  Brakkon::app::ParticlePhysicsBridge particlePhysics;
  std::vector<MaterialEvent> events;

 private:
  engine::Subscription _subscription;
};

}  // namespace Brakkon::test
