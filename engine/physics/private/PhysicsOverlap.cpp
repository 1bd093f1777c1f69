// Overlap of two placed shapes, for the loose triggers the trigger part pairs itself. The pairs that
// come up in practice (trigger spheres against spheres, boxes and capsules) are summed here as Bullet's
// narrow phase sums them, so a loose trigger enters and leaves on the same step it did inside Bullet's
// world; anything else goes to Bullet's closest-points test.
#include "engine/physics/private/PhysicsOverlap.hpp"

#include <algorithm>

#include "engine/physics/private/PhysicsInternal.hpp"

namespace zl::phys {

namespace {

bool sphereSphere(const btSphereShape& a, const btTransform& ta, const btSphereShape& b, const btTransform& tb) {
  return spheresOverlap(ta.getOrigin(), a.getRadius(), tb.getOrigin(), b.getRadius());
}

// Bullet's sphere-box contact (btSphereBoxCollisionAlgorithm): the box is its core rounded by its margin.
bool sphereBox(const btSphereShape& s, const btTransform& ts, const btBoxShape& box, const btTransform& tb) {
  const btVector3& half = box.getHalfExtentsWithoutMargin();
  const btVector3 rel = tb.invXform(ts.getOrigin());
  btVector3 closest = rel;
  for (int i = 0; i < 3; ++i) closest[i] = std::max(-half[i], std::min(half[i], closest[i]));
  const btScalar dist2 = (rel - closest).length2();
  if (dist2 <= SIMD_EPSILON) return true;  // the centre inside the core
  return (rel - closest).length() - (s.getRadius() + box.getMargin()) <= btScalar(0);
}

// A capsule's core segment in world space (a sphere's is a point) and the radius around it.
struct Segment {
  btVector3 p, q;
  btScalar radius;
};

Segment segmentOf(const btCollisionShape& shape, const btTransform& t) {
  if (shape.getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
    const auto& s = static_cast<const btSphereShape&>(shape);
    return {t.getOrigin(), t.getOrigin(), s.getRadius()};
  }
  const auto& c = static_cast<const btCapsuleShape&>(shape);
  btVector3 axis(0, 0, 0);
  axis[c.getUpAxis()] = c.getHalfHeight();
  return {t * -axis, t * axis, c.getRadius()};
}

// Squared distance between segments p1q1 and p2q2 (the closest points of two segments, clamped in turn).
btScalar segmentDistance2(const btVector3& p1, const btVector3& q1, const btVector3& p2, const btVector3& q2) {
  const btVector3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
  const btScalar a = d1.length2(), e = d2.length2(), f = d2.dot(r);
  const btScalar eps = btScalar(1e-12);
  btScalar s = 0, t = 0;
  if (a <= eps && e <= eps) return r.length2();
  if (a <= eps) {
    t = std::clamp(f / e, btScalar(0), btScalar(1));
  } else {
    const btScalar c = d1.dot(r);
    if (e <= eps) {
      s = std::clamp(-c / a, btScalar(0), btScalar(1));
    } else {
      const btScalar b = d1.dot(d2), denom = a * e - b * b;
      s = denom > eps ? std::clamp((b * f - c * e) / denom, btScalar(0), btScalar(1)) : btScalar(0);
      t = (b * s + f) / e;
      if (t < 0) {
        t = 0;
        s = std::clamp(-c / a, btScalar(0), btScalar(1));
      } else if (t > 1) {
        t = 1;
        s = std::clamp((b - c) / a, btScalar(0), btScalar(1));
      }
    }
  }
  return ((p1 + d1 * s) - (p2 + d2 * t)).length2();
}

bool roundish(int type) { return type == SPHERE_SHAPE_PROXYTYPE || type == CAPSULE_SHAPE_PROXYTYPE; }

// Any contact at distance 0 or less, as a step's contact points are read for triggers.
struct AnyContact : btManifoldResult {
  bool hit = false;
  AnyContact(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b) : btManifoldResult(a, b) {}
  void addContactPoint(const btVector3&, const btVector3&, btScalar depth) override {
    if (depth <= btScalar(0)) hit = true;
  }
};

}  // namespace

bool shapesOverlap(const btCollisionShape& a, const btTransform& ta, const btCollisionShape& b, const btTransform& tb,
                   btCollisionWorld& world) {
  const int ka = a.getShapeType(), kb = b.getShapeType();
  if (ka == SPHERE_SHAPE_PROXYTYPE && kb == SPHERE_SHAPE_PROXYTYPE)
    return sphereSphere(static_cast<const btSphereShape&>(a), ta, static_cast<const btSphereShape&>(b), tb);
  if (ka == SPHERE_SHAPE_PROXYTYPE && kb == BOX_SHAPE_PROXYTYPE)
    return sphereBox(static_cast<const btSphereShape&>(a), ta, static_cast<const btBoxShape&>(b), tb);
  if (ka == BOX_SHAPE_PROXYTYPE && kb == SPHERE_SHAPE_PROXYTYPE)
    return sphereBox(static_cast<const btSphereShape&>(b), tb, static_cast<const btBoxShape&>(a), ta);
  if (roundish(ka) && roundish(kb)) {
    const Segment sa = segmentOf(a, ta), sb = segmentOf(b, tb);
    const btScalar reach = sa.radius + sb.radius;
    return segmentDistance2(sa.p, sa.q, sb.p, sb.q) <= reach * reach;
  }
  // Boxes against boxes and capsules, hulls, meshes and height fields: the algorithm a step would use
  // for them (its contact algorithms, not the closest-points ones, which round a box's edges).
  btCollisionObject oa, ob;
  oa.setCollisionShape(const_cast<btCollisionShape*>(&a));
  oa.setWorldTransform(ta);
  ob.setCollisionShape(const_cast<btCollisionShape*>(&b));
  ob.setWorldTransform(tb);
  btCollisionObjectWrapper wa(nullptr, &a, &oa, ta, -1, -1);
  btCollisionObjectWrapper wb(nullptr, &b, &ob, tb, -1, -1);
  btDispatcher& dispatcher = *world.getDispatcher();
  btCollisionAlgorithm* algorithm = dispatcher.findAlgorithm(&wa, &wb, nullptr, BT_CONTACT_POINT_ALGORITHMS);
  if (!algorithm) return false;
  AnyContact result(&wa, &wb);
  algorithm->processCollision(&wa, &wb, world.getDispatchInfo(), &result);
  algorithm->~btCollisionAlgorithm();
  dispatcher.freeCollisionAlgorithm(algorithm);
  return result.hit;
}

}  // namespace zl::phys
