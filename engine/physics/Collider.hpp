#pragma once
// Base of every collider: a shape on an object, solid or a trigger volume, offset by `center`.
// A collider belongs to the nearest enabled Rigidbody on its object or above it (a compound body);
// with none it is static. Colliders register with the world's PhysicsWorld when enabled.
#include "engine/math/MathTypes.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zl {

namespace phys {
class Bodies;
class Triggers;
}  // namespace phys

class Rigidbody;
class PhysicsWorld;

class Collider : public Component {
 public:
  bool isTrigger = false;  // a volume that reports entry, while-in and exit instead of colliding
  Vec3 center{0, 0, 0};    // shape centre in the object's local space (scaled with the object)

  Rigidbody* attachedRigidbody() const;  // the body this collider moves with, or null when static

  // Rebuilds the shape from the fields now. Field changes are picked up before the next physics
  // step anyway; call this after editing the heights or triangles behind a terrain or mesh in place.
  void refresh();

  void onEnable() override;
  void onDisable() override;

 protected:
  template <class T>
  static void reflectCollider(TypeBuilder<T>& b) {
    b.field("isTrigger", static_cast<bool T::*>(&T::isTrigger));
    b.field("center", static_cast<Vec3 T::*>(&T::center));
  }

 private:
  friend class PhysicsWorld;
  friend class phys::Bodies;
  friend class phys::Triggers;
  void* proxy_ = nullptr;  // the physics world's record while registered
};

}  // namespace zl
