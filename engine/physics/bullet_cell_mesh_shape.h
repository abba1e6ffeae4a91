#pragma once
// Private to the physics module: a Bullet concave shape over a CellMesh, read in place.
// Queries (contacts, rays, sweeps) get the triangles of the cells their box meets, so a
// surface re-made into the same arrays needs no tree rebuilt and allocates nothing.

#include "engine/physics/bullet_world_impl.h"
#include "engine/physics/cell_mesh.h"

namespace engine::physics {

ATTRIBUTE_ALIGNED16(class)
CellMeshShape : public btConcaveShape {
 public:
  BT_DECLARE_ALIGNED_ALLOCATOR();
  /// `scale` is the collider object's scale, applied to every vertex.
  CellMeshShape(SharedCellMesh cells, const Vec3& scale);

  void processAllTriangles(btTriangleCallback * callback, const btVector3& aabbMin,
                           const btVector3& aabbMax) const override;
  void getAabb(const btTransform& t, btVector3& aabbMin, btVector3& aabbMax) const override;
  void setLocalScaling(const btVector3& scaling) override {
    _localScaling = scaling;
  }
  const btVector3& getLocalScaling() const override {
    return _localScaling;
  }
  void calculateLocalInertia(btScalar mass, btVector3 & inertia) const override;
  const char* getName() const override {
    return "CellMesh";
  }

  /// Takes the surface's current box as the shape's bounds; true when they changed.
  bool RefreshBounds();
  /// The shape's box in its own (scaled) frame.
  void LocalBounds(btVector3 & lo, btVector3 & hi) const;
  const CellMesh& Cells() const {
    return *_cells;
  }

 private:
  SharedCellMesh _cells;
  btVector3 _scale;
  btVector3 _localScaling{1, 1, 1};  // kept for Bullet's interface; the scale is baked in
  Vec3 _boundsLo, _boundsHi;         // unscaled, as of the last RefreshBounds
  bool _hasBounds = false;
};

/// A concave shape over `cells` (never empty of a shape: the surface may grow later).
void BuildCellMeshShape(BuiltShape& out, const SharedCellMesh& cells, const Vec3& scale);

}  // namespace engine::physics
