#pragma once
// Something that feeds the Input service once per frame: a window's device events, an input script,
// the mobile-device emulation. The InputSystem calls its sources in the order they were added.
#include <cstdint>

namespace zl {

class Input;

struct InputFrame {
  double dt = 0;       // this frame's frame time
  double time = 0;     // world time at the end of this frame (what components will read)
  uint64_t frame = 0;  // this frame's number, from 1
};

class InputSource {
 public:
  virtual ~InputSource() = default;
  // After Input::beginFrame() and before Input::update(): apply what happened since the last frame.
  virtual void feed(Input& input, const InputFrame& frame) = 0;
  // After the frame's components ran: push pointer lock and visibility back to the device.
  virtual void afterFrame(Input&) {}
};

}  // namespace zl
