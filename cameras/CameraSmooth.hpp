#pragma once
// Swings the chase rig sideways while the brakes are pulled unevenly (toward the turn, ramping in over
// `time` and easing off toward `max_yRotation`), turns it back to centre when they are even, holds it
// against the glider's pitch and keeps it free of roll. Runs after all frame updates.
#include "core/Zephlan.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zephlan {

class AddForce;

class CameraSmooth : public Component {
 public:
  float speedCamera = 0;         // turn rate, degrees per second
  Ref<AddForce> addForceScript;  // the brakes are read from the control rig
  float max_yRotation = 0;       // degrees of swing at which the turn rate falls to zero (positive)
  float eulerAnglesY = 0;        // last local yaw read, [0, 360)
  float yRotation = 0;           // the same yaw, signed (-180, 180]
  float time = 0;                // seconds over which the turn rate ramps up (positive)
  float time_Current = 0;
  float time_Ratio = 0;
  ObjectRef paraglider;
  float paraglider_XRotation = 0;  // glider's world pitch, [0, 360)
  float XRotation = 0;             // pitch given to the rig: the glider's, negated

  void onStart() override;
  void onLateUpdate() override;
  static void reflect(TypeBuilder<CameraSmooth>& t);
};

}  // namespace zephlan
