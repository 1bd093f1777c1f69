/*
 * Holds the pose arithmetic and mouse handling behind a smoothed camera. LookAround shows the
 * order: fill a target and a displayed pose with SetFromTransform, let cameraMouseLook turn the
 * target, move the displayed pose after it with LerpTowards, then write that pose out with
 * UpdateTransform.
 */
#include "cameras/CameraState.hpp"

#include <algorithm>
#include <cmath>

#include "core/Zephlan.hpp"
#include "engine/input/Input.hpp"
#include "engine/math/Rotation.hpp"
#include "engine/scene/Transform.hpp"

namespace zephlan {

void CameraState::SetFromTransform(const Transform& t) {
  const Vec3 e = t.localEulerAngles();
  pitch = e.x;
  yaw = e.y;
  roll = e.z;
  const Vec3 p = t.localPosition();
  x = p.x;
  y = p.y;
  z = p.z;
}

void CameraState::Translate(Vec3 translation) {
  // Rotated by the pose first, so a forward step follows the view, pitch included.
  const Vec3 d = rotateVector(quatFromEuler(Vec3(pitch, yaw, roll)), translation);
  x += d.x;
  y += d.y;
  z += d.z;
}

void CameraState::LerpTowards(const CameraState& target, float positionLerpPct, float rotationLerpPct) {
  // Raw numbers, no wrapping: a target 10 degrees past 360 is reached by turning on, not back.
  auto lerp = [](float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); };
  yaw = lerp(yaw, target.yaw, rotationLerpPct);
  pitch = lerp(pitch, target.pitch, rotationLerpPct);
  roll = lerp(roll, target.roll, rotationLerpPct);
  x = lerp(x, target.x, positionLerpPct);
  y = lerp(y, target.y, positionLerpPct);
  z = lerp(z, target.z, positionLerpPct);
}

void CameraState::UpdateTransform(Transform& t) const {
  t.setLocalEulerAngles(Vec3(pitch, yaw, roll));
  t.setLocalPosition(Vec3(x, y, z));
}

float cameraLerpFactor(float lerpTime, float dt) {
  // ln(1 - 0.99) in single precision: 99% of the gap after lerpTime seconds.
  const float ln01 = std::log(1.0f - 0.99f);
  // When dt is half of lerpTime this gives 0.9; two such steps leave 0.1 * 0.1 = 0.01 of the gap,
  // the same as one full step. lerpTime must be above zero.
  return 1.0f - std::exp((ln01 / lerpTime) * dt);
}

Curve defaultMouseSensitivityCurve() { return Curve({{0, 0.5f, 0, 5}, {1, 2.5f, 0, 0}}); }

void cameraMouseLook(Input& input, CameraState& target, const Curve& sensitivity, bool invertY) {
  if (input.getMouseButtonDown(1)) input.setPointerLocked(true);
  if (input.getMouseButtonUp(1)) {
    input.setPointerVisible(true);
    input.setPointerLocked(false);
  }
  // Press and release are handled before this return, so the pointer is freed even though the
  // button is no longer held.
  if (!input.getMouseButton(1)) return;
  // Positive pitch looks down, hence the minus sign for the normal direction.
  const Vec2 m(input.getAxis("Mouse X"), input.getAxis("Mouse Y") * (invertY ? 1.0f : -1.0f));
  const float f = sensitivity.evaluate(std::sqrt(m.x * m.x + m.y * m.y));
  target.yaw += f * m.x;
  target.pitch += f * m.y;
}

}  // namespace zephlan
