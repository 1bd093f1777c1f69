#pragma once
// A camera pose as plain numbers (angles in degrees, never wrapped, so a view turned past 360 keeps
// turning the same way), with the moves the free cameras make on it; and the helpers those cameras
// share: the frame-rate independent smoothing factor and the right-button mouse look.
#include "core/Zephlan.hpp"
#include "engine/math/Curve.hpp"
#include "engine/math/MathTypes.hpp"

namespace zl {
class Input;
class Transform;
}  // namespace zl

namespace zephlan {

class CameraState {
 public:
  float yaw = 0, pitch = 0, roll = 0;  // degrees about the local up, right and forward axes
  float x = 0, y = 0, z = 0;           // local position, m

  void SetFromTransform(const Transform& t);  // local Euler angles (read back in [0, 360)) and position
  void Translate(Vec3 translation);           // along this pose's own axes
  void LerpTowards(const CameraState& target, float positionLerpPct, float rotationLerpPct);
  void UpdateTransform(Transform& t) const;
};

// Fraction of the remaining gap to close this frame so that 99% of it is closed after `lerpTime` seconds,
// whatever the frame rate.
float cameraLerpFactor(float lerpTime, float dt);

// The default turn factor by mouse movement: 0.5 at rest, rising steeply to 2.5 at a movement of 1.
Curve defaultMouseSensitivityCurve();

// Right mouse button: lock the pointer on press, show and free it on release, and while held turn the
// target pose by the frame's "Mouse X" / "Mouse Y" (moving the mouse up looks up unless invertY).
void cameraMouseLook(Input& input, CameraState& target, const Curve& sensitivity, bool invertY);

}  // namespace zephlan
