#pragma once
// Flies the intro camera along its forward axis toward the glider at the start of a flight, turning to
// face it each frame, and reports arrival once it is closer than `distanceToDeactivate`.
#include "core/Zephlan.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zephlan {

class IntroCam : public Component {
 public:
  ObjectRef targetObject;          // what the camera flies toward and looks at
  float distanceToDeactivate = 0;  // m: arrival when closer than this
  bool isCamActive = false;        // the intro flight is running
  float distanceToUser = 0;        // m: last distance to the target
  float camSpeed = 0;              // m/s

  void onStart() override;
  void onLateUpdate() override;
  static void reflect(TypeBuilder<IntroCam>& t);
};

}  // namespace zephlan
