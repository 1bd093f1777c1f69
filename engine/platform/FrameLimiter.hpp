#pragma once
// Paces frames to a target rate by sleeping out the rest of each frame's time slot.
#include <chrono>

namespace zl {

class FrameLimiter {
 public:
  // Waits until 1/targetFps after the previous call returned; no wait for a target of 0 or below.
  void wait(int targetFps);

 private:
  std::chrono::steady_clock::time_point next_{};
};

}  // namespace zl
