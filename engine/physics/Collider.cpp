/*
 * Ties a collider's enabled state to its PhysicsWorld, with `proxy_` pointing to its record while
 * registered. Body lookup and change marks go through that record; without one, lookup walks up
 * the parents and marking does nothing.
 */
#include "engine/physics/Collider.hpp"

#include "engine/physics/Rigidbody.hpp"
#include "engine/physics/private/PhysicsInternal.hpp"

namespace zl {

Rigidbody* Collider::attachedRigidbody() const {
  if (proxy_) {
    auto* r = static_cast<phys::ColliderRec*>(proxy_);
    return r->body ? r->body->rb : nullptr;
  }
  // Not registered (no physics world, or switched off): the body it would join.
  for (const Object* o = &object(); o; o = o->parent())
    if (auto* rb = o->getComponent<Rigidbody>(); rb && rb->isActiveAndEnabled()) return rb;
  return nullptr;
}

void Collider::refresh() {
  if (auto* pw = PhysicsWorld::of(world())) pw->refresh(*this);
}

void Collider::markFieldsChanged() {
  if (!proxy_) return;
  auto* r = static_cast<phys::ColliderRec*>(proxy_);
  r->fieldsChanged = true;
  // The counter behind `marks` goes up on each call, even if this record's flag was already set.
  ++*r->marks;
}

void Collider::onEnable() {
  if (auto* pw = PhysicsWorld::of(world())) pw->add(*this);
}

void Collider::onDisable() {
  if (!proxy_) return;
  if (auto* pw = PhysicsWorld::of(world())) pw->remove(*this);
}

}  // namespace zl
