#pragma once
// A sphere collider; the radius scales with the largest axis of the object's scale.
#include "engine/physics/Collider.hpp"

namespace zl {

class SphereCollider : public Collider {
 public:
  float radius = 0.5f;

  static void reflect(TypeBuilder<SphereCollider>& b) {
    reflectCollider(b);
    b.field("radius", &SphereCollider::radius);
  }
};

}  // namespace zl
