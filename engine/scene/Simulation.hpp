#pragma once
// Drives a World without a window at a fixed frame time: what headless runs, tests and benchmarks use.
#include <cstdint>

#include "engine/scene/World.hpp"

namespace zl {

class Simulation {
 public:
  explicit Simulation(World& world, double frameTime = 1.0 / 60.0) : world_(world), frameTime_(frameTime) {}
  void step() { world_.frame(frameTime_); }
  void steps(uint64_t frames) {
    for (uint64_t i = 0; i < frames && !world_.quitRequested; ++i) step();
  }
  void simulate(double seconds) { steps(static_cast<uint64_t>(seconds / frameTime_ + 0.5)); }
  double frameTime() const { return frameTime_; }

 private:
  World& world_;
  double frameTime_;
};

}  // namespace zl
