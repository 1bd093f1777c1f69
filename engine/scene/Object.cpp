#include "engine/scene/Object.hpp"

#include <atomic>

#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"
#include "engine/scene/World.hpp"

namespace zl {

namespace {
std::atomic<uint64_t> layerChanges{0};  // objects may be built on a loading thread
}  // namespace

uint64_t ObjectLayer::changes() { return layerChanges.load(std::memory_order_relaxed); }
void ObjectLayer::changed() { layerChanges.fetch_add(1, std::memory_order_relaxed); }

Object::Object(World& world, std::string n)
    : name(std::move(n)), world_(&world), transform_(this, world.transformStamps_) {}

Object::~Object() = default;

std::string Object::path() const {
  std::string p = name;
  for (Transform* t = transform_.parent(); t; t = t->parent()) p = t->object().name + "/" + p;
  return p;
}

void Object::setTag(const std::string& tag) {
  if (tag == tag_) return;
  std::string old = tag_;
  tag_ = tag;
  world_->tagChanged(*this, old);
}

Object* Object::parent() const { return transform_.parent() ? &transform_.parent()->object() : nullptr; }

Object* Object::findChild(const std::string& path) const {
  Transform* t = transform_.find(path);
  return t ? &t->object() : nullptr;
}

void Object::switchActive(bool active) {
  activeSelf_ = active;
  hierarchyChanged();
}

void Object::hierarchyChanged() {
  bool parentActive = !transform_.parent() || transform_.parent()->object().activeInHierarchy_;
  refreshActive(parentActive);
}

void Object::refreshActive(bool parentActive) {
  bool now = parentActive && activeSelf_;
  bool changed = now != activeInHierarchy_;
  activeInHierarchy_ = now;
  if (changed) world_->activeChanged(*this);
  for (Transform* c : transform_.children()) c->object().refreshActive(now);
}

Component* Object::addComponent(std::unique_ptr<Component> c) { return attach(std::move(c)); }

Component* Object::attach(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  raw->object_ = this;
  // Components added from code get their registered name too, so dumps and bindings can name them.
  if (raw->typeName_.empty())
    if (const TypeInfo* t = TypeRegistry::instance().typeOf(*raw)) raw->typeName_ = t->name;
  components_.push_back(std::move(c));
  world_->componentAdded(*raw);
  return raw;
}

bool Object::componentDestroyed(const Component* c) { return c->destroyed_; }

}  // namespace zl
