#pragma once
// Copies one rig hinge's roll onto its own object (the wing or pilot model follows the rig's bank).
#include "core/Zephlan.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zephlan {

class HingeRotator : public Component {
 public:
  ObjectRef hingJoint;  // the hinge object whose local roll is copied

  void onUpdate() override;

  static void reflect(TypeBuilder<HingeRotator>& t);
};

}  // namespace zephlan
