// The furnished room scene, headless, driven by a script that uses every weapon of the
// arsenal's first half through the weapon buttons: a held minigun and machine gun, shotgun
// volleys, a rock, the four charges (two remote ones detonated together), a black hole and an
// earthquake, with resets in the middle. Printed: the worst and median frame of the run
// (CPU time of the whole frame on this thread, first frame left out; aim: worst under 8 ms), then
// the allocations per frame of a held minigun once its pools are warm (aim: 0; ten seconds
// sweeping the room: wood, glass, the brick wall, the dummies, the floor), counted as operator
// new calls and, apart, for the physics library: the calls into its allocator (its bodies,
// shapes and broadphase entries) and the blocks that allocator took from the system heap (the
// goal: 0; the rest come back from its pool), split into the glass's frames (a pane fractured,
// or copies of panes were made ahead) and the others, with what its pool holds at the end. Run it
// on one core:
//   taskset -c 0 build/brakkon_arsenal_bench [--assets DIR] [--held-only]
// (--assets: another content folder, e.g. a copy with one component switched off;
// --held-only: the held minigun alone, so that nothing run before it has warmed the physics
// library's pool.)

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/particle_physics_bridge.h"
#include "app/registration.h"
#include "app/script.h"
#include "destruction/breakable_surface.h"
#include "destruction/glass_shard_spares.h"
#include "engine/content/resources.h"
#include "engine/core/engine.h"
#include "engine/core/frame_timing.h"
#include "engine/core/random.h"
#include "engine/physics/bullet_allocations.h"
#include "engine/testing/allocation_counter.h"

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;

const char* kEveryWeapon = R"([
  {"at": 0.3, "do": "select_weapon", "name": "Minigun"},
  {"at": 0.5, "do": "press", "x": 0.45, "y": 0.5}, {"at": 1.5, "do": "move", "x": 0.6, "y": 0.55},
  {"at": 2.5, "do": "release"},
  {"at": 2.7, "do": "select_weapon", "name": "MachineGun"},
  {"at": 2.9, "do": "press", "x": 0.3, "y": 0.6}, {"at": 3.9, "do": "release"},
  {"at": 4.1, "do": "select_weapon", "name": "Shotgun"},
  {"at": 4.3, "do": "tap", "x": 0.5, "y": 0.45}, {"at": 4.8, "do": "tap", "x": 0.7, "y": 0.5},
  {"at": 5.2, "do": "select_weapon", "name": "Rock"}, {"at": 5.4, "do": "tap", "world": [1, 0, 2]},
  {"at": 5.6, "do": "select_weapon", "name": "Grenade"}, {"at": 5.8, "do": "tap", "world": [3.6, 0.8, 2.8]},
  {"at": 6.0, "do": "select_weapon", "name": "StickyBomb"}, {"at": 6.2, "do": "tap", "world": [-1.7, 0.8, 2.4]},
  {"at": 6.4, "do": "select_weapon", "name": "ImpactBomb"}, {"at": 6.6, "do": "tap", "world": [2, 0, 0]},
  {"at": 6.8, "do": "select_weapon", "name": "RemoteBomb"},
  {"at": 7.0, "do": "tap", "world": [1, 0, 1]}, {"at": 7.2, "do": "tap", "world": [-1, 0, 1]},
  {"at": 9.5, "do": "tap", "ui": "Detonate"},
  {"at": 10.5, "do": "select_weapon", "name": "BlackHole"}, {"at": 10.7, "do": "tap", "world": [0, 0, 1.5]},
  {"at": 13.0, "do": "reset"},
  {"at": 13.5, "do": "select_weapon", "name": "Earthquake"}, {"at": 13.7, "do": "tap", "x": 0.5, "y": 0.5},
  {"at": 20.0, "do": "select_weapon", "name": "BlackHole"}, {"at": 20.2, "do": "tap", "world": [0, 0, 1.5]},
  {"at": 23.0, "do": "reset"},
  {"at": 24.0, "do": "quit"}])";

// The held minigun's aim: warming on the table top, then sweeping the room once through wood
// (table, chairs, crates, the floor plank), glass (the framed pane, the glass table, the window
// pane), the brick wall, the dummies and the floor; each point with the game time (s) the aim
// reaches it. The explosive barrels are left alone.
struct AimPoint {
  double at;
  float x, y, z;
};
constexpr AimPoint kMinigunSweep[] = {
    {0.5, 0.3f, 0.8f, 2.2f},      // the table top, while the pools warm
    {2.5, 0.3f, 0.8f, 2.2f},      // the measured frames begin
    {3.0, 0.0f, 0.6f, 1.35f},     // the front chair
    {3.8, -1.7f, 1.0f, 2.4f},     // the framed pane
    {4.4, -1.7f, 1.3f, 3.4f},     // the dummy behind it
    {5.2, -4.5f, 1.5f, 2.3f},     // the brick wall
    {5.8, -3.45f, 1.2f, 1.65f},   // the crates
    {6.4, -2.0f, 0.0f, 0.2f},     // the floor
    {7.0, -0.9f, 0.45f, -0.55f},  // the glass table
    {7.6, 1.4f, 0.05f, 0.2f},     // the floor plank
    {8.4, 1.9f, 1.2f, 2.4f},      // the holding dummy
    {9.2, 1.9f, 0.6f, 3.9f},      // the window pane
    {10.0, -0.3f, 1.2f, 3.6f},    // the breakable dummy
    {10.8, 0.7f, 0.6f, 3.05f},    // the back chair
    {11.6, 0.0f, 0.0f, 1.0f},     // the floor before the table
    {12.5, 0.3f, 0.8f, 2.2f},     // the table again: the measured frames end
};

// The held minigun's script: select, press, then a move every tenth of a second along the
// sweep (the touch follows the aim as a finger would).
std::string HeldMinigunScript() {
  std::string steps =
      R"([{"at": 0.3, "do": "select_weapon", "name": "Minigun"},
  {"at": 0.5, "do": "press", "world": [0.3, 0.8, 2.2]})";
  constexpr double kStep = 0.1;
  for (size_t i = 1; i < std::size(kMinigunSweep); ++i) {
    const AimPoint& a = kMinigunSweep[i - 1];
    const AimPoint& b = kMinigunSweep[i];
    for (double t = a.at + kStep; t <= b.at + 1e-6; t += kStep) {
      const double f = (t - a.at) / (b.at - a.at);
      const auto lerp = [f](float u, float v) { return u + static_cast<float>(f) * (v - u); };
      char step[160];
      std::snprintf(step, sizeof step,
                    ",\n  {\"at\": %.2f, \"do\": \"move\", \"world\": [%.3f, %.3f, %.3f]}", t,
                    lerp(a.x, b.x), lerp(a.y, b.y), lerp(a.z, b.z));
      steps += step;
    }
  }
  steps += R"(,
  {"at": 30, "do": "quit"}])";
  return steps;
}

// The room scene, assembled as the program does it, running `script`.
struct Game {
  std::unique_ptr<engine::Engine> engine;
  std::unique_ptr<Brakkon::app::ParticlePhysicsBridge> particles;
  std::unique_ptr<engine::Resources> resources;
  Brakkon::app::ScriptRunner* script = nullptr;

  Game(const char* steps, const std::string& assets) {
    Brakkon::app::Options options;
    options.headless = true;
    engine::Random::Global().Seed(1);
    engine = std::make_unique<engine::Engine>();
    Brakkon::app::RegisterComponentTypes();
    particles = std::make_unique<Brakkon::app::ParticlePhysicsBridge>();
    const auto root = engine::FindAssetsRoot(assets, "");
    if (std::string error = Brakkon::app::AddSystems(*engine, options, root); !error.empty())
      std::fprintf(stderr, "%s\n", error.c_str());
    auto runner = std::make_unique<Brakkon::app::ScriptRunner>(*engine, Brakkon::app::ScreenSize);
    Brakkon::app::AddScriptSteps(*runner);
    if (engine::Status loaded = runner->Load(steps, "bench"); !loaded)
      std::fprintf(stderr, "%s\n", loaded.error.c_str());
    script = engine->AddSystem(std::move(runner));
    resources = std::make_unique<engine::Resources>(*engine, root);
    engine::Resources::SetCurrent(resources.get());
    if (engine::Status scenes = resources->RegisterScenes(); !scenes)
      std::fprintf(stderr, "%s\n", scenes.error.c_str());
    engine->GetScenes().LoadSceneNow("Brakkon");
  }
  ~Game() {
    engine.reset();
    particles.reset();
    engine::Resources::SetCurrent(nullptr);
  }
  /// One frame's CPU time, ms.
  double Frame() {
    // CPU time of this thread, as bench/mayhem measures: on a shared machine the wall clock
    // also counts the time other programs had the core.
    const int64_t start = engine::ThreadCpuNanoseconds();
    engine->Frame(kFrameSeconds);
    return static_cast<double>(engine::ThreadCpuNanoseconds() - start) / 1e6;
  }
};

// The allocations of one kind of frame.
struct FrameKind {
  size_t frames = 0, allocations = 0, most = 0, allocating = 0, heapBlocks = 0, heapFrames = 0;
  void Add(size_t count, size_t heap) {
    ++frames;
    allocations += count;
    most = std::max(most, count);
    allocating += count > 0;
    heapBlocks += heap;
    heapFrames += heap > 0;
  }
};

// Panes and shards in play: more than the frame before means a pane fractured in it.
size_t ActiveSurfaces(engine::Engine& engine, std::vector<Brakkon::BreakableSurface*>& scratch) {
  scratch.clear();
  engine.FindObjectsOfType(scratch);
  return scratch.size();
}

// Where a debugger can stop to look at the measured frames' allocations.
[[gnu::noinline]] void MeasuredFramesBegin() {
  asm volatile("");
}

}  // namespace

int main(int argc, char** argv) {
  std::string assets;
  bool heldOnly = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--assets" && i + 1 < argc) assets = argv[++i];
    if (arg == "--held-only") heldOnly = true;
  }
  engine::physics::CountBulletAllocations();
  std::vector<double> frames;
  if (!heldOnly) {
    Game game(kEveryWeapon, assets);
    // The first frame loads the room and builds the interface: start-up, not play.
    game.Frame();
    while (!game.script->Finished() && !game.engine->QuitRequested())
      frames.push_back(game.Frame());
  }
  if (!frames.empty()) {
    std::vector<double> sorted = frames;
    std::sort(sorted.begin(), sorted.end());
    const size_t worst =
        static_cast<size_t>(std::max_element(frames.begin(), frames.end()) - frames.begin());
    std::printf(
        "every weapon: %zu frames (first left out), median %.3f ms, worst %.3f ms (frame %zu, %.2f "
        "s)\n",
        frames.size(), sorted[sorted.size() / 2], sorted.back(), worst,
        static_cast<double>(worst + 1) * kFrameSeconds);

    // The five worst frames, to tell a heavy moment from a single spike.
    std::vector<size_t> order(frames.size());
    for (size_t i = 0; i < order.size(); ++i)
      order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return frames[a] > frames[b]; });
    std::printf("worst frames:");
    for (size_t i = 0; i < std::min<size_t>(5, order.size()); ++i)
      std::printf(" %.3f ms (%.2f s)", frames[order[i]],
                  static_cast<double>(order[i] + 1) * kFrameSeconds);
    std::printf("\n");
  }

  Game game(HeldMinigunScript().c_str(), assets);
  // Two seconds of holding on the table warms the bullet, flash and bullet-hole pools (the
  // first frame, start-up, included); the measured ten seconds sweep the room.
  for (int i = 0; i < 150; ++i)
    game.Frame();
  size_t total = 0, most = 0, allocating = 0, physicsTotal = 0, physicsMost = 0,
         physicsAllocating = 0, heapTotal = 0, heapMost = 0, heapAllocating = 0;
  // The same, apart for the frames a pane fractured in and for all the others.
  FrameKind fracture, other;
  std::vector<Brakkon::BreakableSurface*> surfaces;
  surfaces.reserve(4096);
  size_t surfacesBefore = ActiveSurfaces(*game.engine, surfaces);
  size_t copiesBefore = Brakkon::ShardSpares::LiveCopies();
  constexpr int kMeasured = 600;
  MeasuredFramesBegin();
  for (int i = 0; i < kMeasured; ++i) {
    size_t allocations = 0;
    size_t physicsLibrary = 0, heap = 0;
    {
      engine::testing::AllocationCounter counter;
      const size_t physicsBefore = engine::physics::BulletAllocationCount();
      const size_t heapBefore = engine::physics::BulletHeapAllocationCount();
      game.Frame();
      allocations = counter.Count();
      physicsLibrary = engine::physics::BulletAllocationCount() - physicsBefore;
      heap = engine::physics::BulletHeapAllocationCount() - heapBefore;
    }
    total += allocations;
    most = std::max(most, allocations);
    allocating += allocations > 0;
    physicsTotal += physicsLibrary;
    physicsMost = std::max(physicsMost, physicsLibrary);
    physicsAllocating += physicsLibrary > 0;
    heapTotal += heap;
    heapMost = std::max(heapMost, heap);
    heapAllocating += heap > 0;
    // Looked at outside the counted frame: a pane that fractured left more glass in play than
    // before, and copies of panes made ahead for the next fractures add to the ready ones.
    const size_t surfacesNow = ActiveSurfaces(*game.engine, surfaces);
    const size_t copiesNow = Brakkon::ShardSpares::LiveCopies();
    const bool glass = surfacesNow > surfacesBefore || copiesNow > copiesBefore;
    (glass ? fracture : other).Add(allocations, heap);
    surfacesBefore = surfacesNow;
    copiesBefore = copiesNow;
  }
  std::printf(
      "held minigun, warm pools: %.2f allocations per frame (most in one frame: %zu, frames "
      "that did: %zu of %d)\n",
      static_cast<double>(total) / kMeasured, most, allocating, kMeasured);
  std::printf(
      "  the physics library's allocator: %.2f calls per frame (most in one frame: %zu, frames "
      "that did: %zu); blocks from the system heap: %.2f per frame (most in one frame: %zu, "
      "frames that did: %zu of %d)\n",
      static_cast<double>(physicsTotal) / kMeasured, physicsMost, physicsAllocating,
      static_cast<double>(heapTotal) / kMeasured, heapMost, heapAllocating, kMeasured);
  std::printf(
      "  glass frames (a pane fractured, or copies of panes made ahead): %zu, %zu allocations "
      "(most in one: %zu), %zu heap blocks of the physics library; other frames: %zu, %zu "
      "allocations (most in one: %zu, frames that did: "
      "%zu), %zu heap blocks (frames that took any: %zu)\n",
      fracture.frames, fracture.allocations, fracture.most, fracture.heapBlocks, other.frames,
      other.allocations, other.most, other.allocating, other.heapBlocks, other.heapFrames);
  const engine::physics::SizeClassPoolStats pool = engine::physics::BulletPoolStats();
  std::printf("  its pool holds %.1f MB in %zu slabs, %.1f MB of it in use\n",
              static_cast<double>(pool.slabBytes) / 1e6, pool.slabs,
              static_cast<double>(pool.bytesInUse) / 1e6);
  return 0;
}
