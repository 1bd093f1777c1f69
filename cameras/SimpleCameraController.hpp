#pragma once
// The slew camera: while slew mode is on, W A S D Q E fly it along its own axes (Left Shift ten times
// faster, the mouse wheel raises or lowers the speed exponent `boost`) and the right mouse button looks
// around; both move smoothly. While slew mode is off it takes its pose from wherever its object is, so
// slewing starts from the current view.
#include "cameras/CameraState.hpp"
#include "core/Zephlan.hpp"
#include "engine/math/Curve.hpp"
#include "engine/math/MathTypes.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zl {
class Input;
}  // namespace zl

namespace zephlan {

class MainMenuController;

class SimpleCameraController : public Component {
 public:
  SimpleCameraController();

  float boost = 3.5f;              // speed exponent: 2^boost m/s per direction; no bounds
  float positionLerpTime = 0.2f;   // s to close 99% of the gap in position
  Curve mouseSensitivityCurve;     // turn factor by the length of the frame's mouse movement
  float rotationLerpTime = 0.01f;  // s to close 99% of the gap in rotation
  bool invertY = false;

  void onEnable() override;
  void onStart() override;
  void onUpdate() override;
  static void reflect(TypeBuilder<SimpleCameraController>& t);

  const CameraState& targetState() const { return m_TargetCameraState; }
  const CameraState& interpolatingState() const { return m_InterpolatingCameraState; }

 private:
  Vec3 GetInputTranslationDirection(const Input& input) const;

  ObjectRef mainMenuController;
  Ref<MainMenuController> mainMenuControllerScript;
  CameraState m_TargetCameraState;
  CameraState m_InterpolatingCameraState;
};

}  // namespace zephlan
