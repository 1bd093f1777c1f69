#include "cameras/GyroController.hpp"

#include "core/Zephlan.hpp"
#include "engine/input/Input.hpp"
#include "engine/math/Rotation.hpp"
#include "engine/scene/World.hpp"

namespace zephlan {

void GyroController::onStart() {
  gyroEnabled = enableGyro();
  adjustRot = quatFromEuler(Vec3(90, 0, 0));
}

bool GyroController::enableGyro() {
  Input* in = world().service<Input>();
  if (!in || !in->gyroEnabled) return false;
  gyro = in;
  rot = Quat(0, 0, 0, 1);  // (w, x, y, z): half a turn about z
  return true;
}

void GyroController::onUpdate() {
  if (!gyroEnabled || !gyro) return;
  const Quat q = gyro->gyroAttitude() * rot * adjustRot;
  gyroAttitudeQuat = q;
  gyroAttitude = eulerFromQuat(q);
  // The device reports about its own axes; y and z trade places on the way into the scene's.
  transform().setLocalEulerAngles(Vec3(gyroAttitude.x, gyroAttitude.z, gyroAttitude.y));
}

void GyroController::reflect(TypeBuilder<GyroController>& t) {
  t.field("gyroEnabled", &GyroController::gyroEnabled).field("gyroAttitude", &GyroController::gyroAttitude);
}

}  // namespace zephlan
