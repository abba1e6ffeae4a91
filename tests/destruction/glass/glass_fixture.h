#pragma once
// A headless room for the glass tests: the destruction test room plus a silent audio
// service that logs which clip played at what volume, the shared glass burst, and panes
// made from content text.

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "destruction/breakable_surface.h"
#include "destruction/global_glass_shatter.h"
#include "destruction/rigid_glass.h"
#include "engine/audio/audio_system.h"
#include "engine/content/content_loader.h"
#include "engine/physics/collision.h"
#include "engine/render/mesh_filter.h"
#include "services/audio_controller.h"
#include "tests/destruction/destruction_fixture.h"

namespace Brakkon::test {

class GlassTest : public DestructionTest {
 protected:
  GlassTest() {
    engine::AudioDeviceOptions options;
    options.backend = engine::AudioBackendKind::Loopback;
    std::string error;
    auto audio =
        engine::AudioSystem::Create(options, std::string(BRAKKON_SOURCE_ASSETS) + "/Audio", error);
    EXPECT_NE(audio, nullptr) << error;
    if (audio) world->AddSystem(std::move(audio));
    Spawn(R"({"name": "Audio", "components": [{"type": "AudioController",
      "_audioSources": [{"group": "SFX"}, {"group": "Impacts"}, {"group": "Weapons"}]}]})");
    burst = Spawn(R"({"name": "Glass Burst", "components": [{"type": "ParticleSystem",
      "loop": false, "playOnAwake": false, "duration": 1, "startLifetime": {"min": 5, "max": 5},
      "rateOverTime": 0, "bursts": [{"time": 0, "count": 1}]},
      {"type": "GlobalGlassShatter"}]})")
                ->GetComponent<engine::ParticleSystem>();
    world.Step();
  }

  /// A live copy of the object described by `json`.
  engine::SceneObject* Spawn(const std::string& json, engine::SceneObject* parent = nullptr) {
    auto loaded =
        engine::LoadTemplateFromText(world.GetEngine(), nullptr, json, "test.json", "Object");
    EXPECT_TRUE(loaded.Ok()) << loaded.error;
    if (!loaded.Ok()) return nullptr;
    engine::InstantiateOptions options;
    options.parent = parent;
    options.keepName = true;
    return world->Instantiate(*loaded.value, options);
  }

  /// A fracturing pane of `scale` (its size), built from its scale by `_reload`.
  BreakableSurface* MakePane(engine::Vec3 scale, engine::SceneObject* parent = nullptr) {
    const std::string json = R"({"name": "Pane", "tag": "Glass", "layer": 17, "scale": [)" +
                             std::to_string(scale.x) + ", " + std::to_string(scale.y) + ", " +
                             std::to_string(scale.z) + R"(], "components": [
      {"type": "MeshFilter"}, {"type": "MeshRenderer"},
      {"type": "MeshCollider", "convex": true}, {"type": "RigidBody"},
      {"type": "BreakableSurface", "_reload": true,
       "_smashSoundLarge": "glass_smash_large", "_smashSoundMedium": "glass_smash_medium",
       "_smashSoundSmall": "glass_smash_small", "_collideSounds": ["glass_clink"]}]})";
    engine::SceneObject* o = Spawn(json, parent);
    return o ? o->GetComponent<BreakableSurface>() : nullptr;
  }

  /// Every live, active pane or shard.
  std::vector<BreakableSurface*> Panes() {
    std::vector<BreakableSurface*> all;
    world->FindObjectsOfType(all);
    return all;
  }

  /// Feeds a collision begin to `self` from a static obstacle at `point`.
  static void Hit(engine::Component& self, engine::Vec3 relativeVelocity, engine::Vec3 point) {
    engine::ContactPoint contact;
    contact.point = point;
    contact.normal = {0, 0, -1};
    engine::Collision collision;
    collision.relativeVelocity = relativeVelocity;
    collision.contacts = std::span<const engine::ContactPoint>(&contact, 1);
    self.OnCollisionEnter(collision);
  }

  /// Lines of `lines` that mention every one of `parts`.
  static int Count(const std::vector<std::string>& lines,
                   std::initializer_list<const char*> parts) {
    int n = 0;
    for (const std::string& line : lines) {
      bool all = true;
      for (const char* p : parts)
        all = all && line.find(p) != std::string::npos;
      n += all;
    }
    return n;
  }

  engine::ParticleSystem* burst = nullptr;
};

}  // namespace Brakkon::test
