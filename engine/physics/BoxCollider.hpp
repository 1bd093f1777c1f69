#pragma once
// A box collider: `size` is the full edge lengths in the object's local axes.
#include "engine/physics/Collider.hpp"

namespace zl {

class BoxCollider : public Collider {
 public:
  Vec3 size() const { return size_; }
  void setSize(Vec3 s) { setField(size_, s); }

  static void reflect(TypeBuilder<BoxCollider>& b) {
    reflectCollider(b);
    b.field("size", &BoxCollider::size_);
  }

 private:
  Vec3 size_{1, 1, 1};
};

}  // namespace zl
