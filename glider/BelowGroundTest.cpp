#include "glider/BelowGroundTest.hpp"

#include "core/Zephlan.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "glider/GroundColumns.hpp"

namespace zephlan {

void BelowGroundTest::onFixedUpdate() { cast(); }

void BelowGroundTest::cast() {
  rayOrigin_ = transform().position();
  rayDirection_ = Vec3(0, -1, 0);
  // Far from the surface the terrain's own heights answer what the ray would.
  switch (GroundColumns::of(world()).down(rayOrigin_, kReach, mask, terrainString)) {
    case GroundColumns::Answer::Hit:
      hit_ = true;
      isBellowTerrain = false;
      return;
    case GroundColumns::Answer::Miss:
      hit_ = false;
      isBellowTerrain = true;
      return;
    case GroundColumns::Answer::Unknown:
      break;
  }
  RaycastHit h;
  hit_ = Physics::raycast(world(), rayOrigin_, rayDirection_, kReach, h, mask);
  // Under the surface the terrain lies above, so the downward ray finds none.
  isBellowTerrain = !(hit_ && h.object && h.object->compareTag(terrainString));
}

void BelowGroundTest::reflect(TypeBuilder<BelowGroundTest>& t) {
  t.field("isBellowTerrain", &BelowGroundTest::isBellowTerrain).field("mask", &BelowGroundTest::mask);
}

}  // namespace zephlan
