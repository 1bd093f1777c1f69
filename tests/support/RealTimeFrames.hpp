#pragma once
// Frames of a World run in real time, for tests that wait on something outside the frame (a web reply
// from a loopback server, a transfer's time-out): 1/60 s of frame time each, with a little real time
// between them, until a condition holds or a real-time limit passes.
#include <chrono>
#include <thread>

#include "engine/scene/World.hpp"

namespace zltest {

struct RealTimeFrames {
  bool done = false;   // the condition held before the limit
  int frames = 0;      // frames run while it did not
  double seconds = 0;  // real time they took

  // A frame that waits on the network shows as few frames for the time passed. Ten a second is far below
  // what even a loaded machine runs (each frame is a poll and a short pause), and far above a frame that
  // waits out a transfer or a time-out.
  bool framesKeptRunning() const { return frames >= static_cast<int>(seconds * 10); }
};

template <class Pred>
RealTimeFrames framesUntil(zl::World& world, Pred done, double limitSeconds = 5,
                           std::chrono::microseconds pause = std::chrono::milliseconds(1)) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  RealTimeFrames run;
  auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
  while (!(run.done = done()) && elapsed() < limitSeconds) {
    world.frame(1.0 / 60);
    ++run.frames;
    std::this_thread::sleep_for(pause);
  }
  run.seconds = elapsed();
  return run;
}

}  // namespace zltest
