/*
 * Turns an object by the on-screen buttons that an input component reports. Start looks the
 * component up on the tagged hub and stores the current angles, and each update reads it. Without
 * that component or an active camera the buttons do nothing, but roll is still cleared.
 */
#include "cameras/CameraRotator.hpp"

#include "core/Zephlan.hpp"
#include "engine/render/Camera.hpp"
#include "engine/scene/World.hpp"
#include "input/InputManager.hpp"

namespace zephlan {

void CameraRotator::onStart() {
  if (Object* hub = world().findWithTag("mainMenu")) {
    mainMenuController = hub->ref();
    if (auto* im = hub->getComponent<InputManager>()) inputMangerScript = im->ref<InputManager>();
  }
  initialCamRotation = transform().localEulerAngles();
}

void CameraRotator::onUpdate() {
  Transform& t = transform();
  Camera* cam = cameraToRotate.get();
  InputManager* in = inputMangerScript.get();
  if (cam && cam->isActiveAndEnabled() && in) {
    const float s = rotationSpeed * static_cast<float>(world().time.dt());
    // Every held button applies its turn, so opposite buttons held together cancel.
    if (in->panRight) t.rotate(Vec3(0, 1, 0), s, Space::Self);
    if (in->panLeft) t.rotate(Vec3(0, 1, 0), -s, Space::Self);
    if (in->panDown) t.rotate(Vec3(1, 0, 0), s, Space::Self);
    if (in->panUp) t.rotate(Vec3(1, 0, 0), -s, Space::Self);
    // Comes after the turns, so a reset wins over pan buttons held in the same frame.
    if (in->resetCam) t.setLocalEulerAngles(initialCamRotation);
  }
  // Yaw about the object's own up axis builds up roll once it is pitched, so z is zeroed on every
  // update.
  const Vec3 e = t.localEulerAngles();
  t.setLocalEulerAngles(Vec3(e.x, e.y, 0));
}

void CameraRotator::reflect(TypeBuilder<CameraRotator>& t) {
  t.field("rotationSpeed", &CameraRotator::rotationSpeed)
      .field("cameraToRotate", &CameraRotator::cameraToRotate)
      .field("initialCamRotation", &CameraRotator::initialCamRotation);
}

}  // namespace zephlan
