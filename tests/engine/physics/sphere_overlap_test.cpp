// The sphere overlap query: which colliders a sphere meets, per kind of shape, with the
// same answers as Bullet's contact test, and without allocating once warm.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/physics/bullet_allocations.h"
#include "engine/physics/bullet_cell_mesh_shape.h"
#include "engine/physics/bullet_sphere_overlap.h"
#include "engine/physics/physics_world.h"
#include "engine/testing/allocation_counter.h"

namespace engine::physics {
namespace {

// A unit cube's corners (a hull of half size 0.5).
SharedMeshData CubeMesh() {
  auto mesh = std::make_shared<MeshData>();
  for (int i = 0; i < 8; ++i)
    mesh->vertices.push_back({i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f});
  return mesh;
}

// A 2 x 2 square in the plane y = 0, two triangles.
SharedMeshData GroundMesh() {
  auto mesh = std::make_shared<MeshData>();
  mesh->vertices = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
  mesh->indices = {0, 1, 2, 0, 2, 3};
  return mesh;
}

// The same square as a voxel wall's cell surface: 2 x 1 x 2 cells, a triangle pair in
// each of the four cells that hold it.
SharedCellMesh GroundCells() {
  auto cells = std::make_shared<CellMesh>();
  cells->cells = {2, 1, 2};
  cells->origin = {-1, -0.5f, -1};
  for (int x = 0; x < 3; ++x)
    for (int z = 0; z < 3; ++z)
      cells->vertices.push_back({static_cast<float>(x - 1), 0, static_cast<float>(z - 1)});
  const auto corner = [](int x, int z) { return static_cast<uint32_t>(x * 3 + z); };
  for (int x = 0; x < 2; ++x)
    for (int z = 0; z < 2; ++z) {  // cell (x, 0, z) is number x * 2 + z
      cells->cellStart.push_back(static_cast<uint32_t>(cells->indices.size()));
      const uint32_t a = corner(x, z), b = corner(x + 1, z), c = corner(x + 1, z + 1),
                     d = corner(x, z + 1);
      cells->indices.insert(cells->indices.end(), {a, b, c, a, c, d});
    }
  cells->cellStart.push_back(static_cast<uint32_t>(cells->indices.size()));
  cells->lo = {-1, 0, -1};
  cells->hi = {1, 0, 1};
  return cells;
}

enum class Kind { Box, Sphere, Capsule, Hull, Mesh, CellWall, Compound };

ShapeDesc Shape(Kind kind) {
  ShapeDesc s;
  switch (kind) {
    case Kind::Box:
      s.kind = ShapeKind::Box;
      s.size = {2, 2, 2};
      break;
    case Kind::Sphere:
      s.kind = ShapeKind::Sphere;
      s.radius = 0.5f;
      break;
    case Kind::Capsule:
      s.kind = ShapeKind::Capsule;
      s.radius = 0.25f;
      s.height = 2.0f;
      s.direction = 1;
      break;
    case Kind::Hull:
      s.kind = ShapeKind::ConvexMesh;
      s.mesh = CubeMesh();
      break;
    case Kind::Mesh:
      s.kind = ShapeKind::TriangleMesh;
      s.mesh = GroundMesh();
      break;
    case Kind::CellWall:
      s.kind = ShapeKind::TriangleMesh;
      s.cells = GroundCells();
      break;
    case Kind::Compound:
      break;  // built by the fixture
  }
  return s;
}

// One collider (or a body of two for the compound) alone in a world, queried once.
struct OverlapCase {
  std::string name;
  Kind kind;
  Vec3 centre;
  float radius;
  int expected;  // which collider is met: -1 none, 0 the first, 1 the second (compound)
};

class SphereOverlapCases : public ::testing::TestWithParam<OverlapCase> {
 protected:
  // Concave shapes are static colliders; the rest are bodies, at rest without gravity.
  void Build(Kind kind) {
    world.SetGravity({0, 0, 0});
    if (kind == Kind::Mesh || kind == Kind::CellWall) {
      ColliderDesc c;
      c.shape = Shape(kind);
      colliders.push_back(world.CreateCollider(c));
      return;
    }
    BodyDesc b;
    const BodyHandle body = world.CreateBody(b);
    ColliderDesc c;
    c.body = body;
    if (kind != Kind::Compound) {
      c.shape = Shape(kind);
      colliders.push_back(world.CreateCollider(c));
      return;
    }
    // Two unit boxes: one offset along +x, one offset along -x and turned 45 degrees about
    // y, so that its corner reaches out along x.
    c.shape.kind = ShapeKind::Box;
    c.shape.size = {1, 1, 1};
    c.position = {1.5f, 0, 0};
    colliders.push_back(world.CreateCollider(c));
    c.position = {-1.5f, 0, 0};
    c.rotation = Quat::Euler(0, 45, 0);
    colliders.push_back(world.CreateCollider(c));
  }

  PhysicsWorld world;
  std::vector<ColliderHandle> colliders;
};

TEST_P(SphereOverlapCases, FindsWhatTheSphereMeets) {
  const OverlapCase& c = GetParam();
  Build(c.kind);
  std::array<ColliderHandle, 8> out{};
  const size_t n = world.OverlapSphere(c.centre, c.radius, ~0u, false, out);
  if (c.expected < 0) {
    EXPECT_EQ(n, 0u);
  } else {
    ASSERT_EQ(n, 1u);
    EXPECT_EQ(out[0], colliders[static_cast<size_t>(c.expected)]);
  }
}

// Boxes keep Bullet's margin (0.04) inside their faces, rounding their edges; hulls have
// theirs (0.01) outside.
const float kCorner = 0.5f * std::sqrt(2.0f) - 0.04f * (std::sqrt(2.0f) - 1.0f);

INSTANTIATE_TEST_SUITE_P(
    EachShape, SphereOverlapCases,
    ::testing::Values(
        OverlapCase{"BoxInside", Kind::Box, {0.2f, 0.3f, 0}, 0.1f, 0},
        OverlapCase{"BoxTouchingAFace", Kind::Box, {1.49f, 0, 0}, 0.5f, 0},
        OverlapCase{"BoxJustOutsideAFace", Kind::Box, {1.51f, 0, 0}, 0.5f, -1},
        OverlapCase{"BoxNearACorner", Kind::Box, {1.2f, 1.2f, 1.2f}, 0.5f, 0},
        OverlapCase{"BoxOffACorner", Kind::Box, {1.35f, 1.35f, 1.35f}, 0.5f, -1},
        OverlapCase{"SphereTouching", Kind::Sphere, {0, 0.99f, 0}, 0.5f, 0},
        OverlapCase{"SphereJustOutside", Kind::Sphere, {0, 0.71f, 0.72f}, 0.5f, -1},
        OverlapCase{"CapsuleSide", Kind::Capsule, {0.49f, 0.7f, 0}, 0.25f, 0},
        OverlapCase{"CapsuleJustOffTheSide", Kind::Capsule, {0.51f, 0, 0}, 0.25f, -1},
        OverlapCase{"CapsuleTip", Kind::Capsule, {0, 1.24f, 0}, 0.25f, 0},
        OverlapCase{"CapsuleJustPastTheTip", Kind::Capsule, {0, 1.26f, 0}, 0.25f, -1},
        OverlapCase{"HullInside", Kind::Hull, {0.1f, 0, 0}, 0.05f, 0},
        OverlapCase{"HullTouching", Kind::Hull, {0.755f, 0, 0}, 0.25f, 0},
        OverlapCase{"HullJustOutside", Kind::Hull, {0.775f, 0, 0}, 0.25f, -1},
        OverlapCase{"MeshAbove", Kind::Mesh, {0.3f, 0.29f, -0.2f}, 0.3f, 0},
        OverlapCase{"MeshJustAbove", Kind::Mesh, {0.3f, 0.31f, -0.2f}, 0.3f, -1},
        OverlapCase{"MeshBelow", Kind::Mesh, {0.3f, -0.29f, 0.4f}, 0.3f, 0},
        OverlapCase{"MeshPastAnEdge", Kind::Mesh, {1.29f, 0, 0}, 0.3f, 0},
        OverlapCase{"MeshJustPastAnEdge", Kind::Mesh, {1.31f, 0, 0}, 0.3f, -1},
        OverlapCase{"CellWallAbove", Kind::CellWall, {0.6f, 0.29f, 0.1f}, 0.3f, 0},
        OverlapCase{"CellWallJustAbove", Kind::CellWall, {-0.6f, 0.31f, 0.1f}, 0.3f, -1},
        OverlapCase{"CellWallPastAnEdge", Kind::CellWall, {0.5f, 0, 1.29f}, 0.3f, 0},
        OverlapCase{"CellWallJustPastAnEdge", Kind::CellWall, {0.5f, 0, 1.31f}, 0.3f, -1},
        OverlapCase{"CompoundOffsetChild", Kind::Compound, {1.9f, 0.2f, 0}, 0.1f, 0},
        OverlapCase{"CompoundBetweenChildren", Kind::Compound, {0, 0, 0}, 0.5f, -1},
        OverlapCase{
            "CompoundTurnedChildsCorner", Kind::Compound, {-1.5f - kCorner - 0.09f, 0, 0}, 0.1f, 1},
        OverlapCase{"CompoundPastTheTurnedCorner",
                    Kind::Compound,
                    {-1.5f - kCorner - 0.11f, 0, 0},
                    0.1f,
                    -1}),
    [](const auto& each) { return each.param.name; });

// Layers and triggers as the ray casts: the mask picks layers, triggers only when asked,
// a compound's colliders each on their body's layer, a full buffer keeps its first ones.
TEST(SphereOverlap, FiltersByLayerAndTrigger) {
  PhysicsWorld world;
  world.SetGravity({0, 0, 0});
  ColliderDesc c;
  c.shape.kind = ShapeKind::Box;
  c.layer = 3;
  const ColliderHandle solid = world.CreateCollider(c);
  c.layer = 5;
  c.isTrigger = true;
  c.position = {0.5f, 0, 0};
  const ColliderHandle trigger = world.CreateCollider(c);
  BodyDesc b;
  b.layer = 7;
  b.position = {-0.5f, 0, 0};
  c.body = world.CreateBody(b);
  c.isTrigger = false;
  c.layer = 7;
  c.position = {};
  const ColliderHandle first = world.CreateCollider(c);
  c.position = {0, 0.6f, 0};
  const ColliderHandle second = world.CreateCollider(c);

  std::array<ColliderHandle, 8> out{};
  const auto found = [&](LayerMask mask, bool triggers) {
    const size_t n = world.OverlapSphere({0, 0, 0}, 0.3f, mask, triggers, out);
    return std::vector<ColliderHandle>(out.begin(), out.begin() + static_cast<long>(n));
  };
  EXPECT_EQ(found(~0u, false).size(), 3u);
  EXPECT_EQ(found(~0u, true).size(), 4u);
  EXPECT_EQ(found(1u << 3, true), std::vector<ColliderHandle>{solid});
  EXPECT_EQ(found(1u << 5, false).size(), 0u);
  EXPECT_EQ(found(1u << 5, true), std::vector<ColliderHandle>{trigger});
  const std::vector<ColliderHandle> body = found(1u << 7, true);
  ASSERT_EQ(body.size(), 2u);
  EXPECT_NE(std::find(body.begin(), body.end(), first), body.end());
  EXPECT_NE(std::find(body.begin(), body.end(), second), body.end());
  std::array<ColliderHandle, 2> small{};
  EXPECT_EQ(world.OverlapSphere({0, 0, 0}, 0.3f, ~0u, true, small), 2u);
}

// ---- The same answers as Bullet's contact test ------------------------------------

struct ContactTestAnswer : btCollisionWorld::ContactResultCallback {
  btScalar addSingleResult(btManifoldPoint& pt, const btCollisionObjectWrapper* w0, int, int index0,
                           const btCollisionObjectWrapper*, int, int index1) override {
    const bool probeFirst = w0->getCollisionObject() == probe;
    if (pt.getDistance() > 0) {
      nearMiss = nearMiss || pt.getDistance() < kBoundary;
      return 0;
    }
    nearMiss = nearMiss || pt.getDistance() > -kBoundary;
    children |= 1u << ((probeFirst ? index1 : index0) & 31);
    met = true;
    return 0;
  }
  static constexpr btScalar kBoundary = 2e-3f;
  const btCollisionObject* probe = nullptr;
  bool met = false, nearMiss = false;
  uint32_t children = 0;  // compound children met
};

// Bullet's shapes as the world builds them, each tested from a grid of sphere centres
// around it: where Bullet's contact test reports contact (away from the boundary, where
// rounding decides), the direct test must agree, and for a compound on each child.
TEST(SphereOverlap, AgreesWithBulletsContactTest) {
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher(&configuration);
  btDbvtBroadphase broadphase;
  btCollisionWorld cw(&dispatcher, &broadphase, &configuration);

  btBoxShape box(btVector3(0.6f, 0.3f, 0.45f));
  btSphereShape sphere(0.4f);
  btCapsuleShapeX capsuleX(0.2f, 0.8f);
  btCapsuleShape capsuleY(0.3f, 0.5f);
  btCapsuleShapeZ capsuleZ(0.25f, 0.6f);
  btConvexHullShape hull;
  const SharedMeshData cube = CubeMesh();
  for (const Vec3& v : cube->vertices)
    hull.addPoint(btVector3(v.x * 1.2f, v.y * 0.8f + v.x * 0.3f, v.z), false);
  hull.addPoint(btVector3(0, 0.9f, 0), true);
  hull.setMargin(0.01f);
  const SharedMeshData ground = GroundMesh();
  std::vector<int> indices(ground->indices.begin(), ground->indices.end());
  std::vector<btScalar> vertices;
  for (const Vec3& v : ground->vertices)
    vertices.insert(vertices.end(), {v.x, v.y + 0.2f * v.x * v.z, v.z});
  btTriangleIndexVertexArray meshArrays(2, indices.data(), 3 * sizeof(int), 4, vertices.data(),
                                        3 * sizeof(btScalar));
  btBvhTriangleMeshShape mesh(&meshArrays, true);
  CellMeshShape cells(GroundCells(), {1.5f, 1, 0.5f});
  btCompoundShape compound(true);
  compound.addChildShape(btTransform(btQuaternion(btVector3(0, 1, 0), 0.7f), btVector3(0.7f, 0, 0)),
                         &box);
  compound.addChildShape(
      btTransform(btQuaternion(btVector3(1, 0, 1).normalized(), 1.1f), btVector3(-0.6f, 0.2f, 0)),
      &hull);
  compound.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0.4f)),
                         &capsuleZ);

  struct Subject {
    const char* name;
    btCollisionShape* shape;
  };
  const Subject subjects[] = {{"box", &box},
                              {"sphere", &sphere},
                              {"capsule x", &capsuleX},
                              {"capsule y", &capsuleY},
                              {"capsule z", &capsuleZ},
                              {"hull", &hull},
                              {"mesh", &mesh},
                              {"cell mesh", &cells},
                              {"compound", &compound}};
  const btTransform pose(btQuaternion(btVector3(0.3f, 1, -0.2f).normalized(), 0.9f),
                         btVector3(0.4f, -0.2f, 0.1f));
  btSphereShape probeShape(1.0f);
  btCollisionObject probe;
  probe.setCollisionShape(&probeShape);

  for (const Subject& s : subjects) {
    btCollisionObject object;
    object.setCollisionShape(s.shape);
    object.setWorldTransform(pose);
    cw.addCollisionObject(&object);
    int met = 0, compared = 0;
    for (const float radius : {0.05f, 0.3f}) {
      for (int i = 0; i < 13 * 13 * 13; ++i) {
        const btVector3 offset(0.2f * static_cast<float>(i % 13 - 6),
                               0.2f * static_cast<float>(i / 13 % 13 - 6),
                               0.2f * static_cast<float>(i / 169 - 6));
        const btVector3 centre = pose.getOrigin() + offset + btVector3(0.013f, 0.007f, 0.011f);
        probeShape.setUnscaledRadius(radius);
        probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), centre));
        ContactTestAnswer bullet;
        bullet.probe = &probe;
        cw.contactTest(&probe, bullet);
        if (bullet.nearMiss) continue;
        ++compared;
        met += bullet.met ? 1 : 0;
        if (s.shape == &compound) {
          uint32_t children = 0;
          ForEachChildMeetingSphere(compound, pose, centre, radius,
                                    [&](int child) { children |= 1u << child; });
          EXPECT_EQ(children, bullet.children) << s.name << " at " << i << " r " << radius;
        } else {
          EXPECT_EQ(SphereMeetsShape(*s.shape, pose, centre, radius), bullet.met)
              << s.name << " at " << i << " r " << radius;
        }
      }
    }
    EXPECT_GT(met, 10) << s.name;  // the grid reaches the shape
    EXPECT_GT(compared, met + 10) << s.name;
    cw.removeCollisionObject(&object);
  }
}

// The weapons query every frame: once the first query has set up its walk, a query in a
// world of every kind of shape allocates nothing, in operator new or in Bullet.
TEST(SphereOverlap, AWarmQueryAllocatesNothing) {
  CountBulletAllocations();
  PhysicsWorld world;
  world.SetGravity({0, 0, 0});
  for (const Kind kind :
       {Kind::Box, Kind::Sphere, Kind::Capsule, Kind::Hull, Kind::Mesh, Kind::CellWall}) {
    ColliderDesc c;
    c.shape = Shape(kind);
    c.position = {static_cast<float>(kind) * 0.5f, 0, 0};
    if (kind != Kind::Mesh && kind != Kind::CellWall) {
      BodyDesc b;
      b.position = c.position;
      c.position = {};
      c.body = world.CreateBody(b);
    }
    world.CreateCollider(c);
  }
  BodyDesc b;
  b.position = {1, 0.5f, 0};
  ColliderDesc c;
  c.body = world.CreateBody(b);
  c.shape.kind = ShapeKind::Box;
  c.shape.size = {0.5f, 0.5f, 0.5f};
  for (int i = 0; i < 3; ++i) {
    c.position = {0.3f * static_cast<float>(i), 0, 0};
    world.CreateCollider(c);
  }
  world.Step(0.02f);
  std::array<ColliderHandle, 32> out{};
  EXPECT_GE(world.OverlapSphere({1, 0, 0}, 3.0f, ~0u, true, out), 9u);

  const size_t bulletBefore = BulletAllocationCount();
  engine::testing::AllocationCounter allocations;
  size_t found = 0;
  for (int i = 0; i < 20; ++i)
    found +=
        world.OverlapSphere({0.2f * static_cast<float>(i % 10), 0.1f, 0}, 1.5f, ~0u, true, out);
  EXPECT_EQ(allocations.Count(), 0u);
  EXPECT_EQ(BulletAllocationCount() - bulletBefore, 0u);
  EXPECT_GT(found, 20u);
}

// The other queries a weapon makes each frame (the aim ray, a beam's hits along its line,
// a swept sphere, a particle system's gathered segment casts) allocate nothing once warm
// either, on every kind of shape, a compound body's included.
TEST(SphereOverlap, WarmCastsAllocateNothing) {
  CountBulletAllocations();
  PhysicsWorld world;
  world.SetGravity({0, 0, 0});
  constexpr int kKinds = 7;  // every Kind, the compound last
  for (int kind = 0; kind < kKinds; ++kind) {
    ColliderDesc c;
    BodyDesc b;
    b.position = {static_cast<float>(kind) * 3.0f, 0, 0};
    if (static_cast<Kind>(kind) == Kind::Compound) {
      c.body = world.CreateBody(b);
      c.shape.kind = ShapeKind::Box;
      world.CreateCollider(c);
      c.position = {0, 0, 0.5f};
      world.CreateCollider(c);
      continue;
    }
    c.shape = Shape(static_cast<Kind>(kind));
    if (static_cast<Kind>(kind) == Kind::Mesh || static_cast<Kind>(kind) == Kind::CellWall) {
      c.position = b.position;
    } else {
      c.body = world.CreateBody(b);
    }
    world.CreateCollider(c);
  }
  world.Step(0.02f);

  RayHit hit;
  std::vector<RayHit> hits;
  hits.reserve(16);
  NearbyObjects nearby;
  nearby.entries.reserve(64);
  const Vec3 down{0, -1, 0};
  // Every query once over every shape; the hits it found.
  const auto castAll = [&] {
    int found = 0;
    for (int kind = 0; kind < kKinds; ++kind) {
      const Vec3 from{static_cast<float>(kind) * 3.0f + 0.1f, 5, 0.05f};
      found += world.Raycast(from, down, 100, ~0u, false, hit);
      world.RaycastAll(from, down, 100, ~0u, false, hits);
      found += !hits.empty();
      found += world.SphereCast(from, 0.1f, down, 100, ~0u, false, hit);
      world.GatherNearby(from - Vec3{1, 6, 1}, from + Vec3{1, 1, 1}, ~0u, false, nearby);
      found += world.SegmentCast(nearby, from, from - Vec3{0, 5.5f, 0}, hit);
    }
    return found;
  };
  EXPECT_EQ(castAll(), 4 * kKinds);  // warm, and each query reaches each shape

  const size_t bulletBefore = BulletAllocationCount();
  engine::testing::AllocationCounter allocations;
  EXPECT_EQ(castAll(), 4 * kKinds);
  EXPECT_EQ(allocations.Count(), 0u);
  EXPECT_EQ(BulletAllocationCount() - bulletBefore, 0u);
}

}  // namespace
}  // namespace engine::physics
