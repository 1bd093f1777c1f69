#pragma once
// Holds its object level and unrotated in world space, whatever its parent does.
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zl {

class RotationAdjust : public Component {
 public:
  void onUpdate() override;
  static void reflect(TypeBuilder<RotationAdjust>&) {}
};

}  // namespace zl
