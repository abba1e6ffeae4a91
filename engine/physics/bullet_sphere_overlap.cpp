// Sphere-against-shape tests for the overlap query. Each mirrors the margins of the
// algorithm Bullet's contact test would pick for the pair, so answers stay the same:
// boxes are their inner box rounded by the margin, capsules a segment with a radius,
// other convex shapes their core inflated by their margin (GJK), triangles bare.

#include "engine/physics/bullet_sphere_overlap.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include <algorithm>
#include <cmath>

namespace engine::physics {
namespace {

bool MeetsBox(const btBoxShape& box, const btTransform& pose, const btVector3& centre,
              btScalar radius) {
  const btVector3& half = box.getHalfExtentsWithoutMargin();
  const btVector3 local = pose.invXform(centre);
  btVector3 nearest = local;
  nearest.setMax(-half);
  nearest.setMin(half);
  const btScalar reach = radius + box.getMargin();
  return (local - nearest).length2() <= reach * reach;
}

btScalar SegmentDistanceSquared(const btVector3& p, const btVector3& a, const btVector3& b) {
  const btVector3 ab = b - a;
  const btScalar len2 = ab.length2();
  btScalar t = len2 > 0 ? (p - a).dot(ab) / len2 : 0;
  t = std::clamp(t, btScalar(0), btScalar(1));
  return (p - (a + ab * t)).length2();
}

bool MeetsCapsule(const btCapsuleShape& capsule, const btTransform& pose, const btVector3& centre,
                  btScalar radius) {
  btVector3 tip(0, 0, 0);
  tip[capsule.getUpAxis()] = capsule.getHalfHeight();
  const btVector3 local = pose.invXform(centre);
  const btScalar reach = radius + capsule.getRadius();
  return SegmentDistanceSquared(local, -tip, tip) <= reach * reach;
}

bool MeetsConvex(const btConvexShape& convex, const btTransform& pose, const btVector3& centre,
                 btScalar radius) {
  // The distance from the shape's core to the centre, less the margins of both (the
  // shape's own is added by the solver).
  btGjkEpaSolver2::sResults results;
  return btGjkEpaSolver2::SignedDistance(centre, radius, &convex, pose, results) <= 0;
}

// Closest point of triangle abc to p (Ericson, Real-Time Collision Detection 5.1.5).
btVector3 ClosestOnTriangle(const btVector3& p, const btVector3& a, const btVector3& b,
                            const btVector3& c) {
  const btVector3 ab = b - a, ac = c - a, ap = p - a;
  const btScalar d1 = ab.dot(ap), d2 = ac.dot(ap);
  if (d1 <= 0 && d2 <= 0) return a;
  const btVector3 bp = p - b;
  const btScalar d3 = ab.dot(bp), d4 = ac.dot(bp);
  if (d3 >= 0 && d4 <= d3) return b;
  const btScalar vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
  const btVector3 cp = p - c;
  const btScalar d5 = ab.dot(cp), d6 = ac.dot(cp);
  if (d6 >= 0 && d5 <= d6) return c;
  const btScalar vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
  const btScalar va = d3 * d6 - d5 * d4;
  if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
    return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
  const btScalar denom = 1 / (va + vb + vc);
  return a + ab * (vb * denom) + ac * (vc * denom);
}

// Stops caring once one triangle is met (processAllTriangles cannot be cut short).
struct SphereTriangles : btTriangleCallback {
  SphereTriangles(const btVector3& c, btScalar r) : centre(c), radius2(r * r) {}
  void processTriangle(btVector3* t, int, int) override {
    if (met) return;
    // Bullet's sphere-triangle test skips triangles without area.
    if ((t[1] - t[0]).cross(t[2] - t[0]).length2() < SIMD_EPSILON * SIMD_EPSILON) return;
    met = (centre - ClosestOnTriangle(centre, t[0], t[1], t[2])).length2() <= radius2;
  }
  btVector3 centre;
  btScalar radius2;
  bool met = false;
};

bool MeetsConcave(const btConcaveShape& concave, const btTransform& pose, const btVector3& centre,
                  btScalar radius) {
  const btVector3 local = pose.invXform(centre);
  const btVector3 reach(radius, radius, radius);
  SphereTriangles triangles(local, radius);
  concave.processAllTriangles(&triangles, local - reach, local + reach);
  return triangles.met;
}

}  // namespace

bool SphereMeetsShape(const btCollisionShape& shape, const btTransform& pose,
                      const btVector3& centre, btScalar radius) {
  switch (shape.getShapeType()) {
    case BOX_SHAPE_PROXYTYPE:
      return MeetsBox(static_cast<const btBoxShape&>(shape), pose, centre, radius);
    case SPHERE_SHAPE_PROXYTYPE: {
      const btScalar reach = radius + static_cast<const btSphereShape&>(shape).getRadius();
      return (centre - pose.getOrigin()).length2() <= reach * reach;
    }
    case CAPSULE_SHAPE_PROXYTYPE:
      return MeetsCapsule(static_cast<const btCapsuleShape&>(shape), pose, centre, radius);
    case COMPOUND_SHAPE_PROXYTYPE: {
      bool met = false;
      const auto& compound = static_cast<const btCompoundShape&>(shape);
      for (int i = 0; i < compound.getNumChildShapes() && !met; ++i)
        met = SphereMeetsShape(*compound.getChildShape(i), pose * compound.getChildTransform(i),
                               centre, radius);
      return met;
    }
    case EMPTY_SHAPE_PROXYTYPE:
      return false;
    default:
      break;
  }
  if (shape.isConvex())
    return MeetsConvex(static_cast<const btConvexShape&>(shape), pose, centre, radius);
  if (shape.isConcave())
    return MeetsConcave(static_cast<const btConcaveShape&>(shape), pose, centre, radius);
  return false;
}

}  // namespace engine::physics
