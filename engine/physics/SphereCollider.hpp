#pragma once
// A sphere collider; the radius scales with the largest axis of the object's scale.
#include "engine/physics/Collider.hpp"

namespace zl {

class SphereCollider : public Collider {
 public:
  float radius() const { return radius_; }
  void setRadius(float r) { setField(radius_, r); }

  static void reflect(TypeBuilder<SphereCollider>& b) {
    reflectCollider(b);
    b.field("radius", &SphereCollider::radius_);
  }

 private:
  float radius_ = 0.5f;
};

}  // namespace zl
