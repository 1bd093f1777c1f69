#pragma once
// Desktop free look: holding the right mouse button and moving the mouse turns the camera it sits on,
// smoothly; its position stays. Idle on mobile devices, in slew mode and while its own camera is off.
#include "cameras/CameraState.hpp"
#include "core/Zephlan.hpp"
#include "engine/math/Curve.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zephlan {

class MainMenuController;
class InputManager;

class LookAround : public Component {
 public:
  LookAround();

  Curve mouseSensitivityCurve;     // turn factor by the length of the frame's mouse movement
  float rotationLerpTime = 0.01f;  // s to close 99% of the gap to the target view
  bool invertY = false;

  void onEnable() override;
  void onStart() override;
  void onUpdate() override;
  static void reflect(TypeBuilder<LookAround>& t);

  const CameraState& targetState() const { return m_TargetCameraState; }
  const CameraState& interpolatingState() const { return m_InterpolatingCameraState; }

 private:
  ObjectRef mainMenuController;
  Ref<MainMenuController> mainMenuControllerScript;
  CameraState m_TargetCameraState;
  CameraState m_InterpolatingCameraState;
  Ref<InputManager> inputMangerScript;
};

}  // namespace zephlan
