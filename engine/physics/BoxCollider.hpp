#pragma once
// A box collider: `size` is the full edge lengths in the object's local axes.
#include "engine/physics/Collider.hpp"

namespace zl {

class BoxCollider : public Collider {
 public:
  Vec3 size{1, 1, 1};

  static void reflect(TypeBuilder<BoxCollider>& b) {
    reflectCollider(b);
    b.field("size", &BoxCollider::size);
  }
};

}  // namespace zl
