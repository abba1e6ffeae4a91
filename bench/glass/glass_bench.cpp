// One pane fracture: Break of a 2 x 1 x 0.02 m pane into Voronoi shards, with every shard's
// object, mesh (its own polygon), collider mesh and mass, and the frame after it with the
// shards' first physics step. Only the Break call and that frame are timed; making the pane
// and clearing the shards away are not. The pane's fracture point and the sites change every
// iteration (the game's seeded random).
//   PaneFracture: broken in the frame it appears, so every shard is a fresh copy of the pane;
//   WarmPaneFracture: broken once its copies made ahead are ready (the game's case: a
//   pane that has stood a few frames), which also reports what those copies hold (heap
//   bytes in use, from malloc's own figures) and, as an upper bound of one copy's making, the
//   time of the frames that make them over the number of copies.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "destruction/breakable_surface.h"
#include "destruction/destruction_types.h"
#include "destruction/glass_shard_spares.h"
#include "engine/content/content_loader.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_components.h"
#include "engine/render/render_components.h"
#include "engine/testing/test_world.h"

namespace {

constexpr const char* kPane = R"({"name": "Pane", "tag": "Glass", "layer": 17,
  "scale": [2, 1, 0.02], "components": [
  {"type": "MeshFilter"}, {"type": "MeshRenderer"},
  {"type": "MeshCollider", "convex": true}, {"type": "RigidBody"},
  {"type": "BreakableSurface", "_reload": true}]})";

void RegisterTypes() {
  engine::ComponentTypes::Register<engine::Transform>();
  engine::RegisterPhysicsComponents();
  engine::RegisterRenderComponents();
  Brakkon::RegisterDestructionTypes();
}

// A still world without gravity and the pane's template, as each fracture case starts; the
// fracture points come from the game's random numbers, seeded alike for both.
struct PaneWorld {
  static bool Prepare() {
    RegisterTypes();
    engine::Log::SetLevel(engine::Log::Level::Warning);
    return true;
  }
  static engine::Loaded<engine::SceneObject*> Load(engine::testing::TestWorld& world) {
    engine::Physics::SetGravity({0, 0, 0});
    auto pane =
        engine::LoadTemplateFromText(world.GetEngine(), nullptr, kPane, "pane.json", "Pane");
    engine::Random::Global().Seed(5);
    return pane;
  }
  /// A fresh copy of the pane in the world.
  Brakkon::BreakableSurface* NewPane() {
    return world->Instantiate(*pane.value)->GetComponent<Brakkon::BreakableSurface>();
  }

  bool prepared = Prepare();  // before the world: its components' types are registered
  engine::testing::TestWorld world{0.02};
  engine::Loaded<engine::SceneObject*> pane = Load(world);
};

// Breaks `surface` at a random point, times the break and the shards' first physics step as
// the iteration's time, then clears the shards away; returns how many there were.
long BreakTimedAndClear(engine::testing::TestWorld& world, Brakkon::BreakableSurface& surface,
                        benchmark::State& state, std::vector<Brakkon::BreakableSurface*>& found) {
  const engine::Vec3 at{engine::Random::Global().Range(-0.8f, 0.8f),
                        engine::Random::Global().Range(-0.4f, 0.4f), 0};
  const auto start = std::chrono::steady_clock::now();
  surface.Break(at, at, 0, 0, true);
  world.Step();  // the shards' first physics step: their bodies, hulls and contacts
  const auto end = std::chrono::steady_clock::now();
  state.SetIterationTime(std::chrono::duration<double>(end - start).count());

  found.clear();
  world->FindObjectsOfType(found);
  const long shards = static_cast<long>(found.size());
  for (Brakkon::BreakableSurface* s : found)
    world->Destroy(s->GetSceneObject());
  world.Step();
  return shards;
}

void PaneFracture(benchmark::State& state) {
  PaneWorld bench;
  if (!bench.pane.Ok()) {
    state.SkipWithError(bench.pane.error.c_str());
    return;
  }
  engine::testing::TestWorld& world = bench.world;
  long shards = 0;
  std::vector<Brakkon::BreakableSurface*> found;
  for (auto _ : state) {
    Brakkon::BreakableSurface* surface = bench.NewPane();
    shards += BreakTimedAndClear(world, *surface, state, found);
  }
  state.counters["shards"] =
      benchmark::Counter(static_cast<double>(shards), benchmark::Counter::kAvgIterations);
}
BENCHMARK(PaneFracture)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void WarmPaneFracture(benchmark::State& state) {
  PaneWorld bench;
  if (!bench.pane.Ok()) {
    state.SkipWithError(bench.pane.error.c_str());
    return;
  }
  engine::testing::TestWorld& world = bench.world;
  long shards = 0;
  double copyBytes = 0;
  double refillSeconds = 0;  // the frames in which the copies are made, whole
  std::vector<Brakkon::BreakableSurface*> found;
  for (auto _ : state) {
    Brakkon::BreakableSurface* surface = bench.NewPane();
    world.Step();
    const size_t before = mallinfo2().uordblks;
    const auto refillStart = std::chrono::steady_clock::now();
    for (int i = 0; i < 20 && surface->SparesReady() < Brakkon::ShardSpares::kCopies; ++i)
      world.Step();
    refillSeconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - refillStart).count();
    copyBytes += static_cast<double>(mallinfo2().uordblks) - static_cast<double>(before);
    shards += BreakTimedAndClear(world, *surface, state, found);
  }
  state.counters["shards"] =
      benchmark::Counter(static_cast<double>(shards), benchmark::Counter::kAvgIterations);
  state.counters["copies_kB"] =
      benchmark::Counter(copyBytes / 1024.0, benchmark::Counter::kAvgIterations);
  // An upper bound of one copy's making: the refill frames' whole time over the set's copies.
  state.counters["us_per_copy"] =
      benchmark::Counter(refillSeconds * 1e6 / static_cast<double>(Brakkon::ShardSpares::kCopies),
                         benchmark::Counter::kAvgIterations);
}
BENCHMARK(WarmPaneFracture)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
