#pragma once
// A scene object: name, tag, layer, active flag, a transform and the components attached to it.
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/scene/Ref.hpp"
#include "engine/scene/Transform.hpp"

namespace zl {

class Component;
class World;

// An object's physics layer (0-31), read and written as an int. A write that changes it counts on one
// process-wide counter, so a cache keyed by layers (the physics world's ray index) can tell when any
// object's layer moved without looking at every object, and on a counter of each of the two layers, for
// caches of what lies on a few layers.
class ObjectLayer {
 public:
  ObjectLayer(int v = 0) : v_(v) {}  // NOLINT: reads and writes as an int
  ObjectLayer(const ObjectLayer&) = default;
  ObjectLayer& operator=(const ObjectLayer& o) { return *this = o.v_; }
  ObjectLayer& operator=(int v) {
    if (v != v_) {
      changed(v_, v);
      v_ = v;
    }
    return *this;
  }
  operator int() const { return v_; }  // NOLINT
  static uint64_t changes();           // how many changing writes every object has taken so far
  // How many changing writes so far moved an object off or onto one of these layers (a bit per layer).
  static uint64_t movesTouching(uint32_t layers);

 private:
  static void changed(int from, int to);
  int v_;
};

class Object {
 public:
  Object(World& world, std::string name);
  ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  std::string name;
  ObjectLayer layer = 0;  // physics layer 0-31

 private:
  // Laid out by use: what every component call and the physics world's step read shares the first line
  // with the name and layer, and the transform starts on a line of its own.
  World* world_;
  uint64_t id_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroyed_ = false;
  bool created_ = false;  // components' on-creation has run (deferred while inactive)
  bool keptAcrossLoads_ = false;
  std::string tag_ = "Untagged";
  Transform transform_;
  // The first component that may take a while-in trigger call: those before it are destroyed or have
  // none, and stay so (both marks are for good). Appending keeps it; a component leaving puts it back to 0.
  // Before the list, which a component leaving as the object goes still finds here.
  mutable uint32_t triggerStayFrom_ = 0;
  std::vector<std::unique_ptr<Component>> components_;
  AliveToken alive_ = makeAliveToken();

 public:
  World& world() const { return *world_; }
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  ObjectRef ref() { return ObjectRef(this, alive_); }
  uint64_t id() const { return id_; }
  std::string path() const;  // "root/child/grandchild"

  const std::string& tag() const { return tag_; }
  void setTag(const std::string& tag);
  bool compareTag(const std::string& tag) const { return tag_ == tag; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void setActive(bool active) {  // inline: components set the same state every frame
    if (active != activeSelf_) switchActive(active);
  }
  bool isDestroyed() const { return destroyed_; }  // marked; removed at the end of the frame

  Object* parent() const;
  void setParent(Object* parent, bool keepWorld = true) {
    transform_.setParent(parent ? &parent->transform_ : nullptr, keepWorld);
  }
  Object* findChild(const std::string& path) const;

  // Adds a component; on an active object its on-creation and on-enable run at once.
  template <class T, class... Args>
  T* addComponent(Args&&... args);
  Component* addComponent(std::unique_ptr<Component> c);
  template <class T>
  T* getComponent() const;  // first live component of type T (or derived), or null
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> getComponents() const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  bool keptAcrossLoads() const { return keptAcrossLoads_; }  // this object's root survives scene loads
  // The index of the first component that may take a while-in trigger call (components().size() if none
  // does): the physics world's while-in calls start there, as every one before it would skip the call.
  size_t firstTriggerStay() const;

 private:
  friend class World;
  friend class Transform;
  friend class Component;
  Component* attach(std::unique_ptr<Component> c);
  void switchActive(bool active);
  static bool componentDestroyed(const Component* c);
  void componentLeaving() { triggerStayFrom_ = 0; }  // from ~Component: the list closes up behind it
  void hierarchyChanged();
  void refreshActive(bool parentActive);
};

}  // namespace zl
