#pragma once
// Keeps its object at another object's world position, after all frame updates.
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zl {

class CopyPosition : public Component {
 public:
  ObjectRef positionToCopy;  // the object whose position is copied

  void onLateUpdate() override;
  static void reflect(TypeBuilder<CopyPosition>& t);
};

}  // namespace zl
