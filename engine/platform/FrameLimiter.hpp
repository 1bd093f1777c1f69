#pragma once
// Paces frames to a target rate: a frame that finishes early sleeps to the end of its time slot, a late
// one does not sleep at all. Slots follow one another on the monotonic clock, so a frame that runs a
// little long is made up by the next (the mean rate holds); one that runs a whole slot or more late
// starts a fresh schedule instead of racing to catch up.
#include <chrono>
#include <functional>

namespace zl {

class FrameLimiter {
 public:
  using Clock = std::chrono::steady_clock;

  // Sleeps until the end of this frame's slot at 1/targetFps; no wait for a target of 0 or below.
  // `spare`, when given, runs first with the wake time, only when there is time to sleep. Returns the
  // time from the call to the wake.
  Clock::duration wait(int targetFps, const std::function<void(Clock::time_point)>& spare = {});

  // The pacing decision without the sleep: given the time now, the end of this frame's slot (`next`,
  // the epoch for the first frame) and the slot length, returns when to wake (`now` or earlier: do not
  // sleep) and moves `next` to the end of the following slot.
  static Clock::time_point plan(Clock::time_point now, Clock::time_point& next, Clock::duration slot);

 private:
  Clock::time_point next_{};
};

}  // namespace zl
