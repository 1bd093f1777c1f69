#include "engine/platform/FrameLimiter.hpp"

#include <thread>

namespace zl {

void FrameLimiter::wait(int targetFps) {
  using clock = std::chrono::steady_clock;
  auto now = clock::now();
  if (targetFps <= 0) {
    next_ = now;
    return;
  }
  auto slot = std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / targetFps));
  // A frame that ran long starts a fresh schedule instead of racing to catch up.
  if (next_ == clock::time_point{} || now - next_ > slot) next_ = now;
  next_ += slot;
  std::this_thread::sleep_until(next_);
}

}  // namespace zl
