// Bullet shapes from collider descriptions, with the object's scale baked in.

#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletCollision/CollisionShapes/btEmptyShape.h>

#include <algorithm>
#include <cmath>

#include "engine/math/mathf.h"
#include "engine/physics/bullet_cell_mesh_shape.h"
#include "engine/physics/bullet_world_impl.h"

namespace engine::physics {
namespace {

// Floor for box half extents, radii and the sides of a mesh's volume. No sized shape collapses to
// nothing on a zero scale, and a flat one keeps a little volume, which RebuildBody uses as its
// weight in the centre of mass.
constexpr float kMinExtent = 0.001f;
constexpr float kHullMargin = 0.01f;

Vec3 Abs(const Vec3& v) {
  return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}

// Fills shape, volume and offset from the scaled points alone; indices are not read. The scale
// keeps its sign, so a mirrored object gets a mirrored hull. Callers pass at least one vertex.
void BuildHull(BuiltShape& out, const MeshData& mesh, const Vec3& scale) {
  auto hull = std::make_unique<btConvexHullShape>();
  Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
  // Each point once: a mesh repeats a corner for every face that has its own normal or
  // texture coordinates, and every contact test walks all of the hull's points. Sorted in
  // storage kept between builds: pieces made during play get their hulls without allocating.
  constexpr size_t kRoomForPoints = 256;
  // One list per thread, so builds on different threads do not share it. Its contents last only
  // until the next build on the same thread.
  static thread_local std::vector<Vec3> points;
  points.clear();
  points.reserve(std::max(mesh.vertices.size(), kRoomForPoints));
  for (const Vec3& v : mesh.vertices)
    points.push_back(Vec3::Scale(v, scale));
  const auto less = [](const Vec3& a, const Vec3& b) {
    if (a.x != b.x) return a.x < b.x;
    if (a.y != b.y) return a.y < b.y;
    return a.z < b.z;
  };
  // unique drops only neighbours that are equal, so the sort has to bring repeated points together
  // first.
  std::sort(points.begin(), points.end(), less);
  points.erase(std::unique(points.begin(), points.end()), points.end());
  for (const Vec3& p : points) {
    // false puts off the bounds update, which would otherwise run for each point; recalcLocalAabb
    // below does it once and must not be left out.
    hull->addPoint(ToBt(p), false);
    lo = Vec3::Min(lo, p);
    hi = Vec3::Max(hi, p);
  }
  hull->recalcLocalAabb();
  hull->setMargin(kHullMargin);
  const Vec3 e = hi - lo;
  // The volume of the bounding box, not of the hull: a sheet of 2 x 0 x 1 counts as 2 * 0.001 * 1
  // = 0.002.
  out.volume = std::max(e.x, kMinExtent) * std::max(e.y, kMinExtent) * std::max(e.z, kMinExtent);
  out.offset = btVector3(0, 0, 0);
  out.shape = std::move(hull);
}

}  // namespace

// Sizes use the absolute scale, positions the signed one. With allowConcave false a triangle mesh
// becomes its hull, and out.concave stays unset so that RebuildBody can tell which form it has.
BuiltShape BuildShape(const ShapeDesc& desc, const Vec3& scale, bool allowConcave) {
  BuiltShape out;
  const Vec3 s = Abs(scale);
  out.offset = ToBt(Vec3::Scale(desc.center, scale));
  switch (desc.kind) {
    case ShapeKind::Box: {
      Vec3 half = Vec3::Scale(Abs(desc.size), s) * 0.5f;
      half = Vec3::Max(half, Vec3{kMinExtent, kMinExtent, kMinExtent});
      auto box = std::make_unique<btBoxShape>(ToBt(half));
      // Bullet keeps the margin inside the box; thin boxes (glass, planks) need a
      // smaller one or their edges round off.
      const float minHalf = std::min(half.x, std::min(half.y, half.z));
      // A pane 0.01 thick has a half extent of 0.005 and gets a margin of 0.0025; a 1 m cube is
      // held to 0.04.
      box->setMargin(std::min(0.04f, minHalf * 0.5f));
      out.volume = 8.0f * half.x * half.y * half.z;
      out.shape = std::move(box);
      break;
    }
    case ShapeKind::Sphere: {
      // A sphere cannot stretch, so the largest axis decides: radius 0.5 at scale (1, 2, 3) gives
      // 1.5.
      const float r =
          std::max(std::fabs(desc.radius) * std::max(s.x, std::max(s.y, s.z)), kMinExtent);
      out.shape = std::make_unique<btSphereShape>(r);
      out.volume = 4.0f / 3.0f * mathf::kPi * r * r * r;
      break;
    }
    case ShapeKind::Capsule: {
      const int d = mathf::Clamp(desc.direction, 0, 2);
      const float across =
          d == 0 ? std::max(s.y, s.z) : (d == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y));
      const float r = std::max(std::fabs(desc.radius) * across, kMinExtent);
      const float h = std::fabs(desc.height) * s[d];
      // The described height includes both caps, while Bullet wants only the part between their
      // centres: height 2 with radius 0.5 leaves 1. A height below the diameter leaves 0, which is
      // a sphere.
      const float cylinder = std::max(h - 2.0f * r, 0.0f);
      if (d == 0) {
        out.shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
      } else if (d == 1) {
        out.shape = std::make_unique<btCapsuleShape>(r, cylinder);
      } else {
        out.shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
      }
      out.volume = mathf::kPi * r * r * (cylinder + 4.0f / 3.0f * r);
      break;
    }
    case ShapeKind::ConvexMesh:
    case ShapeKind::TriangleMesh: {
      if (desc.kind == ShapeKind::TriangleMesh && desc.cells) {
        // A surface its owner re-makes in place: read where it lies, no tree to build.
        if (allowConcave) {
          BuildCellMeshShape(out, desc.cells, scale);
          break;
        }
        // On a moving body: the hull of its points, as for any triangle mesh.
        MeshData points;
        points.vertices = desc.cells->vertices;
        if (points.vertices.empty()) {
          out.shape = std::make_unique<btEmptyShape>();
          out.volume = 0.0f;
        } else {
          BuildHull(out, points, scale);
        }
        break;
      }
      const bool hasMesh = desc.mesh && !desc.mesh->vertices.empty();
      const bool hasTriangles = hasMesh && desc.mesh->indices.size() >= 3;
      if (!hasMesh) {
        // Callers use the shape without a null check, so a missing mesh still gets one; volume 0
        // gives it no weight in the centre of mass.
        out.shape = std::make_unique<btEmptyShape>();
        out.volume = 0.0f;
        break;
      }
      if (desc.kind == ShapeKind::ConvexMesh || !allowConcave || !hasTriangles) {
        BuildHull(out, *desc.mesh, scale);
        break;
      }
      const MeshData& mesh = *desc.mesh;
      const size_t vertexCount = mesh.vertices.size();
      out.meshVertices.reserve(vertexCount * 3);
      Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
      for (const Vec3& v : mesh.vertices) {
        const Vec3 p = Vec3::Scale(v, scale);
        out.meshVertices.push_back(p.x);
        out.meshVertices.push_back(p.y);
        out.meshVertices.push_back(p.z);
        lo = Vec3::Min(lo, p);
        hi = Vec3::Max(hi, p);
      }
      // Keep whole triangles whose indices are in range; a bad index drops its triangle.
      const size_t triangleCount = mesh.indices.size() / 3;
      out.meshIndices.reserve(triangleCount * 3);
      for (size_t t = 0; t < triangleCount; ++t) {
        const uint32_t i0 = mesh.indices[t * 3], i1 = mesh.indices[t * 3 + 1],
                       i2 = mesh.indices[t * 3 + 2];
        // Vertices are kept even when triangles are dropped, so the remaining indices still point
        // at the right ones.
        if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount) continue;
        out.meshIndices.push_back(static_cast<int>(i0));
        out.meshIndices.push_back(static_cast<int>(i1));
        out.meshIndices.push_back(static_cast<int>(i2));
      }
      if (out.meshIndices.empty()) {
        out.meshVertices.clear();
        out.shape = std::make_unique<btEmptyShape>();
        break;
      }
      // Bullet keeps pointers into these two lists and copies nothing: they must stay unresized
      // and live as long as the shape. Moving a BuiltShape is fine, since a moved vector keeps its
      // storage.
      out.meshInterface = std::make_unique<btTriangleIndexVertexArray>(
          static_cast<int>(out.meshIndices.size() / 3), out.meshIndices.data(),
          static_cast<int>(3 * sizeof(int)), static_cast<int>(vertexCount), out.meshVertices.data(),
          static_cast<int>(3 * sizeof(btScalar)));
      out.shape = std::make_unique<btBvhTriangleMeshShape>(out.meshInterface.get(), true);
      out.offset = btVector3(0, 0, 0);
      const Vec3 e = hi - lo;
      out.volume =
          std::max(e.x, kMinExtent) * std::max(e.y, kMinExtent) * std::max(e.z, kMinExtent);
      out.concave = true;
      break;
    }
  }
  // Mesh points are already in the object's space, so desc.center does not apply; this also clears
  // the offset set at the top for the empty shapes.
  if (desc.kind == ShapeKind::ConvexMesh || desc.kind == ShapeKind::TriangleMesh)
    out.offset = btVector3(0, 0, 0);
  return out;
}

}  // namespace engine::physics
