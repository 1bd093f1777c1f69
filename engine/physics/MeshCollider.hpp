#pragma once
// A triangle mesh collider. The mesh is set from code (`mesh`), or in scene data as a primitive:
// `primitive` "box" (a closed box of `primitiveSize`) or "plane" (an x-z quad of primitiveSize.x by
// primitiveSize.z, facing +y). Static and kinematic colliders use the triangles as they are; on a
// simulated body, or with `convex` set, the mesh collides as its convex hull.
#include <memory>
#include <string>

#include "engine/math/MeshData.hpp"
#include "engine/physics/Collider.hpp"

namespace zl {

class MeshCollider : public Collider {
 public:
  std::shared_ptr<MeshData> mesh;  // set from code; takes precedence over `primitive`
  std::string primitive;           // "", "box" or "plane"
  Vec3 primitiveSize{1, 1, 1};
  bool convex = false;

  static void reflect(TypeBuilder<MeshCollider>& b) {
    reflectCollider(b);
    b.field("primitive", &MeshCollider::primitive);
    b.field("primitiveSize", &MeshCollider::primitiveSize);
    b.field("convex", &MeshCollider::convex);
  }
};

}  // namespace zl
