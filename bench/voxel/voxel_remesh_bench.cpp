// Re-meshing a voxel wall after a few hits: the whole block through marching cubes, the
// engine mesh and, in the "WithCollider" cases, the wall's collider brought up to date in
// the physics world (its surface read in place, cell by cell: nothing to rebuild). The
// "TriangleMeshRebuild" cases add what a plain triangle-mesh collider given the same surface
// costs instead (a fresh copy, a new shape and its search tree), for comparison. The block
// is the room's wall section (20 x 14 x 2 cells), plus a larger 32 x 14 x 4 one for headroom.
// Reported per re-mesh: time, vertices, and allocations through operator new and through
// Bullet's own allocator.

#include <benchmark/benchmark.h>

#include "destruction/voxel_wall.h"
#include "engine/physics/bullet_allocations.h"
#include "engine/physics/cell_mesh.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/physics_system.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "engine/testing/allocation_counter.h"
#include "engine/testing/test_world.h"

namespace {

using Brakkon::VoxelWall;
using engine::Vec3;

enum class Collider { None, CellMesh, TriangleMeshRebuild };

void Remesh(benchmark::State& state, Vec3 size, Collider kind) {
  engine::physics::CountBulletAllocations();
  const bool withCollider = kind != Collider::None;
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

  // The same surface on a plain triangle-mesh collider, rebuilt at each re-mesh.
  engine::MeshCollider* rebuilt = nullptr;
  if (kind == Collider::TriangleMeshRebuild) {
    engine::SceneObject* copy = world->CreateObject("Rebuilt");
    copy->SetLayer(13);
    rebuilt = copy->AddComponent<engine::MeshCollider>();
    physics.FlushPending();
  }

  size_t allocations = 0, bulletAllocations = 0;
  for (auto _ : state) {
    engine::testing::AllocationCounter counter;
    const size_t bulletBefore = engine::physics::BulletAllocationCount();
    wall->CreateMeshData();
    if (rebuilt) rebuilt->SetMesh(wall->GetCellMesh()->vertices, wall->GetCellMesh()->indices);
    allocations += counter.Count();
    bulletAllocations += engine::physics::BulletAllocationCount() - bulletBefore;
    benchmark::DoNotOptimize(wall->GetMesh()->Vertices().data());
  }
  const auto perRemesh = [&](size_t n) {
    return benchmark::Counter(static_cast<double>(n) / static_cast<double>(state.iterations()));
  };
  state.counters["vertices"] = wall->VertexCount();
  state.counters["allocs/remesh"] = perRemesh(allocations);
  state.counters["bullet allocs/remesh"] = perRemesh(bulletAllocations);
}

void BM_RoomWall(benchmark::State& s) {
  Remesh(s, {20, 14, 2}, Collider::None);
}
void BM_RoomWallWithCollider(benchmark::State& s) {
  Remesh(s, {20, 14, 2}, Collider::CellMesh);
}
void BM_RoomWallTriangleMeshRebuild(benchmark::State& s) {
  Remesh(s, {20, 14, 2}, Collider::TriangleMeshRebuild);
}
void BM_LargeWall(benchmark::State& s) {
  Remesh(s, {32, 14, 4}, Collider::None);
}
void BM_LargeWallWithCollider(benchmark::State& s) {
  Remesh(s, {32, 14, 4}, Collider::CellMesh);
}
BENCHMARK(BM_RoomWall)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomWallWithCollider)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomWallTriangleMeshRebuild)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LargeWall)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LargeWallWithCollider)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
