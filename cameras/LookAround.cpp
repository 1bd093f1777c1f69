#include "cameras/LookAround.hpp"

#include "core/Zephlan.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/Camera.hpp"
#include "engine/scene/World.hpp"
#include "input/InputManager.hpp"
#include "session/MainMenuController.hpp"

namespace zephlan {

LookAround::LookAround() : mouseSensitivityCurve(defaultMouseSensitivityCurve()) {}

void LookAround::onEnable() {
  m_TargetCameraState.SetFromTransform(transform());
  m_InterpolatingCameraState.SetFromTransform(transform());
}

void LookAround::onStart() {
  if (Object* hub = world().findWithTag("mainMenu")) {
    mainMenuController = hub->ref();
    if (auto* c = hub->getComponent<MainMenuController>()) mainMenuControllerScript = c->ref<MainMenuController>();
    if (auto* im = hub->getComponent<InputManager>()) inputMangerScript = im->ref<InputManager>();
  }
}

void LookAround::onUpdate() {
  if (MainMenuController* hub = mainMenuControllerScript.get(); hub && hub->isSlewMode) return;
  if (InputManager* im = inputMangerScript.get(); im && im->platform_IsMobile) return;
  // Several cameras carry a free look; only the one on screen follows the mouse, so switching views
  // does not show a camera that was turned unseen.
  Input* in = world().service<Input>();
  if (!in) return;
  if (Camera* own = object().getComponent<Camera>(); own && !own->enabled()) {
    // A view switched away while the button was held still gives the pointer back on release.
    if (in->getMouseButtonUp(1)) {
      in->setPointerVisible(true);
      in->setPointerLocked(false);
    }
    return;
  }
  cameraMouseLook(*in, m_TargetCameraState, mouseSensitivityCurve, invertY);
  const float p = cameraLerpFactor(rotationLerpTime, static_cast<float>(world().time.dt()));
  m_InterpolatingCameraState.LerpTowards(m_TargetCameraState, 0, p);
  m_InterpolatingCameraState.UpdateTransform(transform());
}

void LookAround::reflect(TypeBuilder<LookAround>& t) {
  t.field("mouseSensitivityCurve", &LookAround::mouseSensitivityCurve)
      .field("rotationLerpTime", &LookAround::rotationLerpTime)
      .field("invertY", &LookAround::invertY);
}

}  // namespace zephlan
