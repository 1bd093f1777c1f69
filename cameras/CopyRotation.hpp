#pragma once
// Keeps its object at another object's world position and, while a wing-rig hinge hangs low (local
// height below -0.5), levels it and gives it that object's heading.
#include "core/Zephlan.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zephlan {

class CopyRotation : public Component {
 public:
  ObjectRef positionToCopy;      // the object whose position (and heading) is copied
  ObjectRef hinge1;              // the rig hinge whose local height is watched
  float hinge1_Y = 0;            // that local height, last frame
  ObjectRef hinge1_CenterPoint;  // not read by the logic
  ObjectRef cameraHolder;        // not read by the logic

  void onLateUpdate() override;
  static void reflect(TypeBuilder<CopyRotation>& t);
};

}  // namespace zephlan
