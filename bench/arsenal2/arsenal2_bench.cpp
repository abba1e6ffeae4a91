// Frame times of the furnished room under the laser, attractor, ripper, tornado and portals,
// headless on one thread, as a player would use them in one go (resets in between):
//
//   laser held across the brick wall and through it into the room  (3 s)
//   attractor held among the loose props and dummies, released    (3 s)
//   three ripper shots ricocheting round the room                  (3 s)
//   a tornado dropped among the furniture, full of props, to its end (14 s)
//   two portals and a crate dropped through them                  (2 s)
//
// Printed: worst and median frame over the run (reset frames, which rebuild the room, shown
// apart), the worst frame of each part, and the allocations of frames of a held laser and a
// held attractor once warm, each in a freshly reset room (the most in one of 60 frames and the
// frames that did: through operator new, calls into Bullet's own allocator, and the blocks that
// allocator took from the system heap, whose goal is 0), with what Bullet's pool holds at the
// end. Aim: worst frame < 8 ms.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/particle_physics_bridge.h"
#include "app/registration.h"
#include "engine/content/resources.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/physics/bullet_allocations.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/testing/allocation_counter.h"
#include "engine/testing/test_world.h"
#include "engine/ui/ui_system.h"
#include "weapons/weapon_controller.h"
#include "world/room_controller.h"

namespace {

using Clock = std::chrono::steady_clock;
using engine::Vec3;

struct Part {
  std::string name;
  std::vector<double> frames;
};

class Run {
 public:
  explicit Run(engine::testing::TestWorld& world) : _world(world) {}

  /// One frame, timed, counted in the current part.
  void Frame() {
    const auto start = Clock::now();
    _world.Step();
    _parts.back().frames.push_back(
        std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i)
      Frame();
  }
  void Begin(const std::string& name) { _parts.push_back({name, {}}); }

  /// What the aiming ray from the camera towards `point` hits.
  static engine::RaycastHit Aim(const Vec3& point) {
    engine::RaycastHit hit;
    engine::Camera* camera = engine::Camera::Main();
    if (!camera) return hit;
    const Vec3 eye = camera->GetTransform().GetPosition();
    engine::Physics::Raycast(eye, (point - eye).Normalized(), hit);
    return hit;
  }
  static Brakkon::WeaponController& Weapons() { return *Brakkon::WeaponController::Instance; }
  static void Select(const std::string& name) {
    for (const auto& w : Weapons().GetWeapons())
      if (w && w->GetSceneObject().GetName() == name) Weapons().SelectWeapon(w.Get());
  }
  /// A held hold-to-fire weapon: one fire request per frame towards the points in turn.
  void Hold(const std::vector<Vec3>& path, int frames) {
    for (int i = 0; i < frames; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(std::max(frames - 1, 1)) *
                      static_cast<float>(path.size() - 1);
      const size_t a = std::min(static_cast<size_t>(t), path.size() - 1);
      const size_t b = std::min(a + 1, path.size() - 1);
      Weapons().FireWeapon(Aim(Vec3::Lerp(path[a], path[b], t - static_cast<float>(a))));
      Frame();
    }
    Weapons().StopFiringWeapon();
  }
  void Tap(const Vec3& point) { Weapons().FireWeapon(Aim(point)); }
  void Reset() {
    Begin("reset");
    Brakkon::RoomController::instance->ResetRoom();
    Frame();
  }

  const std::vector<Part>& Parts() const { return _parts; }

 private:
  engine::testing::TestWorld& _world;
  std::vector<Part> _parts;
};

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Where a debugger can stop to look at the measured frames' allocations.
[[gnu::noinline]] void MeasuredFramesBegin() {
  asm volatile("");
}
[[gnu::noinline]] void MeasuredFramesEnd() {
  asm volatile("nop");  // not folded into the one above
}

struct Held {
  size_t most = 0;        // allocations of the worst frame
  int allocating = 0;     // frames that allocated at all
  size_t bulletMost = 0;  // the same for calls into Bullet's allocator
  int bulletAllocating = 0;
  size_t heapMost = 0;  // the same for the blocks it took from the system heap
  int heapAllocating = 0;
};

// The allocations of `frames` frames of a weapon held at `point`, after `warm` frames of the
// same hold.
Held HeldAllocations(engine::testing::TestWorld& world, const std::string& weapon,
                     const Vec3& point, int warm, int frames) {
  Run::Select(weapon);
  for (int i = 0; i < warm; ++i) {
    Run::Weapons().FireWeapon(Run::Aim(point));
    world.Step();
  }
  Held held;
  MeasuredFramesBegin();
  for (int i = 0; i < frames; ++i) {
    const engine::RaycastHit hit = Run::Aim(point);
    engine::testing::AllocationCounter allocations;
    const size_t bulletBefore = engine::physics::BulletAllocationCount();
    const size_t heapBefore = engine::physics::BulletHeapAllocationCount();
    Run::Weapons().FireWeapon(hit);
    world.Step();
    const size_t bullet = engine::physics::BulletAllocationCount() - bulletBefore;
    const size_t heap = engine::physics::BulletHeapAllocationCount() - heapBefore;
    held.heapMost = std::max(held.heapMost, heap);
    held.heapAllocating += heap > 0;
    held.most = std::max(held.most, allocations.Count());
    held.allocating += allocations.Count() > 0;
    held.bulletMost = std::max(held.bulletMost, bullet);
    held.bulletAllocating += bullet > 0;
  }
  MeasuredFramesEnd();
  Run::Weapons().StopFiringWeapon();
  world.Step();
  return held;
}

}  // namespace

int main() {
  engine::physics::CountBulletAllocations();
  engine::Log::SetLevel(engine::Log::Level::Error);
  Brakkon::app::RegisterComponentTypes();
  Brakkon::app::ParticlePhysicsBridge particles;
  engine::testing::TestWorld world(1.0 / 60.0);
  engine::UiSystem::Install(world.GetEngine(), {.loadFonts = false});
  if (engine::Result<engine::AudioSystem*> silent = world.UseSilentSound(); !silent) {
    std::printf("sound: %s\n", silent.error.c_str());
    return 1;
  }
  world.UseAssets();
  if (engine::Status built = engine::Resources::Get().BuildScene("Scenes/Brakkon"); !built) {
    std::printf("scene: %s\n", built.error.c_str());
    return 1;
  }
  world.Step(30);  // the room settles

  Run run(world);
  run.Begin("laser across and through the brick wall");
  Run::Select("Laser");
  run.Hold({{-4.35f, 1.2f, 0.5f}, {-4.35f, 1.8f, 3.5f}, {-1.0f, 1.0f, 2.4f}, {1.2f, 1.9f, 4.9f}},
           180);
  run.Reset();
  run.Begin("attractor among the props and dummies");
  Run::Select("Attractor");
  run.Hold({{-0.5f, 1.5f, 3.0f}, {0.5f, 1.8f, 3.0f}}, 150);
  run.Frames(30);
  run.Reset();
  run.Begin("three ripper shots");
  Run::Select("Ripper");
  run.Tap({-4.35f, 1.5f, 2.5f});
  run.Frames(60);
  run.Tap({2.0f, 1.0f, 4.9f});
  run.Frames(60);
  run.Tap({-1.0f, 2.0f, 4.9f});
  run.Frames(60);
  run.Reset();
  run.Begin("tornado full of props, to its end");
  Run::Select("Tornado");
  run.Tap({-1.0f, 0.0f, 2.0f});
  run.Frames(14 * 60);
  run.Reset();
  run.Begin("portals and a crate through them");
  Run::Select("Portal");
  run.Tap({-2.0f, 0.0f, 1.5f});
  run.Frame();
  run.Tap({2.6f, 3.2f, 4.99f});
  run.Frames(120);

  std::vector<double> all, resets;
  std::printf("arsenal in the furnished room, headless, one thread, 60 frames a second\n");
  for (const Part& part : run.Parts()) {
    if (part.name == "reset") {
      resets.insert(resets.end(), part.frames.begin(), part.frames.end());
      continue;
    }
    all.insert(all.end(), part.frames.begin(), part.frames.end());
    std::printf("  %-44s %4zu frames, worst %.2f ms, median %.2f ms\n", part.name.c_str(),
                part.frames.size(), *std::max_element(part.frames.begin(), part.frames.end()),
                Median(part.frames));
  }
  std::printf("reset frames (the room rebuilt): worst %.2f ms\n",
              *std::max_element(resets.begin(), resets.end()));

  // Each hold in a freshly reset room, so that none sees what the one before left (a
  // dummy the attractor knocked down getting up again).
  const auto measure = [&](const std::string& weapon, const Vec3& point) {
    run.Reset();
    world.Step(30);
    return HeldAllocations(world, weapon, point, 120, 60);
  };
  const Held laser = measure("Laser", {1.5f, 2.5f, 4.99f});
  const Held attractor = measure("Attractor", {-0.5f, 1.5f, 3.0f});
  const Held melting = measure("Laser", {-4.35f, 1.5f, 2.0f});
  std::printf(
      "allocations in a frame once warm (most in one of 60 frames, frames that did): operator "
      "new; calls into Bullet's allocator; blocks it took from the system heap:\n");
  const auto print = [](const char* what, const Held& h) {
    std::printf("  %s: new %zu (%d); Bullet calls %zu (%d); Bullet heap %zu (%d)\n", what, h.most,
                h.allocating, h.bulletMost, h.bulletAllocating, h.heapMost, h.heapAllocating);
  };
  print("held laser on the back wall", laser);
  print("held attractor among the props", attractor);
  print("held laser melting the brick wall (re-meshed every frame)", melting);
  const engine::physics::SizeClassPoolStats pool = engine::physics::BulletPoolStats();
  std::printf("Bullet's pool holds %.1f MB in %zu slabs, %.1f MB of it in use\n",
              static_cast<double>(pool.slabBytes) / 1e6, pool.slabs,
              static_cast<double>(pool.bytesInUse) / 1e6);
  std::printf("worst frame: %.2f ms, median frame: %.2f ms (aim: worst < 8 ms)\n",
              *std::max_element(all.begin(), all.end()), Median(all));
  return 0;
}
