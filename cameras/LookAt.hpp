#pragma once
// Keeps its object's forward axis turned toward a target, after all frame updates.
#include "core/Zephlan.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zephlan {

class LookAt : public Component {
 public:
  ObjectRef targetObject;  // the object to face

  void onLateUpdate() override;
  static void reflect(TypeBuilder<LookAt>& t);
};

}  // namespace zephlan
