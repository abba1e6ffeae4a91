#include "engine/physics/bullet_cell_mesh_shape.h"

#include <algorithm>
#include <cmath>

namespace engine::physics {
namespace {

constexpr float kMinExtent = 0.001f;
constexpr float kTinyScale = 1e-6f;
// Bodies this close to a change are woken and their contacts found again (metres).
constexpr float kChangeReach = 0.05f;

// The range of cells [first, last] along one axis whose closed box meets [lo, hi] (in cell
// units from the grid's low corner); first > last when none does.
void CellRange(float lo, float hi, int cells, int& first, int& last) {
  const float top = static_cast<float>(cells);
  if (!(lo <= hi) || hi < 0 || lo > top) {
    first = 1;
    last = 0;
    return;
  }
  // A triangle on a cell's face also belongs to the cell beside it, which the box may
  // only touch: ceil - 1 keeps that cell.
  first = static_cast<int>(std::ceil(std::max(lo, 0.0f))) - 1;
  last = static_cast<int>(std::floor(std::min(hi, top)));
  first = std::clamp(first, 0, cells - 1);
  last = std::clamp(last, 0, cells - 1);
}

bool Overlaps(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& lo, const Vec3& hi) {
  for (int i = 0; i < 3; ++i) {
    if (std::min(a[i], std::min(b[i], c[i])) > hi[i]) return false;
    if (std::max(a[i], std::max(b[i], c[i])) < lo[i]) return false;
  }
  return true;
}

}  // namespace

CellMeshShape::CellMeshShape(SharedCellMesh cells, const Vec3& scale)
    : _cells(std::move(cells)), _scale(ToBt(scale)) {
  // A concave type Bullet gives no special treatment, so contacts, rays and sweeps all
  // ask processAllTriangles. (Its "custom concave" type is taken by signed-distance
  // shapes: contacts would read this shape as one.)
  m_shapeType = FAST_CONCAVE_MESH_PROXYTYPE;
  RefreshBounds();
}

bool CellMeshShape::RefreshBounds() {
  const bool has = _cells->lo.x <= _cells->hi.x;
  const bool changed =
      has != _hasBounds || (has && !(_cells->lo == _boundsLo && _cells->hi == _boundsHi));
  _hasBounds = has;
  _boundsLo = has ? _cells->lo : Vec3{};
  _boundsHi = has ? _cells->hi : Vec3{};
  return changed;
}

void CellMeshShape::LocalBounds(btVector3& lo, btVector3& hi) const {
  const btVector3 a = ToBt(_boundsLo) * _scale, b = ToBt(_boundsHi) * _scale;
  lo = a;
  lo.setMin(b);
  hi = a;
  hi.setMax(b);
}

void CellMeshShape::getAabb(const btTransform& t, btVector3& aabbMin, btVector3& aabbMax) const {
  btVector3 lo, hi;
  LocalBounds(lo, hi);
  btTransformAabb(lo, hi, getMargin(), t, aabbMin, aabbMax);
}

void CellMeshShape::calculateLocalInertia(btScalar /*mass*/, btVector3& inertia) const {
  // Concave shapes only stand still (static or kinematic): no inertia.
  inertia.setValue(0, 0, 0);
}

void CellMeshShape::processAllTriangles(btTriangleCallback* callback, const btVector3& aabbMin,
                                        const btVector3& aabbMax) const {
  const CellMesh& m = *_cells;
  if (m.cellStart.size() != m.CellCount() + 1) return;  // no surface yet
  // The query box in the grid's unscaled units.
  Vec3 lo, hi;
  int first[3], last[3];
  for (int a = 0; a < 3; ++a) {
    const float s = _scale[a];
    if (std::fabs(s) < kTinyScale) {
      lo[a] = -1e30f;
      hi[a] = 1e30f;
    } else {
      const float p = aabbMin[a] / s, q = aabbMax[a] / s;
      lo[a] = std::min(p, q);
      hi[a] = std::max(p, q);
    }
    CellRange(lo[a] - m.origin[a], hi[a] - m.origin[a], m.cells[static_cast<size_t>(a)], first[a],
              last[a]);
    if (first[a] > last[a]) return;
  }
  const size_t indexCount = m.indices.size(), vertexCount = m.vertices.size();
  btVector3 triangle[3];
  for (int x = first[0]; x <= last[0]; ++x)
    for (int y = first[1]; y <= last[1]; ++y) {
      const size_t row = m.CellIndex(x, y, 0);
      const size_t from =
          std::min<size_t>(m.cellStart[row + static_cast<size_t>(first[2])], indexCount);
      const size_t to =
          std::min<size_t>(m.cellStart[row + static_cast<size_t>(last[2]) + 1], indexCount);
      for (size_t i = from; i + 3 <= to; i += 3) {
        const uint32_t i0 = m.indices[i], i1 = m.indices[i + 1], i2 = m.indices[i + 2];
        if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount) continue;
        const Vec3 &a = m.vertices[i0], &b = m.vertices[i1], &c = m.vertices[i2];
        if (!Overlaps(a, b, c, lo, hi)) continue;
        triangle[0] = ToBt(a) * _scale;
        triangle[1] = ToBt(b) * _scale;
        triangle[2] = ToBt(c) * _scale;
        callback->processTriangle(triangle, 0, static_cast<int>(i / 3));
      }
    }
}

void BuildCellMeshShape(BuiltShape& out, const SharedCellMesh& cells, const Vec3& scale) {
  auto shape = std::make_unique<CellMeshShape>(cells, scale);
  btVector3 lo, hi;
  shape->LocalBounds(lo, hi);
  const btVector3 e = hi - lo;
  out.volume =
      std::max(e.x(), kMinExtent) * std::max(e.y(), kMinExtent) * std::max(e.z(), kMinExtent);
  out.offset = btVector3(0, 0, 0);
  out.concave = true;
  out.shape = std::move(shape);
}

void PhysicsWorld::CellMeshChanged(ColliderHandle collider, const Vec3& localLo,
                                   const Vec3& localHi) {
  Impl& w = *_impl;
  ColliderSlot* c = w.Collider(collider);
  if (!c || !c->shapeDesc.cells) return;
  btCollisionShape* built = c->built.shape.get();
  auto* shape = built && built->getShapeType() == FAST_CONCAVE_MESH_PROXYTYPE
                    ? static_cast<CellMeshShape*>(built)
                    : nullptr;
  if (!shape || c->body != 0) {
    // A hull on a moving body, or a shape inside a body's compound, whose bounds the
    // compound keeps: build it again from the new surface.
    SetShape(collider, c->shapeDesc);
    return;
  }
  btCollisionObject* object = c->object.get();
  if (!object || !c->inWorld) return;
  if (shape->RefreshBounds()) w.world->updateSingleAabb(object);
  if (w.bulk) return;  // everything near is on its way out

  // The changed part in the world, a little grown: what touches it rests on stale contacts.
  btVector3 lo = ToBt(localLo) * ToBt(c->scale), hi = ToBt(localHi) * ToBt(c->scale);
  const btVector3 a = lo;
  lo.setMin(hi);
  hi.setMax(a);
  btVector3 changeLo, changeHi;
  btTransformAabb(lo, hi, kChangeReach, object->getWorldTransform(), changeLo, changeHi);

  // Contact points remember where they touched: one on a triangle that is gone would
  // hold a body up over the hole. Clearing the pair's manifolds keeps its algorithm (and
  // its memory); the next step finds the contacts again on the new surface.
  static thread_local btManifoldArray manifolds;
  btBroadphaseProxy* own = object->getBroadphaseHandle();
  btBroadphasePairArray& pairs =
      w.world->getBroadphase()->getOverlappingPairCache()->getOverlappingPairArray();
  for (int p = 0; p < pairs.size(); ++p) {
    btBroadphasePair& pair = pairs[p];
    btBroadphaseProxy* other = pair.m_pProxy0 == own   ? pair.m_pProxy1
                               : pair.m_pProxy1 == own ? pair.m_pProxy0
                                                       : nullptr;
    if (!other || !TestAabbAgainstAabb2(other->m_aabbMin, other->m_aabbMax, changeLo, changeHi))
      continue;
    if (pair.m_algorithm) {
      manifolds.resize(0);
      pair.m_algorithm->getAllContactManifolds(manifolds);
      for (int m = 0; m < manifolds.size(); ++m)
        manifolds[m]->clearManifold();
    }
    static_cast<btCollisionObject*>(other->m_clientObject)->activate();
  }
}

}  // namespace engine::physics
