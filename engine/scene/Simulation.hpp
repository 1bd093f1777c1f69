#pragma once
// Drives a World without a window at a fixed frame time: what headless runs, tests and benchmarks use.
#include <cmath>
#include <cstdint>
#include <functional>

#include "engine/scene/World.hpp"

namespace zl {

class Simulation {
 public:
  explicit Simulation(World& world, double frameTime = 1.0 / 60.0) : world_(world), frameTime_(frameTime) {}

  // One frame; then `afterFrame`, where a caller can push the world between frames (a test's own forcing).
  void step() {
    world_.frame(frameTime_);
    ++frames_;
    if (afterFrame) afterFrame();
  }
  // Stops early when the world asks to quit.
  void steps(uint64_t frames) {
    for (uint64_t i = 0; i < frames && !world_.quitRequested; ++i) step();
  }
  // As many frames as fit in `seconds`, rounded to the nearest.
  void simulate(double seconds) { steps(framesIn(seconds)); }
  // Frames until `done()` holds (checked before each frame) or `limitSeconds` have passed; true if it held.
  template <class Done>
  bool runUntil(Done done, double limitSeconds) {
    for (uint64_t end = frames_ + framesIn(limitSeconds); frames_ < end && !world_.quitRequested; step())
      if (done()) return true;
    return done();
  }

  double frameTime() const { return frameTime_; }
  uint64_t frames() const { return frames_; }                   // frames stepped so far
  double time() const { return double(frames_) * frameTime_; }  // simulated seconds so far
  World& world() { return world_; }

  std::function<void()> afterFrame;

 private:
  uint64_t framesIn(double seconds) const {
    return seconds > 0 ? static_cast<uint64_t>(std::llround(seconds / frameTime_)) : 0;
  }
  World& world_;
  double frameTime_;
  uint64_t frames_ = 0;
};

}  // namespace zl
