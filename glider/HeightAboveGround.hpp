#pragma once
// A marker component with no fields and no behaviour; scenes may carry it.
#include "core/Zephlan.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zephlan {

class HeightAboveGround : public Component {
 public:
  static void reflect(TypeBuilder<HeightAboveGround>&) {}
};

}  // namespace zephlan
