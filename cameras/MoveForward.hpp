#pragma once
// Moves its object straight ahead along its forward axis at a constant speed.
#include "core/Zephlan.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zephlan {

class MoveForward : public Component {
 public:
  float movementSpeed = 5;  // m/s

  void onUpdate() override;
  static void reflect(TypeBuilder<MoveForward>& t);
};

}  // namespace zephlan
