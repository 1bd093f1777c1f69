#pragma once
// Frame time with a cap, and the fixed-step accumulator that decides how many physics steps a frame runs.
namespace zl {

class FrameClock {
 public:
  static constexpr double kFixedStep = 0.02;
  static constexpr double kMaxFrameTime = 1.0 / 3.0;

  double fixedStep = kFixedStep;
  double maxFrameTime = kMaxFrameTime;
  int maxStepsPerFrame = 17;  // enough for a capped frame at the fixed step

  // Takes the real time of the last frame; returns the (capped) frame time and sets `steps`.
  double beginFrame(double realDt, int& steps) {
    double dt = realDt < 0 ? 0 : (realDt > maxFrameTime ? maxFrameTime : realDt);
    accumulator_ += dt;
    steps = 0;
    // A small tolerance so 0.02 + 0.02 + 0.01 in floating point still yields whole steps.
    while (accumulator_ + 1e-9 >= fixedStep && steps < maxStepsPerFrame) {
      accumulator_ -= fixedStep;
      ++steps;
    }
    if (accumulator_ < 0) accumulator_ = 0;
    return dt;
  }
  double accumulator() const { return accumulator_; }
  void reset() { accumulator_ = 0; }
  void setAccumulator(double a) { accumulator_ = a; }  // replays

 private:
  double accumulator_ = 0;
};

}  // namespace zl
