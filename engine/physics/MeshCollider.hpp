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
  // Set from code; takes precedence over `primitive`.
  const std::shared_ptr<MeshData>& mesh() const { return mesh_; }
  void setMesh(std::shared_ptr<MeshData> m) { setField(mesh_, std::move(m)); }
  const std::string& primitive() const { return primitive_; }  // "", "box" or "plane"
  void setPrimitive(std::string p) { setField(primitive_, std::move(p)); }
  Vec3 primitiveSize() const { return primitiveSize_; }
  void setPrimitiveSize(Vec3 s) { setField(primitiveSize_, s); }
  bool convex() const { return convex_; }
  void setConvex(bool on) { setField(convex_, on); }

  static void reflect(TypeBuilder<MeshCollider>& b) {
    reflectCollider(b);
    b.field("primitive", &MeshCollider::primitive_);
    b.field("primitiveSize", &MeshCollider::primitiveSize_);
    b.field("convex", &MeshCollider::convex_);
  }

 private:
  std::shared_ptr<MeshData> mesh_;
  std::string primitive_;
  Vec3 primitiveSize_{1, 1, 1};
  bool convex_ = false;
};

}  // namespace zl
