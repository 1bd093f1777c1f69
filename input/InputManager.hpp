#pragma once
// The pilot's controls in one place (on the hub object, tag "mainMenu"): two brakes, weight shift left
// and right and the accelerator, from the desktop's named axes or from the phone's sliders and tilt,
// plus the held states of the on-screen camera buttons.
#include "core/Zephlan.hpp"
#include "engine/input/Input.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zephlan {

class InputMobile;
class GlobalVariables;

class InputManager : public Component {
 public:
  bool platform_IsMobile = false;
  bool platform_IsPC = false;
  float input_WightShift_Left = 0;   // 0 to 1
  float input_WightShift_Right = 0;  // 0 to 1
  float input_BrakeRight = 0;        // 0 to 1
  float input_BrakeLeft = 0;         // 0 to 1
  float input_Horizontal = 0;        // desktop only
  float input_Vertical = 0;          // desktop only; the accelerator
  Ref<InputMobile> inputMobileScript;
  Vec3 acceleration{0, 0, 0};  // device acceleration in g, mobile only
  bool panRight = false;
  bool panLeft = false;
  bool panUp = false;
  bool panDown = false;
  bool acceleratorPedal = false;
  bool resetCam = false;

  void onCreate() override;
  void onUpdate() override;

  void panLeft_ButtonDown() { panLeft = true; }
  void panLeft_ButtonUp() { panLeft = false; }
  void panRight_ButtonDown() { panRight = true; }
  void panRight_ButtonUp() { panRight = false; }
  void panUp_ButtonDown() { panUp = true; }
  void panUp_ButtonUp() { panUp = false; }
  void panDown_ButtonDown() { panDown = true; }
  void panDown_ButtonUp() { panDown = false; }
  void resetCam_ButtonDown() { resetCam = true; }
  void resetCam_ButtonUp() { resetCam = false; }
  void acceleratorPedal_ButtonDown() { acceleratorPedal = true; }
  void acceleratorPedal_ButtonUp() { acceleratorPedal = false; }

  static void reflect(TypeBuilder<InputManager>& t);

 private:
  ObjectRef globalVariables;
  Ref<GlobalVariables> globalVariablesScript;
  // The desktop axes' places in the Input read from, found once (-1: not defined yet, read by name).
  enum Axis { kVertical, kHorizontal, kLeftBrake, kRightBrake, kLeft, kRight, kAxes };
  const Input* axesOf_ = nullptr;
  int axes_[kAxes] = {-1, -1, -1, -1, -1, -1};
  float axis(const Input& in, Axis a);
};

}  // namespace zephlan
