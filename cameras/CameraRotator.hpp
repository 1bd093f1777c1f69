#pragma once
// Orbits a camera rig with the on-screen pan buttons (left, right, up, down) while its camera is on,
// snaps it back to its starting angles with the reset button, and keeps it free of roll.
#include "core/Zephlan.hpp"
#include "engine/math/MathTypes.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zl {
class Camera;
}  // namespace zl

namespace zephlan {

class InputManager;

class CameraRotator : public Component {
 public:
  float rotationSpeed = 0;           // degrees per second
  Ref<Camera> cameraToRotate;        // the buttons act only while this camera is on
  Vec3 initialCamRotation{0, 0, 0};  // local Euler angles at start, restored by the reset button

  void onStart() override;
  void onUpdate() override;
  static void reflect(TypeBuilder<CameraRotator>& t);

 private:
  ObjectRef mainMenuController;
  Ref<InputManager> inputMangerScript;
};

}  // namespace zephlan
