// Re-meshing a voxel wall after a few hits: the whole block through marching cubes, the
// engine mesh and, in the "WithCollider" cases, the mesh collider's rebuild in the physics
// world (its triangle mesh and tree, as in the game). The block is
// the room's wall section (20 x 14 x 2 cells), plus a larger 32 x 14 x 4 one for headroom.
// Reported per re-mesh: time, vertices, and allocations (those of the engine mesh and the
// physics shape; the wall's own buffers allocate nothing once warm).

#include <benchmark/benchmark.h>

#include "destruction/voxel_wall.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/physics_system.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "engine/testing/allocation_counter.h"
#include "engine/testing/test_world.h"

namespace {

using Brakkon::VoxelWall;
using engine::Vec3;

void Remesh(benchmark::State& state, Vec3 size, bool withCollider) {
  engine::testing::TestWorld world;
  engine::SceneObject* t = world->CreateTemplate("Wall");
  t->SetLayer(13);
  t->AddComponent<engine::MeshFilter>();
  t->AddComponent<engine::MeshRenderer>();
  if (withCollider) t->AddComponent<engine::MeshCollider>();
  auto* templateWall = t->AddComponent<VoxelWall>();
  templateWall->_size = size;
  VoxelWall* wall = world->Instantiate(*templateWall);

  // Pistol pits and one rocket crater on the front face (local z = -size.z / 2).
  const float front = -size.z / 2;
  for (float x : {-3.0f, -1.5f, 0.5f, 2.0f, 4.0f})
    wall->RemoveTerrain({x, 1.0f, front}, 0.75f, 1);
  wall->RemoveTerrain({-1, -2, front}, 3, 1.5f);
  world.Step();  // the hits' re-mesh, and the buffers warm up
  // The collider goes into the physics world at the next physics step, which one frame
  // need not reach: put it in now, so that each re-mesh rebuilds the real collision shape.
  engine::PhysicsSystem& physics = engine::PhysicsSystem::Of(world.GetEngine());
  physics.FlushPending();
  if (withCollider && physics.World().ColliderCount() == 0) {
    state.SkipWithError("the wall's collider is not in the physics world");
    return;
  }

  size_t allocations = 0;
  for (auto _ : state) {
    engine::testing::AllocationCounter counter;
    wall->CreateMeshData();
    allocations += counter.Count();
    benchmark::DoNotOptimize(wall->GetMesh()->Vertices().data());
  }
  state.counters["vertices"] = wall->VertexCount();
  state.counters["allocs/remesh"] = benchmark::Counter(static_cast<double>(allocations) /
                                                       static_cast<double>(state.iterations()));
}

void BM_RoomWall(benchmark::State& s) {
  Remesh(s, {20, 14, 2}, false);
}
void BM_RoomWallWithCollider(benchmark::State& s) {
  Remesh(s, {20, 14, 2}, true);
}
void BM_LargeWall(benchmark::State& s) {
  Remesh(s, {32, 14, 4}, false);
}
void BM_LargeWallWithCollider(benchmark::State& s) {
  Remesh(s, {32, 14, 4}, true);
}
BENCHMARK(BM_RoomWall)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomWallWithCollider)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LargeWall)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LargeWallWithCollider)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
