#pragma once
// Base of every collider: a shape on an object, solid or a trigger volume, offset by `center`.
// A collider belongs to the nearest enabled Rigidbody on its object or above it (a compound body);
// with none it is static. Colliders register with the world's PhysicsWorld when enabled.
//
// The shape's fields are set through setters, which tell the physics world; it checks a registered
// collider's shape against its fields only after that (or after its object's scale or its body's kind
// changed), not every step. Scene data, the inspector and other writes through the type registry's field
// addresses tell it the same way (markFieldsChanged).
#include <utility>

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
  // A volume that reports entry, while-in and exit instead of colliding.
  bool isTrigger() const { return isTrigger_; }
  void setTrigger(bool on) { setField(isTrigger_, on); }
  // Shape centre in the object's local space (scaled with the object).
  Vec3 center() const { return center_; }
  void setCenter(Vec3 c) { setField(center_, c); }

  Rigidbody* attachedRigidbody() const;  // the body this collider moves with, or null when static

  // Rebuilds the shape from the fields now. Field changes are picked up before the next physics
  // step anyway; call this after editing the heights or triangles behind a terrain or mesh in place.
  void refresh();
  // The fields may have changed: the shape is checked against them before the next step. The setters
  // call this; so does a field's address taken through the type registry (a write from scene data).
  void markFieldsChanged();

  void onEnable() override;
  void onDisable() override;

 protected:
  // A shape field set from code: its new value, and the shape checked against it before the next step.
  template <class F, class V>
  void setField(F& field, V&& value) {
    field = std::forward<V>(value);
    markFieldsChanged();
  }
  template <class T>
  static void reflectCollider(TypeBuilder<T>& b) {
    b.field("isTrigger", static_cast<bool T::*>(&T::isTrigger_));
    b.field("center", static_cast<Vec3 T::*>(&T::center_));
  }

 private:
  friend class PhysicsWorld;
  friend class phys::Bodies;
  friend class phys::Triggers;
  bool isTrigger_ = false;
  Vec3 center_{0, 0, 0};
  void* proxy_ = nullptr;  // the physics world's record while registered
};

}  // namespace zl
