// The voxel block's collider (its surface read cell by cell, in place) against a plain
// triangle-mesh collider given the same surface: the same ray hits, the same resting
// places for boxes, spheres, hulls and capsules, before and after material is removed;
// and a re-mesh with bodies on the block allocates nothing once warm.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "../destruction_fixture.h"
#include "destruction/voxel_wall.h"
#include "engine/physics/bullet_allocations.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/cell_mesh.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/sphere_collider.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "engine/testing/allocation_counter.h"

namespace Brakkon {
namespace {

using engine::Quat;
using engine::Vec3;

constexpr int kBlockLayer = 13;
constexpr float kCell = 0.25f;
const Vec3 kReference{40, 0, 0};  // where the plain mesh copy lies

enum class Body { Box, Sphere, Hull, Capsule };

// A cut made before the bodies drop: RemoveTerrain at `at` (world, relative to the slab).
struct Cut {
  Vec3 at;
  float brush;  // local units (cells)
};

class VoxelColliderTest : public test::DestructionTest {
 protected:
  void SetUp() override {
    engine::Physics::SetGravity({0, -9.81f, 0});
    // A slab of 16 x 16 x 4 cells lying flat, its front face up: 4 x 4 x 1 m.
    engine::SceneObject* t = world->CreateTemplate("SlabTemplate");
    t->SetLayer(kBlockLayer);
    t->GetTransform().SetLocalScale({kCell, kCell, kCell});
    t->AddComponent<engine::MeshFilter>();
    t->AddComponent<engine::MeshRenderer>();
    t->AddComponent<engine::MeshCollider>();
    auto* block = t->AddComponent<VoxelWall>();
    block->_size = {16, 16, 4};
    const Vec3 at{0, 0, 0};
    engine::InstantiateOptions options;
    options.position = &at;
    options.rotation = &kFaceUp;
    slab = world->Instantiate(*t, options)->GetComponent<VoxelWall>();

    reference = MakeReference(kReference);
    // In the slab's own place, for bodies: the same numbers all the way down.
    twin = MakeReference({});
    twin->GetComponent<engine::MeshCollider>()->SetEnabled(false);
    CopySurfaceToReference();
    world.Step();
  }

  engine::SceneObject* MakeReference(const Vec3& at) {
    engine::SceneObject* o = world.Spawn("Reference");
    o->SetLayer(kBlockLayer);
    o->GetTransform().SetPosition(at);
    o->GetTransform().SetRotation(kFaceUp);
    o->GetTransform().SetLocalScale({kCell, kCell, kCell});
    o->AddComponent<engine::MeshCollider>();
    return o;
  }

  void CopySurfaceToReference() {
    const engine::CellMesh& cells = *slab->GetCellMesh();
    for (engine::SceneObject* o : {reference, twin})
      o->GetComponent<engine::MeshCollider>()->SetMesh(cells.vertices, cells.indices);
  }

  // Where a body dropped on the slab is after `frames` frames (and its speed then), on the
  // slab's collider or on the plain mesh collider in its place.
  std::pair<Vec3, float> RestingPlace(Body kind, const Vec3& at, const Quat& rotation,
                                      bool onMeshCollider, int frames) {
    slab->GetSceneObject().GetComponent<engine::MeshCollider>()->SetEnabled(!onMeshCollider);
    twin->GetComponent<engine::MeshCollider>()->SetEnabled(onMeshCollider);
    engine::SceneObject* o = Drop(kind, at, rotation);
    world.Step(frames);
    const auto* body = o->GetComponent<engine::RigidBody>();
    const std::pair<Vec3, float> rest{body->GetPosition(), body->GetVelocity().Length()};
    world->Destroy(*o);
    world.Step();
    return rest;
  }

  void MakeCuts(const std::vector<Cut>& cuts) {
    for (const Cut& c : cuts)
      slab->RemoveTerrain(c.at, c.brush, 1.5f);
    world.Step();  // the re-mesh
    CopySurfaceToReference();
  }

  engine::SceneObject* Drop(Body kind, const Vec3& at, const Quat& rotation) {
    engine::SceneObject* o = world.Spawn("Dropped");
    o->GetTransform().SetPosition(at);
    o->GetTransform().SetRotation(rotation);
    switch (kind) {
      case Body::Box:
        o->AddComponent<engine::BoxCollider>()->size = {0.4f, 0.3f, 0.5f};
        break;
      case Body::Sphere:
        o->AddComponent<engine::SphereCollider>()->radius = 0.2f;
        break;
      case Body::Hull: {
        // A chunk: a flat-bottomed slab with a ridge on top.
        const Vec3 points[] = {
            {0.3f, -0.1f, 0.25f},   {-0.3f, -0.1f, 0.25f},  {0.3f, -0.1f, -0.25f},
            {-0.3f, -0.1f, -0.25f}, {0.25f, 0.05f, 0.2f},   {-0.25f, 0.05f, 0.2f},
            {0.25f, 0.05f, -0.2f},  {-0.25f, 0.05f, -0.2f}, {0, 0.12f, 0}};
        // The hull of the points is all that matters; one triangle names them all.
        const uint32_t faces[] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
        auto* hull = o->AddComponent<engine::MeshCollider>();
        hull->convex = true;
        hull->SetMesh(points, faces);
        break;
      }
      case Body::Capsule: {
        // A ragdoll's limb lying along x.
        auto* capsule = o->AddComponent<engine::CapsuleCollider>();
        capsule->radius = 0.08f;
        capsule->height = 0.7f;
        capsule->direction = 0;
        break;
      }
    }
    o->AddComponent<engine::RigidBody>()->mass = 2;
    return o;
  }

  // The ray's first hit on one of the two blocks.
  static engine::RaycastHit Cast(const Vec3& origin, const Vec3& direction) {
    engine::RaycastHit hit;
    engine::Physics::Raycast(origin, direction.Normalized(), hit, 20, 1u << kBlockLayer);
    return hit;
  }

  static inline const Quat kFaceUp = Quat::Euler(90, 0, 0);
  VoxelWall* slab = nullptr;
  engine::SceneObject* reference = nullptr;  // the plain mesh copy, off to the side
  engine::SceneObject* twin = nullptr;       // another, in the slab's place, off at first
};

TEST_F(VoxelColliderTest, TheSlabsTopIsItsFrontFace) {
  const engine::RaycastHit down = Cast({0.3f, 3, 0.2f}, {0, -1, 0});
  ASSERT_FALSE(down.Empty());
  EXPECT_NEAR(down.point.y, 0.5f, 1e-3f);
  EXPECT_NEAR(down.normal.y, 1, 1e-3f);
}

const std::vector<Cut> kPit = {{{0, 0.5f, 0}, 4}};
const std::vector<Cut> kGroove = {{{-1.2f, 0.5f, 0}, 2.5f},
                                  {{-0.6f, 0.5f, 0}, 2.5f},
                                  {{0, 0.5f, 0}, 2.5f},
                                  {{0.6f, 0.5f, 0}, 2.5f},
                                  {{1.2f, 0.5f, 0}, 2.5f}};
const std::vector<Cut> kHole = {{{0.9f, 0.5f, -0.9f}, 6}};

struct RayCase {
  const char* name;
  std::vector<Cut> cuts;
};

class VoxelColliderRays : public VoxelColliderTest,
                          public ::testing::WithParamInterface<RayCase> {};

// Rays from above and at a slant over the whole slab, and from below through its open
// back, hit both colliders at the same point with the same normal.
TEST_P(VoxelColliderRays, HitWhereTheMeshColliderHits) {
  MakeCuts(GetParam().cuts);
  const Vec3 directions[] = {{0, -1, 0}, {0.5f, -1, 0.3f}, {-0.7f, -1, -0.2f}, {0, 1, 0}};
  int hits = 0;
  for (const Vec3& direction : directions)
    // Off the grid lines, where two triangles would tie and either normal is right.
    for (float x = -2.1037f; x <= 2.1f; x += 0.1307f)
      for (float z = -2.0911f; z <= 2.1f; z += 0.1693f) {
        const Vec3 origin{x, direction.y < 0 ? 3.0f : -3.0f, z};
        const engine::RaycastHit a = Cast(origin, direction);
        const engine::RaycastHit b = Cast(origin + kReference, direction);
        SCOPED_TRACE(::testing::Message() << "from " << x << ", " << z << " along " << direction.x
                                          << ", " << direction.y << ", " << direction.z);
        ASSERT_EQ(a.Empty(), b.Empty());
        if (a.Empty()) continue;
        ++hits;
        EXPECT_NEAR(a.distance, b.distance, 1e-4f);
        EXPECT_NEAR((a.point + kReference - b.point).Length(), 0, 1e-4f);
        EXPECT_NEAR((a.normal - b.normal).Length(), 0, 1e-3f);
      }
  EXPECT_GT(hits, 1000);
}

INSTANTIATE_TEST_SUITE_P(Surfaces, VoxelColliderRays,
                         ::testing::Values(RayCase{"Whole", {}}, RayCase{"APit", kPit},
                                           RayCase{"AGroove", kGroove}, RayCase{"AHole", kHole}),
                         [](const auto& p) { return std::string(p.param.name); });

struct RestCase {
  const char* name;
  std::vector<Cut> cuts;
  Body body;
  Vec3 start;  // relative to the slab
  Quat rotation;
  // A point under the body where the surface lies at least 5 cm below the top (the body
  // overhangs the cut's sloping rim there); none when zero.
  Vec3 overCut{};
};

class VoxelColliderRest : public VoxelColliderTest,
                          public ::testing::WithParamInterface<RestCase> {};

// A body dropped on the block comes to rest where it does on the mesh collider.
TEST_P(VoxelColliderRest, BodiesComeToRestWhereTheyDoOnTheMeshCollider) {
  const RestCase& c = GetParam();
  MakeCuts(c.cuts);
  if (c.overCut != Vec3{}) {
    const engine::RaycastHit below = Cast({c.overCut.x, 3, c.overCut.z}, {0, -1, 0});
    ASSERT_TRUE(below.Empty() || below.point.y < 0.45f) << "not over the cut";
  }
  const auto [restA, speedA] = RestingPlace(c.body, c.start, c.rotation, false, 200);
  const auto [restB, speedB] = RestingPlace(c.body, c.start, c.rotation, true, 200);
  EXPECT_GT(restA.y, -0.6f) << "fell through";  // the slab's underside is at y = -0.5
  EXPECT_NEAR((restA - restB).Length(), 0, 0.02f)
      << restA.x << " " << restA.y << " " << restA.z << " against " << restB.x << " " << restB.y
      << " " << restB.z;
  EXPECT_LT(speedA, 0.05f);
  EXPECT_LT(speedB, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VoxelColliderRest,
    ::testing::Values(
        RestCase{"ABoxOnTheTop", {}, Body::Box, {0.7f, 0.66f, 0.3f}, Quat::Euler(0, 20, 0)},
        RestCase{"ASphereOnTheTop", {}, Body::Sphere, {-0.8f, 0.71f, 0.6f}, {}},
        RestCase{"ABoxInAPit", kPit, Body::Box, {0.05f, 0.5f, 0}, Quat::Euler(0, 35, 0)},
        // Its centre over the solid rim, a corner over the hole.
        RestCase{"AHullOverAHolesEdge",
                 kHole,
                 Body::Hull,
                 {-0.16f, 0.62f, 0.16f},
                 Quat::Euler(0, 45, 0),
                 {0.02f, 0, -0.02f}},
        // A ragdoll's limb lying in the groove, along it.
        RestCase{"ACapsuleInAGroove", kGroove, Body::Capsule, {0.2f, 0.6f, 0.1f}, {}}),
    [](const auto& p) { return std::string(p.param.name); });

// A box asleep on the slab falls once the material under it is taken away: its old
// contacts do not hold it up over the hole.
TEST_F(VoxelColliderTest, ABoxAsleepOnTheSlabFallsIntoAHoleCutUnderIt) {
  engine::SceneObject* box = Drop(Body::Box, {0, 0.8f, 0}, {});
  auto* body = box->GetComponent<engine::RigidBody>();
  for (int i = 0; i < 400 && !body->IsSleeping(); ++i)
    world.Step();
  ASSERT_TRUE(body->IsSleeping());
  const float resting = body->GetPosition().y;

  slab->RemoveTerrain({0, 0.5f, 0}, 6, 1.5f);  // a hole right through, under the box
  world.Step(60);
  EXPECT_LT(body->GetPosition().y, resting - 0.3f);
}

// A block carried by a kinematic body (a lift, say) collides through the body's compound;
// a re-mesh there rebuilds its shape, and rays meet the new surface.
TEST_F(VoxelColliderTest, ABlockOnAKinematicBodyMeetsRaysOnItsNewSurface) {
  auto* body = slab->GetSceneObject().AddComponent<engine::RigidBody>();
  body->isKinematic = true;
  reference->GetComponent<engine::MeshCollider>()->SetEnabled(false);
  world.Step();
  ASSERT_NEAR(Cast({0, 3, 0}, {0, -1, 0}).point.y, 0.5f, 1e-3f);
  slab->RemoveTerrain({0, 0.5f, 0}, 3, 1.5f);
  world.Step();
  const engine::RaycastHit hit = Cast({0, 3, 0}, {0, -1, 0});
  ASSERT_FALSE(hit.Empty());
  EXPECT_LT(hit.point.y, 0.3f);
}

// A surface whose arrays disagree (a range past the triangles, an index past the vertices)
// is read as far as it makes sense: the sound triangles still collide, nothing else is read.
TEST_F(VoxelColliderTest, ACellMeshWithBrokenRangesCollidesWithItsSoundTriangles) {
  auto cells = std::make_shared<engine::CellMesh>();
  cells->cells = {2, 1, 1};
  cells->origin = {-1, -0.5f, -0.5f};
  cells->vertices = {{-1, 0, -0.5f}, {0, 0, -0.5f}, {0, 0, 0.5f},
                     {-1, 0, 0.5f},  {1, 0, -0.5f}, {1, 0, 0.5f}};
  // Cell 0: a sound square. Cell 1: a triangle naming vertex 99, and a range past the end.
  cells->indices = {0, 1, 2, 0, 2, 3, 1, 4, 99};
  cells->cellStart = {0, 6, 30};
  cells->lo = {-1, 0, -0.5f};
  cells->hi = {1, 0, 0.5f};
  engine::SceneObject* o = world.Spawn("Broken");
  o->SetLayer(kBlockLayer);
  o->GetTransform().SetPosition({0, 10, 0});
  o->AddComponent<engine::MeshCollider>()->SetCellMesh(cells);
  world.Step();
  const engine::RaycastHit sound = Cast({-0.5f, 12, 0}, {0, -1, 0});
  ASSERT_FALSE(sound.Empty());
  EXPECT_NEAR(sound.point.y, 10, 1e-4f);
  EXPECT_TRUE(Cast({0.5f, 12, 0}, {0, -1, 0}).collider.Get() !=
              o->GetComponent<engine::Collider>());
}

// The laser's pattern: a small hit every frame next to a body resting on the block. Once
// warm, neither the re-mesh nor the physics step allocates, in operator new or in Bullet.
TEST_F(VoxelColliderTest, ARemeshEveryFrameAllocatesNothingOnceWarm) {
  engine::physics::CountBulletAllocations();
  Drop(Body::Box, {1.2f, 0.8f, 1.2f}, {});
  world.Step(30);
  const auto hitAt = [](int frame) {
    return Vec3{-1.5f + 0.03f * static_cast<float>(frame % 60), 0.5f, -0.5f};
  };
  for (int frame = 0; frame < 120; ++frame) {  // warm: the hits' path once over
    slab->RemoveTerrain(hitAt(frame), 0.75f, 0.3f);
    world.Step();
  }
  const size_t bulletBefore = engine::physics::BulletAllocationCount();
  engine::testing::AllocationCounter allocations;
  int remeshes = 0;
  for (int frame = 0; frame < 60; ++frame) {
    slab->RemoveTerrain(hitAt(frame), 0.75f, 0.3f);
    remeshes += slab->ChangesMade();
    world.Step();
  }
  EXPECT_EQ(remeshes, 60);
  EXPECT_EQ(allocations.Count(), 0u);
  EXPECT_EQ(engine::physics::BulletAllocationCount() - bulletBefore, 0u);
}

}  // namespace
}  // namespace Brakkon
