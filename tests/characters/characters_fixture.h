#pragma once
// A headless floor for the character tests: engine, physics with gravity, the sound service
// on a silent device, the event log, the shipped content, and helpers to spawn dummies, hit
// them with a weapon and wait for them to fall and get up.

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "characters/character.h"
#include "characters/character_component.h"
#include "characters/character_types.h"
#include "destruction/destruction_types.h"
#include "engine/animation/animator.h"
#include "engine/content/resources.h"
#include "engine/core/event_log.h"
#include "engine/core/random.h"
#include "engine/core/scene_object.h"
#include "engine/core/type_info.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/character_joint.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_components.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/render_components.h"
#include "engine/testing/event_log_capture.h"
#include "engine/testing/test_world.h"
#include "platform/ragdoll_getup/ragdoll_get_up.h"
#include "services/audio_controller.h"
#include "services/service_types.h"
#include "tests/support/stand_in_weapon.h"
#include "weapons/weapon.h"

namespace Brakkon::test {

class CharactersTest : public ::testing::Test {
 protected:
  static constexpr engine::Vec3 kGravity{0, -9.81f, 0};

  CharactersTest() {
    static bool registered = [] {
      engine::ComponentTypes::Register<engine::Transform>();
      engine::RegisterPhysicsComponents();
      engine::RegisterRenderComponents();
      engine::ComponentTypes::Register<engine::Animator>();
      RegisterServiceTypes();
      RegisterDestructionTypes();
      RegisterCharacterTypes();
      return true;
    }();
    (void)registered;
    engine::Physics::SetGravity(kGravity);
    // The same idles and waits whatever ran before.
    engine::Random::Global().Seed(1);

    const engine::Result<engine::AudioSystem*> sound = world.UseSilentSound();
    EXPECT_TRUE(sound) << sound.error;
    world.UseAssets();
    engine::Loaded<engine::SceneObject*> audioController =
        world.SpawnTemplate("Controllers/AudioController");
    EXPECT_TRUE(audioController.Ok()) << audioController.error;

    floor = world.Spawn("Floor");
    floor->GetTransform().SetPosition({0, -0.5f, 0});
    floor->AddComponent<engine::BoxCollider>()->size = {40, 1, 40};
    // Every fire request raises the damage id before anything hits.
    Weapon::IncrementDamageId();
  }
  ~CharactersTest() override { engine::Physics::SetGravity(kGravity); }

  /// A live copy of a shipped dummy template at `position`, settled for one frame.
  Character* SpawnDummy(const std::string& path = "Characters/Dummy",
                        engine::Vec3 position = {0, 0, 0}, float yawDegrees = 0) {
    engine::Loaded<engine::SceneObject*> loaded = world.SpawnTemplate(path);
    EXPECT_TRUE(loaded.Ok()) << loaded.error;
    if (!loaded.Ok()) return nullptr;
    loaded.value->GetTransform().SetPositionAndRotation(position,
                                                        engine::Quat::Euler(0, yawDegrees, 0));
    Character* c = loaded.value->GetComponent<Character>();
    EXPECT_NE(c, nullptr);
    world.Step();
    return c;
  }

  /// A weapon object whose data deals `damage` with `force`.
  engine::Collider* MakeWeapon(float damage, float force, float radius = 0,
                               bool explosive = false) {
    engine::SceneObject* o = world.Spawn("Shot");
    o->GetTransform().SetPosition({0, 1, -3});
    auto* w = o->AddComponent<StandInWeapon>();
    w->data.Damage = damage;
    w->data.Force = force;
    w->data.Radius = radius;
    w->data.ExplosiveForce = explosive;
    auto* c = o->AddComponent<engine::BoxCollider>();
    c->size = {0.1f, 0.1f, 0.1f};
    return c;
  }

  static engine::Vec3 ChestPoint(const Character& c) {
    return c.GetTransform().GetPosition() + engine::Vec3{0, 1.4f, 0.1f};
  }

  static platform::RagdollGetUp& GetUp(const Character& c) {
    return *c.GetComponent<platform::RagdollGetUp>();
  }

  static engine::SceneObject* Limb(const Character& c, const std::string& path) {
    return c.GetSceneObject().Find(path);
  }

  static float MaxLimbSpeed(const Character& c) {
    float speed = 0;
    for (const engine::Ref<engine::RigidBody>& b : c._ragdollRigidbodies)
      if (b) speed = std::max(speed, b->GetVelocity().Length());
    return speed;
  }

  /// Steps until `done` holds, at most `seconds` of game time; false when it never did.
  template <class F>
  bool StepUntil(F done, double seconds) {
    const int frames = static_cast<int>(seconds / world.FrameSeconds());
    for (int i = 0; i < frames; ++i) {
      if (done()) return true;
      world.Step();
    }
    return done();
  }

  /// The event log so far, one JSON object per line.
  std::vector<std::string> LogLines() const { return events.Lines(); }
  int CountEvents(const std::string& name, const std::string& extra = "") const {
    int n = 0;
    for (const std::string& line : LogLines())
      n += line.find("\"event\":\"" + name + "\"") != std::string::npos &&
           line.find(extra) != std::string::npos;
    return n;
  }

  engine::testing::EventLogCapture events;
  engine::testing::TestWorld world{0.02};
  engine::SceneObject* floor = nullptr;
};

}  // namespace Brakkon::test
