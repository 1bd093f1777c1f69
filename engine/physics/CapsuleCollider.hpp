#pragma once
// A capsule collider: `height` is the full length including both caps, along local axis `direction`
// (0 = x, 1 = y, 2 = z). A height below twice the radius makes it a sphere.
#include "engine/physics/Collider.hpp"

namespace zl {

class CapsuleCollider : public Collider {
 public:
  float radius = 0.5f;
  float height = 2.0f;
  int direction = 1;

  static void reflect(TypeBuilder<CapsuleCollider>& b) {
    reflectCollider(b);
    b.field("radius", &CapsuleCollider::radius);
    b.field("height", &CapsuleCollider::height);
    b.field("direction", &CapsuleCollider::direction);
  }
};

}  // namespace zl
