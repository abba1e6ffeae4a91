#pragma once
// A headless world for breakables: physics without gravity, the content types registered,
// a camera shaker that counts explosions, and builders for breakables with pre-cut broken
// versions, loose boxes and destroyables. The event log is captured per test.

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "destruction/breakable.h"
#include "destruction/destroyable.h"
#include "destruction/destruction_types.h"
#include "engine/core/event_log.h"
#include "engine/core/type_info.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_components.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/render_components.h"
#include "engine/testing/event_log_capture.h"
#include "engine/testing/test_world.h"
#include "platform/camera_shake/camera_shaker.h"
#include "services/service_types.h"

namespace Brakkon::test {

class BreakableTest : public ::testing::Test {
 protected:
  BreakableTest() {
    static const bool registered = [] {
      engine::ComponentTypes::Register<engine::Transform>();
      engine::RegisterPhysicsComponents();
      engine::RegisterRenderComponents();
      engine::ComponentTypes::Register<platform::CameraShaker>();
      RegisterServiceTypes();
      RegisterDestructionTypes();
      return true;
    }();
    (void)registered;
    engine::Physics::SetGravity({0, 0, 0});
    shaker = world.Spawn("Camera")->AddComponent<platform::CameraShaker>();
  }
  ~BreakableTest() override { engine::Physics::SetGravity({0, -9.81f, 0}); }

  struct Options {
    float resistance = 3;
    bool explosive = false;
    float force = 1500;
    float range = 3;
    int pieces = 2;  // 0: no broken version
  };
  /// A 1 m breakable box on the breakable layer with a body, and (unless pieces is 0) a
  /// broken version of `pieces` half-metre boxes kept inactive inside it.
  Breakable* MakeBreakable(const std::string& name, engine::Vec3 where, Options o) {
    engine::SceneObject* root = world.Spawn(name);
    root->SetLayer(Breakable::breakableObjectLayer);
    root->GetTransform().SetPosition(where);
    root->AddComponent<engine::BoxCollider>();
    auto* body = root->AddComponent<engine::RigidBody>();
    body->useGravity = false;
    if (o.pieces > 0) {
      engine::SceneObject* brokenVersion = world.Spawn(name + " Broken", root);
      brokenVersion->SetActive(false);
      for (int i = 0; i < o.pieces; ++i) {
        engine::SceneObject* piece = world.Spawn("Piece " + std::to_string(i), brokenVersion);
        const float x = (static_cast<float>(i) - static_cast<float>(o.pieces - 1) / 2) * 0.5f;
        piece->GetTransform().SetLocalPosition({x, 0, 0});
        piece->AddComponent<engine::BoxCollider>()->size = {0.45f, 0.45f, 0.45f};
        piece->AddComponent<engine::RigidBody>()->useGravity = false;
      }
    }
    auto* b = root->AddComponent<Breakable>();
    b->_breakforce = o.resistance;
    b->_explosive = o.explosive;
    b->_explosiveForce = o.force;
    b->_explosiveRange = o.range;
    if (o.pieces > 0) b->_brokenVersion = root->Find(name + " Broken");
    return b;
  }
  /// A dynamic 0.5 m box without gravity, so only a blast moves it.
  engine::RigidBody* LooseBox(const std::string& name, engine::Vec3 where, int layer = 0) {
    engine::SceneObject* o = world.Spawn(name);
    o->SetLayer(layer);
    o->GetTransform().SetPosition(where);
    o->AddComponent<engine::BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
    auto* body = o->AddComponent<engine::RigidBody>();
    body->useGravity = false;
    return body;
  }

  /// The event lines written so far with this name.
  std::vector<std::string> Events(const std::string& name) const { return events.Events(name); }
  /// The names of the breakables broken so far, in order.
  std::vector<std::string> BrokenOrder() const {
    std::vector<std::string> names;
    for (const std::string& line : Events("breakable_broken")) {
      const std::string key = "\"name\":\"";
      const size_t at = line.find(key) + key.size();
      names.push_back(line.substr(at, line.find('"', at) - at));
    }
    return names;
  }

  engine::testing::EventLogCapture events;
  engine::testing::TestWorld world{0.02};
  platform::CameraShaker* shaker = nullptr;
};

}  // namespace Brakkon::test
