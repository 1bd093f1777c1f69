#pragma once
// Holds its object level and unrotated in world space, whatever its parent does.
#include "core/Zephlan.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zephlan {

class RotationAdjust : public Component {
 public:
  void onUpdate() override;
  static void reflect(TypeBuilder<RotationAdjust>&) {}
};

}  // namespace zephlan
