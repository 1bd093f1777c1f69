#pragma once
// Runs a World in a desktop window: opens the window, installs the renderer, then each frame pumps
// the events, advances the world by the real frame time (or a fixed one), lets the overlay draw over
// the scene, takes screenshots (F12, or a path and frame number from the command line), presents and
// waits for the target frame rate (QualitySettings::targetFrameRate when that service exists).
//
//   zl::WindowRunner runner(options);
//   runner.open();                               // throws PlatformError without a display
//   runner.window().setOverlay(&ui);             // optional
//   runner.window().addEventListener(...);       // input backend
//   runner.run(world);
//
// or WindowRunner::runMain(world, options, setup), which reports a PlatformError and returns 2.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/platform/FrameStats.hpp"
#include "engine/platform/Window.hpp"

namespace zl {

class Renderer;
class World;

struct RunOptions {
  WindowSettings window;
  int maxFrames = 0;                           // stop after this many frames; 0: until quit or close
  double fixedFrameTime = 0;                   // > 0: every frame advances exactly this (reproducible pictures)
  std::function<double(int)> frameTimeSource;  // set: frame i (from 0) advances by what it gives (replays)
  std::string screenshotPath;                  // PNG written after frame `screenshotFrame`
  int screenshotFrame = 1;                     // 1 = the first frame
  bool quitAfterScreenshot = false;
  std::vector<std::pair<int, std::string>> moreScreenshots;  // further pictures: after frame N, to PATH
  std::string screenshotDir;   // where F12 pictures go; "" = <persistent data>/screenshots
  int targetFrameRate = 60;    // used when the world has no QualitySettings service
  std::string frameStatsPath;  // set: every frame's times and their summary written there as JSON at exit
};

class WindowRunner {
 public:
  explicit WindowRunner(RunOptions options = {});
  ~WindowRunner();

  void open();  // the window and renderer; throws PlatformError
  // Frames until the world asks to quit, the window closes or maxFrames ran. Opens first if needed.
  // Returns the number of frames run. The renderer is removed from the world afterwards.
  int run(World& world);
  // open + setup + run; a PlatformError becomes its message on standard error and exit code 2.
  static int runMain(World& world, const RunOptions& options, const std::function<void(WindowRunner&)>& setup = {});

  Window& window();
  Renderer& renderer();
  bool isOpen() const { return window_ != nullptr; }
  const std::string& lastScreenshot() const { return lastScreenshot_; }
  const FrameStats& frameStats() const { return stats_; }  // the frames run so far
  int framesPresented() const { return presented_; }       // swapped to the screen, over every run

 private:
  class Present;
  class RenderStart;
  void writeFrameStats() const;
  RunOptions opt_;
  std::unique_ptr<Window> window_;
  std::unique_ptr<Renderer> renderer_;
  std::string lastScreenshot_;
  FrameStats stats_;
  int presented_ = 0;
};

}  // namespace zl
