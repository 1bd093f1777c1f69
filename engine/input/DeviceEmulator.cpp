#include "engine/input/DeviceEmulator.hpp"

#include <algorithm>
#include <cmath>

namespace zl {

namespace {
float springToZero(float v, float step) { return std::fabs(v) <= step ? 0.0f : v - std::copysign(step, v); }
}  // namespace

void DeviceEmulator::feed(Input& input, const InputFrame& frame) {
  float step = rate * static_cast<float>(frame.dt);
  float r0 = roll, p0 = pitch, y0 = yaw;
  auto axis = [&](Key neg, Key pos) { return (input.getKey(pos) ? 1.0f : 0.0f) - (input.getKey(neg) ? 1.0f : 0.0f); };
  float dr = axis(keys.rollLeft, keys.rollRight), dp = axis(keys.pitchUp, keys.pitchDown),
        dy = axis(keys.yawRight, keys.yawLeft);
  roll = dr != 0 ? std::clamp(roll + dr * step, -maxTilt, maxTilt) : springToZero(roll, step);
  // Tilting the top edge down turns the device about +x the negative way.
  pitch = dp != 0 ? std::clamp(pitch - dp * step, -maxTilt, maxTilt) : springToZero(pitch, step);
  yaw += dy * step;
  if (input.getKeyDown(keys.level)) roll = pitch = yaw = 0;
  input.gyroEnabled = true;
  if (first_ || roll != r0 || pitch != p0 || yaw != y0) {
    input.setAcceleration(acceleration());
    input.setGyroAttitude(attitude());
  }
  first_ = false;
}

Quat DeviceEmulator::attitude() const {
  return glm::angleAxis(yaw * kDeg2Rad, Vec3(0, 0, 1)) * glm::angleAxis(pitch * kDeg2Rad, Vec3(1, 0, 0)) *
         glm::angleAxis(roll * kDeg2Rad, Vec3(0, 1, 0));
}

Vec3 DeviceEmulator::acceleration() const {
  // Gravity points down the world's z when the device lies flat; seen from the device it turns the other way.
  return glm::conjugate(attitude()) * Vec3(0, 0, -1);
}

}  // namespace zl
