#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/Collider.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/physics/private/PhysicsTerrainRay.hpp"
#include "engine/physics/private/PhysicsWorldImpl.hpp"

// Queries of the physics world: ray casts against the poses of the last step.

namespace zl {

using namespace phys;

namespace {

constexpr float kUnlimitedRay = 1e7f;  // metres
// A ray whose mask selects at most this many collision objects tests them one by one: walking the
// broadphase's tree along a long ray costs more than a bounds test of each (ground rays see only the
// terrain tiles).
constexpr size_t kDirectRayObjects = 96;

struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
  LayerMask mask;
  bool hitTriggers = true;
  ColliderRec* hitRec = nullptr;
  RayCallback(const btVector3& from, const btVector3& to) : ClosestRayResultCallback(from, to) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return needs(proxyOf(static_cast<btCollisionObject*>(proxy->m_clientObject)));
  }
  bool needs(const Proxy* p) const {
    if (!p) return false;
    // The layer as it is now: a layer set since the last step already counts for rays.
    const Object& o =
        p->isBody ? static_cast<const BodyRec*>(p)->rb->object() : static_cast<const ColliderRec*>(p)->c->object();
    if (!mask.contains(o.layer)) return false;
    if (!p->isBody && p->trigger && !hitTriggers) return false;
    if (p->isBody && static_cast<const BodyRec*>(p)->solids.empty()) return false;
    return true;
  }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    Proxy* p = proxyOf(r.m_collisionObject);
    int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColliderRec* rec = colliderOf(p, index);
    if (!rec) return m_closestHitFraction;
    if (!rec->concave) {
      btTransform shapeWorld = r.m_collisionObject->getWorldTransform();
      if (p->isBody && rec->childIndex >= 0)
        shapeWorld = shapeWorld * static_cast<BodyRec*>(p)->compound->getChildTransform(rec->childIndex);
      // A ray that starts inside a primitive does not see it.
      if (pointInsidePrimitive(*rec, shapeWorld, m_rayFromWorld)) return m_closestHitFraction;
    }
    hitRec = rec;
    return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
  }
};

}  // namespace

namespace phys {

// btCollisionWorld::rayTestSingle's height-field case, the ray taken into the shape's frame as it does it,
// then btHeightfieldTerrainShape::performRaycast's one-cell case and btTriangleRaycastCallback's test of
// each triangle, reported as its BridgeTriangleRaycastCallback does. Any change of order or grouping
// here changes the floats: RaycastTest compares it with Bullet's own path, bit for bit.
bool rayTestTerrain(const btTransform& rayFrom, const btTransform& rayTo, const btCollisionObject& object,
                    const TerrainShape& shape, const btTransform& objectWorld,
                    btCollisionWorld::RayResultCallback& cb) {
  if (!shape.oneCellRays() || (cb.m_flags & btTriangleRaycastCallback::kF_DisableHeightfieldAccelerator)) return false;
  const btTransform worldToObject = objectWorld.inverse();
  const btVector3 from = worldToObject * rayFrom.getOrigin();
  const btVector3 to = worldToObject * rayTo.getOrigin();
  btVector3 beginPos = from / shape.getLocalScaling();
  btVector3 endPos = to / shape.getLocalScaling();
  beginPos += shape.localOrigin();
  endPos += shape.localOrigin();
  const int x = static_cast<int>(std::floor(beginPos[0]));
  const int z = static_cast<int>(std::floor(beginPos[2]));
  if (x != static_cast<int>(std::floor(endPos[0])) || z != static_cast<int>(std::floor(endPos[2]))) return false;
  if (x < 0 || z < 0 || x >= shape.samplesX() - 1 || z >= shape.samplesZ() - 1) return true;  // beside the field
  btScalar hitFraction = cb.m_closestHitFraction;
  auto triangle = [&](const btVector3& vert0, const btVector3& vert1, const btVector3& vert2) {
    const btVector3 v10 = vert1 - vert0;
    const btVector3 v20 = vert2 - vert0;
    btVector3 normal = v10.cross(v20);
    const btScalar dist = vert0.dot(normal);
    btScalar distA = normal.dot(from);
    distA -= dist;
    btScalar distB = normal.dot(to);
    distB -= dist;
    if (distA * distB >= btScalar(0.0)) return;  // both ends on one side
    if ((cb.m_flags & btTriangleRaycastCallback::kF_FilterBackfaces) && distA <= btScalar(0.0)) return;
    const btScalar projLength = distA - distB;
    const btScalar distance = distA / projLength;
    if (!(distance < hitFraction)) return;
    // Inside the triangle, with Bullet's tolerance for a ray on an edge, scaled by the triangle's size.
    btScalar edgeTolerance = normal.length2();
    edgeTolerance *= btScalar(-0.0001);
    btVector3 point;
    point.setInterpolate3(from, to, distance);
    const btVector3 v0p = vert0 - point;
    const btVector3 v1p = vert1 - point;
    if (!(btScalar(v0p.cross(v1p).dot(normal)) >= edgeTolerance)) return;
    const btVector3 v2p = vert2 - point;
    if (!(btScalar(v1p.cross(v2p).dot(normal)) >= edgeTolerance)) return;
    if (!(btScalar(v2p.cross(v0p).dot(normal)) >= edgeTolerance)) return;
    normal.normalize();
    if (!(cb.m_flags & btTriangleRaycastCallback::kF_KeepUnflippedNormal) && distA <= btScalar(0.0)) normal = -normal;
    btCollisionWorld::LocalShapeInfo info;
    info.m_shapePart = x;
    info.m_triangleIndex = z;
    btCollisionWorld::LocalRayResult result(&object, &info, objectWorld.getBasis() * normal, distance);
    hitFraction = cb.addSingleResult(result, true);
  };
  const btVector3 corner = shape.vertex(x, z), across = shape.vertex(x + 1, z + 1);
  triangle(corner, shape.vertex(x + 1, z), across);
  triangle(corner, across, shape.vertex(x, z + 1));
  return true;
}

}  // namespace phys

bool PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& out, LayerMask mask,
                           bool hitTriggers) {
  out = RaycastHit{};
  float len = glm::length(direction);
  if (!(len > 1e-12f) || !std::isfinite(len) || !(maxDistance > 0)) return false;  // NaN fails too
  maxDistance = std::min(maxDistance, kUnlimitedRay);  // an infinite length means "as far as there is anything"
  impl_->bodies.refreshFresh();
  Vec3 dir = direction / len;
  btVector3 from = toBt(origin), to = toBt(origin + dir * maxDistance);
  RayCallback cb(from, to);
  cb.mask = mask;
  cb.hitTriggers = hitTriggers;
  // GJK casting stays exact on long rays; Bullet's default subsimplex cast drifts by metres at 1 km.
  cb.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  // What Bullet's broadphase walk does for each object whose bounds the ray meets (btCollisionWorld::rayTest).
  btTransform fromT = btTransform::getIdentity(), toT = btTransform::getIdentity();
  fromT.setOrigin(from);
  toT.setOrigin(to);
  const bool direct = impl_->bodies.forFewInLayers(mask, kDirectRayObjects, from, to, [&](btCollisionObject& co) {
    if (cb.m_closestHitFraction == btScalar(0)) return;
    if (!cb.needs(proxyOf(&co))) return;
    const btCollisionShape* shape = co.getCollisionShape();
    if (shape->getShapeType() == TERRAIN_SHAPE_PROXYTYPE &&
        rayTestTerrain(fromT, toT, co, static_cast<const TerrainShape&>(*shape), co.getWorldTransform(), cb))
      return;
    btCollisionWorld::rayTestSingle(fromT, toT, &co, shape, co.getWorldTransform(), cb);
  });
  if (!direct) {
    impl_->dyn.rayTest(from, to, cb);
    // Loose triggers are not in Bullet's world, and bodies' triggers kept out of its broadphase are not in
    // its tree: their bounds one by one, as the direct path does.
    if (hitTriggers) {
      const RayBounds ray(from, to);
      auto test = [&](ColliderRec* r) {
        if (cb.m_closestHitFraction == btScalar(0) || !cb.needs(r) || !ray.meets(r->bounds)) return;
        btCollisionObject& co = *r->own;
        btCollisionWorld::rayTestSingle(fromT, toT, &co, co.getCollisionShape(), co.getWorldTransform(), cb);
      };
      for (ColliderRec* r : impl_->bodies.looseTriggers()) test(r);
      for (const auto& b : impl_->bodies.bodies())
        for (ColliderRec* r : b->triggers)
          if (!r->own->getBroadphaseHandle()) test(r);
    }
  }
  if (!cb.hasHit() || !cb.hitRec) return false;
  out.hit = true;
  out.distance = cb.m_closestHitFraction * maxDistance;
  out.point = toGl(cb.m_hitPointWorld);
  btVector3 n = cb.m_hitNormalWorld;
  out.normal = n.length2() > 0 ? toGl(n.normalized()) : Vec3(0, 0, 0);
  out.collider = cb.hitRec->c;
  out.object = &cb.hitRec->c->object();
  out.rigidbody = cb.hitRec->body ? cb.hitRec->body->rb : nullptr;
  return true;
}

bool Physics::raycast(World& world, Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& out, LayerMask mask,
                      bool hitTriggers) {
  out = RaycastHit{};
  auto* pw = PhysicsWorld::of(world);
  return pw && pw->raycast(origin, direction, maxDistance, out, mask, hitTriggers);
}

}  // namespace zl
