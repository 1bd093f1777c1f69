#pragma once
// Every window frame's time, split into the CPU update (input, physics, components, tasks), the render
// submit (the renderer and the overlay issuing their GL work), the swap wait (presenting, which under a
// software rasteriser is where the pixels are filled) and the limiter's sleep; with a summary (mean
// FPS, median, 99th percentile, worst, frames over 33 ms) and a JSON report for benchmarks.
#include <cstddef>
#include <string>
#include <vector>

namespace zl {

struct FrameTiming {
  double updateMs = 0;
  double renderMs = 0;
  double swapMs = 0;
  double sleepMs = 0;
  double totalMs = 0;  // from this frame's start to the next one's
  // What the renderer drew, to tell fill from geometry.
  size_t triangles = 0, drawCalls = 0, billboards = 0;
  int sceneWidth = 0, sceneHeight = 0;
};

struct FrameSummary {
  size_t frames = 0;
  double meanFps = 0;  // frames over the time they took
  double medianMs = 0, p99Ms = 0, worstMs = 0;
  size_t over33Ms = 0;  // frames that missed 30 FPS
};

class FrameStats {
 public:
  // Milliseconds since the process started (its static initialisation, as near to launch as a program
  // can see).
  static double sinceLaunchMs();
  // The process's peak resident memory so far, MB.
  static double peakMemoryMb();

  void add(const FrameTiming& t) {
    if (frames_.empty()) firstFrameMs_ = sinceLaunchMs();
    frames_.push_back(t);
  }
  double firstFrameMs() const { return firstFrameMs_; }  // from launch to the end of the first frame
  const std::vector<FrameTiming>& frames() const { return frames_; }
  // Over the frames from `skip` on: the first frame of a window carries one-off uploads and shader
  // builds that a player sees as the loading screen, not as a stutter.
  FrameSummary summary(size_t skip = 1) const;
  // {"summary": {..., "firstFrameMs", "peakMemoryMb"}, "frames": [{"update", "render", "swap", "sleep", "total",
  // "triangles", "drawCalls", "billboards", "scene": [w, h]}, ...]}, times in ms. False with `error` set when the file
  // cannot be written.
  bool write(const std::string& path, std::string* error = nullptr) const;

 private:
  std::vector<FrameTiming> frames_;
  double firstFrameMs_ = 0;
};

}  // namespace zl
