/*
 * Changes an object's tag, effective active state and component list, storing the new state before
 * telling its World. Active changes run down the transform tree. Layer writes are counted on
 * process-wide counters, which a cache can compare with the values it saw before.
 */
#include "engine/scene/Object.hpp"

#include <atomic>

#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"
#include "engine/scene/World.hpp"

namespace zl {

namespace {
std::atomic<uint64_t> layerChanges{0};  // process-wide: Worlds may run on different threads
std::atomic<uint64_t> layerMoves[33];   // by layer; the last for layers outside 0-31
// Layer 7 counts in slot 7; -1 and 40 both count in slot 32.
size_t moveSlot(int layer) { return layer >= 0 && layer < 32 ? size_t(layer) : 32; }
}  // namespace

uint64_t ObjectLayer::changes() { return layerChanges.load(std::memory_order_relaxed); }
void ObjectLayer::changed(int from, int to) {
  layerChanges.fetch_add(1, std::memory_order_relaxed);
  layerMoves[moveSlot(from)].fetch_add(1, std::memory_order_relaxed);
  layerMoves[moveSlot(to)].fetch_add(1, std::memory_order_relaxed);
}
uint64_t ObjectLayer::movesTouching(uint32_t layers) {
  uint64_t n = 0;
  // m &= m - 1 clears the lowest set bit, so for layers 5 (binary 101) slots 0 and 2 are summed.
  // Slot 32 has no bit and is not read here.
  for (uint32_t m = layers; m; m &= m - 1) n += layerMoves[__builtin_ctz(m)].load(std::memory_order_relaxed);
  return n;
}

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

// Relies on the parent's stored state being current, so only this object's subtree is recomputed.
void Object::hierarchyChanged() {
  bool parentActive = !transform_.parent() || transform_.parent()->object().activeInHierarchy_;
  refreshActive(parentActive);
}

// A child switched off itself stays off when its parent comes back: parentActive true and
// activeSelf_ false give false. Parents are reported before their children.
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
  // The back pointer must be set before the World is told, since world() and transform() go
  // through it.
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
