#include "glider/BelowGroundTest.hpp"

#include "core/Zephlan.hpp"
#include "engine/physics/PhysicsWorld.hpp"

namespace zephlan {

void BelowGroundTest::onFixedUpdate() { cast(); }

void BelowGroundTest::cast() {
  rayOrigin_ = transform().position();
  rayDirection_ = Vec3(0, -1, 0);
  RaycastHit h;
  hit_ = Physics::raycast(world(), rayOrigin_, rayDirection_, 1000.0f, h, mask);
  // Under the surface the terrain lies above, so the downward ray finds none.
  isBellowTerrain = !(hit_ && h.object && h.object->compareTag(terrainString));
}

void BelowGroundTest::reflect(TypeBuilder<BelowGroundTest>& t) {
  t.field("isBellowTerrain", &BelowGroundTest::isBellowTerrain).field("mask", &BelowGroundTest::mask);
}

}  // namespace zephlan
