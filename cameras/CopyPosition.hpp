#pragma once
// Keeps its object at another object's world position, after all frame updates.
#include "core/Zephlan.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zephlan {

class CopyPosition : public Component {
 public:
  ObjectRef positionToCopy;  // the object whose position is copied

  void onLateUpdate() override;
  static void reflect(TypeBuilder<CopyPosition>& t);
};

}  // namespace zephlan
