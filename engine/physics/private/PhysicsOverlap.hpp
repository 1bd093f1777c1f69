#pragma once
// The overlap tests the trigger part runs in its own loop as well as through shapesOverlap: the same
// sums in both places, so a pair is found on the same step whichever way it is tested.
#include <btBulletCollisionCommon.h>

namespace zl::phys {

// Bullet's sphere-sphere contact: the centres' distance less both radii.
inline bool spheresOverlap(const btVector3& ca, btScalar ra, const btVector3& cb, btScalar rb) {
  const btScalar len = (ca - cb).length();
  return len - (ra + rb) <= btScalar(0);
}

}  // namespace zl::phys
