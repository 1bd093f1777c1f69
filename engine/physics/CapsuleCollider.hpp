#pragma once
// A capsule collider: `height` is the full length including both caps, along local axis `direction`
// (0 = x, 1 = y, 2 = z). A height below twice the radius makes it a sphere.
#include "engine/physics/Collider.hpp"

namespace zl {

class CapsuleCollider : public Collider {
 public:
  float radius() const { return radius_; }
  void setRadius(float r) { setField(radius_, r); }
  float height() const { return height_; }
  void setHeight(float h) { setField(height_, h); }
  int direction() const { return direction_; }
  void setDirection(int d) { setField(direction_, d); }

  static void reflect(TypeBuilder<CapsuleCollider>& b) {
    reflectCollider(b);
    b.field("radius", &CapsuleCollider::radius_);
    b.field("height", &CapsuleCollider::height_);
    b.field("direction", &CapsuleCollider::direction_);
  }

 private:
  float radius_ = 0.5f;
  float height_ = 2.0f;
  int direction_ = 1;
};

}  // namespace zl
