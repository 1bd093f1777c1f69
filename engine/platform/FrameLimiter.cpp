#include "engine/platform/FrameLimiter.hpp"

#include <thread>

namespace zl {

FrameLimiter::Clock::time_point FrameLimiter::plan(Clock::time_point now, Clock::time_point& next,
                                                   Clock::duration slot) {
  if (next == Clock::time_point{} || now - next >= slot) {
    // The first frame, or one late by a whole slot: no sleep, and the schedule starts again from now.
    next = now + slot;
    return now;
  }
  Clock::time_point wake = next;  // on time: sleep to the slot's end; a little late: wake is past, no sleep
  next += slot;
  return wake;
}

FrameLimiter::Clock::duration FrameLimiter::wait(int targetFps, const std::function<void(Clock::time_point)>& spare) {
  auto now = Clock::now();
  if (targetFps <= 0) {
    next_ = Clock::time_point{};
    return Clock::duration::zero();
  }
  auto slot = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / targetFps));
  auto wake = plan(now, next_, slot);
  if (wake <= now) return Clock::duration::zero();
  if (spare) spare(wake);
  std::this_thread::sleep_until(wake);
  return Clock::now() - now;
}

}  // namespace zl
