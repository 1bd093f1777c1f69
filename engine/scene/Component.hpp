#pragma once
// Base of every behaviour: attached to one object, called by the engine at the moments of the frame.
#include <string>

#include "engine/scene/Object.hpp"
#include "engine/scene/Ref.hpp"

namespace zl {

class Collider;
class World;

class Component {
 public:
  virtual ~Component() {
    if (object_) object_->componentLeaving();
  }

  Object& object() const { return *object_; }
  Transform& transform() const { return object_->transform(); }
  World& world() const { return object_->world(); }
  const std::string& typeName() const { return typeName_; }  // registered type name, or "" for unregistered

  bool enabled() const { return enabled_; }
  void setEnabled(bool on);
  bool isActiveAndEnabled() const { return enabled_ && object_->activeInHierarchy() && !destroyed_; }
  bool isDestroyed() const { return destroyed_; }
  // Its on-enable ran without a matching on-disable: what it registered there (a collider with the
  // physics world) is registered. Outside a creation batch, the same as isActiveAndEnabled().
  bool onEnableRan() const { return enabledCalled_; }

  template <class T = Component>
  Ref<T> ref() {
    return Ref<T>(static_cast<T*>(this), alive_);
  }

  // Moments, in frame order. Every one is optional.
  virtual void onCreate() {}   // once, when the object is created or its scene loads (first time active)
  virtual void onEnable() {}   // each time the component becomes active and enabled
  virtual void onDisable() {}  // each time it stops being active and enabled (also before destruction)
  virtual void onStart() {}    // once, before its first physics step or frame call
  // The base versions of these three, and of the while-in trigger call, mark the component's class as
  // not having them, so the frame's passes (and the physics world's while-in calls) skip it from then
  // on: an override must not call them.
  virtual void onFixedUpdate() { idle_ |= kIdleFixedUpdate; }  // each physics step
  virtual void onUpdate() { idle_ |= kIdleUpdate; }            // each frame
  virtual void onLateUpdate() { idle_ |= kIdleLateUpdate; }    // each frame, after all frame updates
  virtual void onTriggerEnter(Collider&) {}
  virtual void onTriggerStay(Collider&) { idle_ |= kIdleTriggerStay; }
  bool skipsTriggerStay() const { return idle_ & kIdleTriggerStay; }  // its while-in call is the empty one
  virtual void onTriggerExit(Collider&) {}
  virtual void onSettle() {}   // see World::settle: put-off work is brought up to date
  virtual void onDestroy() {}  // when removed at the end of the frame (or when its scene is unloaded)

 private:
  friend class Object;
  friend class World;
  friend class TypeRegistry;
  // The flags the frame passes test sit beside the class's table pointer, in the line the call reads.
  bool enabled_ = true;
  bool started_ = false;
  bool created_ = false;
  bool enabledCalled_ = false;  // on-enable ran without a matching on-disable
  bool destroyed_ = false;
  enum : unsigned char { kIdleFixedUpdate = 1, kIdleUpdate = 2, kIdleLateUpdate = 4, kIdleTriggerStay = 8 };
  unsigned char idle_ = 0;  // passes whose call is the base's empty one
  Object* object_ = nullptr;
  std::string typeName_;
  AliveToken alive_ = makeAliveToken();
  uint64_t order_ = 0;  // its place in its World's creation order (the frame passes' order)
};

// Object's component templates need the complete Component type.
inline size_t Object::firstTriggerStay() const {
  size_t i = triggerStayFrom_;
  const size_t n = components_.size();
  auto skips = [&](size_t k) { return components_[k]->destroyed_ || components_[k]->skipsTriggerStay(); };
  if (i < n && skips(i)) {
    do ++i;
    while (i < n && skips(i));
    triggerStayFrom_ = uint32_t(i);
  }
  return i;
}

template <class T, class... Args>
T* Object::addComponent(Args&&... args) {
  auto c = std::make_unique<T>(std::forward<Args>(args)...);
  T* raw = c.get();
  attach(std::move(c));
  return raw;
}

template <class T>
T* Object::getComponent() const {
  for (auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get()); t && !c->isDestroyed()) return t;
  return nullptr;
}

template <class T>
std::vector<T*> Object::getComponents() const {
  std::vector<T*> out;
  for (auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get()); t && !c->isDestroyed()) out.push_back(t);
  return out;
}

template <class T>
T* Object::getComponentInChildren(bool includeInactive) const {
  if (includeInactive || activeInHierarchy_)
    if (T* t = getComponent<T>()) return t;
  for (Transform* c : transform_.children())
    if (T* t = c->object().getComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}

}  // namespace zl
