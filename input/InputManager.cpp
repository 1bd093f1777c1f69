/*
 * Gathers the pilot's controls each frame into plain fields that other components, such as the
 * rig, read. The platform flags are taken from the shared-state object at creation and choose the
 * source: sliders and device tilt on mobile, named axes on PC. Mobile wins if both flags are set,
 * and with neither set the controls keep their values.
 */
#include "input/InputManager.hpp"

#include <algorithm>
#include <cmath>

#include "core/GlobalVariables.hpp"
#include "core/Zephlan.hpp"
#include "engine/input/Input.hpp"
#include "engine/scene/World.hpp"
#include "input/InputMobile.hpp"

namespace zephlan {

// The flags are copied here once, so a later change in the shared object does not reach this
// component through this code.
void InputManager::onCreate() {
  // Without the shared-state object (a flight scene started on its own) the scene's flags stand.
  Object* g = world().findWithTag("globalVariables");
  if (!g) return;
  globalVariables = g->ref();
  if (auto* gv = g->getComponent<GlobalVariables>()) {
    globalVariablesScript = gv->ref<GlobalVariables>();
    platform_IsMobile = gv->platform_IsMobile;
    platform_IsPC = gv->platform_IsPC;
  }
}

// Caches the index of each axis so the name is looked up only once. The cache belongs to one Input
// object and is reset to -1 when another is passed. The order of kNames must match the Axis
// values. A name that yields no index stays at -1 and is read by name on each call.
float InputManager::axis(const Input& in, Axis a) {
  static const std::string kNames[kAxes] = {"Vertical", "Horizontal", "Left_Brake", "Right_Brake", "Left", "Right"};
  if (axesOf_ != &in) {
    axesOf_ = &in;
    std::fill(std::begin(axes_), std::end(axes_), -1);
  }
  if (axes_[a] < 0) axes_[a] = in.axisIndex(kNames[a]);
  return axes_[a] < 0 ? in.getAxis(kNames[a]) : in.getAxis(axes_[a]);
}

void InputManager::onUpdate() {
  const Input* in = world().service<Input>();
  // This branch leaves input_Vertical alone; the rig reads acceleratorPedal instead on mobile.
  if (platform_IsMobile) {
    if (InputMobile* m = inputMobileScript.get()) {
      input_BrakeRight = m->sliderRight_Value;
      input_BrakeLeft = m->sliderLeft_Value;
    }
    if (in) acceleration = in->acceleration();
    // The side the device leans to shifts, full at half a g (30 degrees of tilt); the other side lets
    // go, so a glider tilted left and then right (or back to level) stops turning left.
    const float x = acceleration.x;
    // A tilt of x = -0.3 gives 0.6 left and 0 right; beyond half a g the value stays at 1.
    input_WightShift_Left = x < 0 ? std::min(std::fabs(x) * 2, 1.0f) : 0.0f;
    input_WightShift_Right = x > 0 ? std::min(std::fabs(x) * 2, 1.0f) : 0.0f;
  } else if (platform_IsPC) {
    if (!in) return;
    input_Vertical = axis(*in, kVertical);
    input_Horizontal = axis(*in, kHorizontal);
    // Both brake axes must be read before the steering below, which tests them for 0 and may
    // overwrite them.
    input_BrakeLeft = axis(*in, kLeftBrake);
    input_BrakeRight = axis(*in, kRightBrake);
    // Steering pulls the brake on its side only while that side's own brake axis reads exactly 0.
    if (input_Horizontal > 0) {
      if (input_BrakeRight == 0) input_BrakeRight = input_Horizontal;
    } else {
      // Steering at -0.7 with the left brake axis at 0 gives a left brake of 0.7. Centred steering
      // also lands here and leaves the brake at zero.
      if (input_BrakeLeft == 0) input_BrakeLeft = -input_Horizontal;
    }
    input_WightShift_Left = axis(*in, kLeft);
    input_WightShift_Right = axis(*in, kRight);
  }
}

void InputManager::reflect(TypeBuilder<InputManager>& t) {
  using M = InputManager;
  t.field("platform_IsMobile", &M::platform_IsMobile)
      .field("platform_IsPC", &M::platform_IsPC)
      .field("input_WightShift_Left", &M::input_WightShift_Left)
      .field("input_WightShift_Right", &M::input_WightShift_Right)
      .field("input_BrakeRight", &M::input_BrakeRight)
      .field("input_BrakeLeft", &M::input_BrakeLeft)
      .field("input_Horizontal", &M::input_Horizontal)
      .field("input_Vertical", &M::input_Vertical)
      .field("inputMobileScript", &M::inputMobileScript)
      .field("acceleration", &M::acceleration)
      .field("panRight", &M::panRight)
      .field("panLeft", &M::panLeft)
      .field("panUp", &M::panUp)
      .field("panDown", &M::panDown)
      .field("acceleratorPedal", &M::acceleratorPedal)
      .field("resetCam", &M::resetCam);
  // The button handlers are registered under these strings, so renaming a method must leave its
  // string unchanged for whatever calls it by name.
  t.op("panLeft_ButtonDown", &M::panLeft_ButtonDown)
      .op("panLeft_ButtonUp", &M::panLeft_ButtonUp)
      .op("panRight_ButtonDown", &M::panRight_ButtonDown)
      .op("panRight_ButtonUp", &M::panRight_ButtonUp)
      .op("panUp_ButtonDown", &M::panUp_ButtonDown)
      .op("panUp_ButtonUp", &M::panUp_ButtonUp)
      .op("panDown_ButtonDown", &M::panDown_ButtonDown)
      .op("panDown_ButtonUp", &M::panDown_ButtonUp)
      .op("resetCam_ButtonDown", &M::resetCam_ButtonDown)
      .op("resetCam_ButtonUp", &M::resetCam_ButtonUp)
      .op("acceleratorPedal_ButtonDown", &M::acceleratorPedal_ButtonDown)
      .op("acceleratorPedal_ButtonUp", &M::acceleratorPedal_ButtonUp);
}

}  // namespace zephlan
