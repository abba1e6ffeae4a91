/*
 * Builds mesh collision shapes ahead of time and keeps them in one process-wide list until a
 * matching request takes them. PrepareMeshShapes empties the list, walks a scene tree and stores
 * each built shape with the mesh, kind, scale and concavity it was built for. TakePreparedShape
 * looks up those same four values and moves the match out, so each shape is handed out once.
 */
#include "engine/physics/prepared_shapes.h"

#include <vector>

#include "engine/core/scene_object.h"
#include "engine/physics/bullet_world_impl.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/rigid_body.h"

namespace engine::physics {
namespace {

struct PreparedShape {
  SharedMeshData mesh;  // held, so that its address cannot be reused by another mesh
  ShapeKind kind = ShapeKind::TriangleMesh;
  Vec3 scale;
  bool allowConcave = false;
  BuiltShape built;
};

std::vector<PreparedShape>& Prepared() {
  static std::vector<PreparedShape> prepared;
  return prepared;
}

// What PhysicsSystem will find for the collider once its tree is live: the nearest body at
// or above it.
const RigidBody* BodyAbove(const Collider& collider) {
  // A disabled body does not end the search; the walk goes on to the parents.
  for (const Transform* t = &collider.GetTransform(); t; t = t->GetParent())
    if (const auto* body = t->GetSceneObject().GetComponent<RigidBody>(); body && body->IsEnabled())
      return body;
  return nullptr;
}

bool ActiveInTree(const SceneObject& object) {
  for (const Transform* t = &object.GetTransform(); t; t = t->GetParent())
    if (!t->GetSceneObject().IsActiveSelf()) return false;
  return true;
}

}  // namespace

size_t PrepareMeshShapes(const SceneObject& root) {
  DropPreparedShapes();
  std::vector<MeshCollider*> colliders;
  root.GetComponentsInChildren(colliders, true);
  std::vector<PreparedShape>& prepared = Prepared();
  for (const MeshCollider* c : colliders) {
    const SharedMeshData& mesh = c->GetMesh();
    if (!mesh || mesh->vertices.empty() || !c->IsEnabled() || !ActiveInTree(c->GetSceneObject()))
      continue;
    // A surface read in place over its cells has no tree to build.
    if (c->GetCellMesh() && !c->convex) continue;
    const RigidBody* body = BodyAbove(*c);
    PreparedShape p;
    p.mesh = mesh;
    p.kind = c->convex ? ShapeKind::ConvexMesh : ShapeKind::TriangleMesh;
    p.scale = c->GetTransform().GetLossyScale();
    // False only for a solid collider under an enabled, non-kinematic body. This is part of the
    // lookup key, so if the body turns kinematic before the shape is requested with true, the
    // entry no longer matches.
    p.allowConcave = !body || body->isKinematic || c->isTrigger;
    ShapeDesc desc;
    desc.kind = p.kind;
    desc.mesh = mesh;
    p.built = BuildShape(desc, p.scale, p.allowConcave);
    prepared.push_back(std::move(p));
  }
  return prepared.size();
}

size_t PreparedShapeCount() {
  return Prepared().size();
}

void DropPreparedShapes() {
  Prepared().clear();
}

bool TakePreparedShape(const ShapeDesc& desc, const Vec3& scale, bool allowConcave,
                       BuiltShape& out) {
  std::vector<PreparedShape>& prepared = Prepared();
  for (size_t i = 0; i < prepared.size(); ++i) {
    PreparedShape& p = prepared[i];
    // Stored meshes are never null, so a description without a mesh matches nothing.
    if (desc.cells || p.mesh != desc.mesh || p.kind != desc.kind || !(p.scale == scale) ||
        p.allowConcave != allowConcave)
      continue;
    out = std::move(p.built);
    // The last entry fills the gap, so removal shifts nothing but list order is not kept.
    prepared[i] = std::move(prepared.back());
    prepared.pop_back();
    return true;
  }
  return false;
}

}  // namespace engine::physics
