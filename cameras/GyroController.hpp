#pragma once
// Turns its object with the device's gyroscope, where there is one (on the desktop, the mobile
// emulation's): each frame the attitude, corrected from the device's frame to the scene's, becomes the
// object's local rotation. Decides at start whether it runs.
#include "core/Zephlan.hpp"
#include "engine/math/MathTypes.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zl {
class Input;
}  // namespace zl

namespace zephlan {

class GyroController : public Component {
 public:
  bool gyroEnabled = false;           // the gyroscope was found and switched on
  Quat gyroAttitudeQuat{0, 0, 0, 0};  // the converted attitude of the last frame
  Vec3 gyroAttitude{0, 0, 0};         // its Euler angles, [0, 360)
  Quat rot{0, 0, 0, 0};               // first correction: a half turn about z, set when switched on
  Quat adjustRot{0, 0, 0, 0};         // second correction: a quarter turn about x, set at start

  void onStart() override;
  void onUpdate() override;
  static void reflect(TypeBuilder<GyroController>& t);

 private:
  bool enableGyro();
  Input* gyro = nullptr;  // the device's gyroscope (the Input service lives as long as the world)
};

}  // namespace zephlan
