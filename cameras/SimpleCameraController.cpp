/*
 * Flies a camera through two states: input moves the target state at once, while the interpolating
 * state chases it and is the one written to the transform. The start step looks up the menu hub,
 * whose isSlewMode picks the branch taken in each update. Outside slew mode both states are
 * reloaded from the transform, so neither holds a stale pose when slewing begins.
 */
#include "cameras/SimpleCameraController.hpp"

#include <cmath>

#include "core/Zephlan.hpp"
#include "engine/input/Input.hpp"
#include "engine/scene/World.hpp"
#include "session/MainMenuController.hpp"

namespace zephlan {

SimpleCameraController::SimpleCameraController() : mouseSensitivityCurve(defaultMouseSensitivityCurve()) {}

// Both states start equal, so the first interpolation has no gap to close from a default pose.
void SimpleCameraController::onEnable() {
  m_TargetCameraState.SetFromTransform(transform());
  m_InterpolatingCameraState.SetFromTransform(transform());
}

void SimpleCameraController::onStart() {
  if (Object* hub = world().findWithTag("mainMenu")) {
    mainMenuController = hub->ref();
    if (auto* c = hub->getComponent<MainMenuController>()) mainMenuControllerScript = c->ref<MainMenuController>();
  }
}

Vec3 SimpleCameraController::GetInputTranslationDirection(const Input& input) const {
  // Opposite keys cancel; a diagonal is not normalised.
  Vec3 d(0);
  if (input.getKey(Key::W)) d += Vec3(0, 0, 1);
  if (input.getKey(Key::S)) d += Vec3(0, 0, -1);
  if (input.getKey(Key::A)) d += Vec3(-1, 0, 0);
  if (input.getKey(Key::D)) d += Vec3(1, 0, 0);
  if (input.getKey(Key::Q)) d += Vec3(0, -1, 0);
  if (input.getKey(Key::E)) d += Vec3(0, 1, 0);
  return d;
}

void SimpleCameraController::onUpdate() {
  MainMenuController* hub = mainMenuControllerScript.get();
  Input* in = world().service<Input>();
  if (hub && hub->isSlewMode && in) {
    const float dt = static_cast<float>(world().time.dt());
    cameraMouseLook(*in, m_TargetCameraState, mouseSensitivityCurve, invertY);
    Vec3 t = GetInputTranslationDirection(*in) * dt;
    if (in->getKey(Key::LeftShift)) t *= 10.0f;
    // The wheel is read before the power is taken, so a scroll counts in the same frame. At the
    // default boost of 3.5 the factor is about 11.3, or 113 with Left Shift; one wheel unit
    // multiplies it by 2^0.2, about 1.15.
    boost += in->mouseScrollDelta() * 0.2f;
    t *= std::pow(2.0f, boost);
    m_TargetCameraState.Translate(t);
    const float pp = cameraLerpFactor(positionLerpTime, dt);
    const float pr = cameraLerpFactor(rotationLerpTime, dt);
    m_InterpolatingCameraState.LerpTowards(m_TargetCameraState, pp, pr);
    m_InterpolatingCameraState.UpdateTransform(transform());
  }
  // With slew mode on but no Input service, neither branch runs and both states keep their last
  // values.
  if (!hub || !hub->isSlewMode) {
    // Follow wherever others put the object, so slewing starts from the view of the moment.
    m_TargetCameraState.SetFromTransform(transform());
    m_InterpolatingCameraState.SetFromTransform(transform());
  }
}

void SimpleCameraController::reflect(TypeBuilder<SimpleCameraController>& t) {
  using M = SimpleCameraController;
  t.field("boost", &M::boost)
      .field("positionLerpTime", &M::positionLerpTime)
      .field("mouseSensitivityCurve", &M::mouseSensitivityCurve)
      .field("rotationLerpTime", &M::rotationLerpTime)
      .field("invertY", &M::invertY);
}

}  // namespace zephlan
