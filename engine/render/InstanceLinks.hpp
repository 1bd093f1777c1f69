#pragma once
// Ties instances of an instanced renderer to scene objects: a linked instance is drawn only while its
// object is active in the hierarchy, at its list scale times the object's scale relative to the
// renderer's object. So a game object can switch and grow one tree of a forest that stays one draw call.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/scene/Ref.hpp"

namespace zl {

class Object;
class Transform;

class InstanceLinks {
 public:
  void link(size_t index, Object* o);  // o null unlinks
  bool linked(size_t index) const { return index < linked_.size() && linked_[index]; }
  bool empty() const { return count_ == 0; }
  size_t count() const { return count_; }
  void clear();
  // The factor for instance `index`: 1 when unlinked, 0 when its object is off or gone, else the
  // object's uniform scale measured up to (not including) `owner`, the renderer's own transform.
  // A forest's trees are asked every frame and rarely change: the scale is kept with the object's
  // transform chain stamp and the owner it was measured to, and measured again only when either differs.
  float factor(size_t index, const Transform& owner) const;

 private:
  std::vector<ObjectRef> objects_;
  std::vector<bool> linked_;
  size_t count_ = 0;
  struct Kept {
    uint64_t chain = 0;  // 0: not measured
    const Transform* owner = nullptr;
    float scale = 0;
  };
  mutable std::vector<Kept> kept_;
};

}  // namespace zl
