#include "glider/RayCastGround.hpp"

#include "core/Zephlan.hpp"
#include "engine/physics/PhysicsWorld.hpp"

namespace zephlan {

void RayCastGround::onFixedUpdate() { cast(); }

void RayCastGround::cast() {
  // Level the object first, so its down direction is the world's.
  transform().setEulerAngles(Vec3(0, 0, 0));
  rayOrigin_ = transform().position();
  rayDirection_ = -transform().up();
  RaycastHit h;
  hit_ = Physics::raycast(world(), rayOrigin_, rayDirection_, 20000.0f, h, mask);
  if (!hit_) {
    terrainHeight = 0;  // height and point keep the last terrain hit
    return;
  }
  if (h.object && h.object->compareTag(terrainString)) {
    heightAboveGround = h.distance;
    terrainHeight = hitPoint.y;  // the point of the previous terrain hit
    hitPoint = h.point;
  }
}

bool RayCastGround::surfaceUnder(Vec3 point, float above, float& surfaceY) {
  RaycastHit h;
  const Vec3 from = point + Vec3(0, above, 0);
  if (!Physics::raycast(world(), from, Vec3(0, -1, 0), above + 20000.0f, h, mask, false)) return false;
  if (!h.object || !h.object->compareTag(terrainString)) return false;
  surfaceY = h.point.y;
  return true;
}

void RayCastGround::reflect(TypeBuilder<RayCastGround>& t) {
  t.field("heightAboveGround", &RayCastGround::heightAboveGround)
      .field("terrainHeight", &RayCastGround::terrainHeight)
      .field("hitPoint", &RayCastGround::hitPoint)
      .field("mask", &RayCastGround::mask);
}

}  // namespace zephlan
