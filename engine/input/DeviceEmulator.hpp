#pragma once
// A phone on the desktop: device tilt (acceleration) and gyroscope attitude from held keys, so every
// mobile path can be flown here. The emulated device starts flat, face up; held keys tilt it at `rate`
// and, when let go, the tilt springs back to level at the same rate (like a stick); the turn about the
// vertical stays where it was left. Writes the Input service only while it moves, so an input script's
// tilt and attitude stay in force until the keys are used.
//
// Device frame: x to the right of the screen, y toward its top, z out of the screen (right-handed).
// Attitude = Rz(yaw) * Rx(pitch) * Ry(roll); acceleration = gravity seen in the device frame, in g:
// flat gives (0, 0, -1), rolled right by r gives x = sin r (the weight shift to the right).
//
// Keys (top row digits, free of every flight and camera key):
//   1 / 2  roll left / right      3 / 4  tilt the top edge down / up      5 / 6  turn left / right
//   0      level and face forward again
#include "engine/input/Input.hpp"
#include "engine/input/InputSource.hpp"

namespace zl {

class DeviceEmulator : public InputSource {
 public:
  struct Keys {
    Key rollLeft = Key::Alpha1, rollRight = Key::Alpha2;
    Key pitchDown = Key::Alpha3, pitchUp = Key::Alpha4;
    Key yawLeft = Key::Alpha5, yawRight = Key::Alpha6;
    Key level = Key::Alpha0;
  };
  Keys keys;
  float rate = 60;     // degrees per second
  float maxTilt = 80;  // degrees of roll or pitch

  float roll = 0, pitch = 0, yaw = 0;  // degrees

  void feed(Input& input, const InputFrame& frame) override;
  Vec3 acceleration() const;
  Quat attitude() const;

 private:
  bool first_ = true;
};

}  // namespace zl
