/*
 * Maps instance indices to scene objects through parallel vectors that grow together, and turns
 * each link into a draw scale that is remembered between calls.
 */
#include "engine/render/InstanceLinks.hpp"

#include <algorithm>
#include <cmath>

#include "engine/scene/Object.hpp"

namespace zl {

void InstanceLinks::link(size_t index, Object* o) {
  if (objects_.size() <= index) {
    objects_.resize(index + 1);
    linked_.resize(index + 1, false);
    kept_.resize(index + 1);
  }
  // Takes the old link off the count first, so relinking an index does not count it twice.
  if (linked_[index]) --count_;
  objects_[index] = o ? o->ref() : ObjectRef();
  linked_[index] = o != nullptr;
  kept_[index] = Kept();
  if (o) ++count_;
}

void InstanceLinks::clear() {
  objects_.clear();
  linked_.clear();
  kept_.clear();
  count_ = 0;
}

float InstanceLinks::factor(size_t index, const Transform& owner) const {
  if (!linked(index)) return 1.0f;
  const Object* o = objects_[index].get();
  if (!o || o->isDestroyed() || !o->activeInHierarchy()) return 0.0f;
  // An unchanged chain stamp means no transform from the object up changed, parents included.
  Kept& k = kept_[index];
  const uint64_t chain = o->transform().chainStamp();
  if (k.chain == chain && k.owner == &owner) return k.scale;
  Vec3 s(1.0f);
  // If owner is not among the parents, the walk runs to the root. Scale (1, 2, 1) under a parent
  // of 3 gives (3, 6, 3), so the factor is 6.
  for (const Transform* t = &o->transform(); t && t != &owner; t = t->parent()) s *= t->localScale();
  k = {chain, &owner, std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)})};
  return k.scale;
}

}  // namespace zl
