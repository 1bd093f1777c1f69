#include "engine/platform/WindowRunner.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "engine/loop/Log.hpp"
#include "engine/loop/Paths.hpp"
#include "engine/platform/FrameLimiter.hpp"
#include "engine/platform/Overlay.hpp"
#include "engine/platform/PlatformError.hpp"
#include "engine/render/QualitySettings.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/scene/World.hpp"

namespace zl {

// Runs first in the render step: where the frame's update ends and its render begins. Presents the
// frame before, drawn and flushed at the end of its own step (see run), once this frame is gathered.
class WindowRunner::RenderStart : public WorldSystem {
 public:
  RenderStart(Window& w, int& presented) : window_(w), presented_(presented) {}
  std::chrono::steady_clock::time_point at;
  bool pending = false;  // a frame drawn and flushed, not yet presented
  double swapMs = 0;     // this frame's wait for the one before and its present

  void render(World&) override { at = std::chrono::steady_clock::now(); }
  void presentPending() {
    if (!pending) return;
    auto from = std::chrono::steady_clock::now();
    pending = false;
    window_.swap();
    ++presented_;
    swapMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
  }

 private:
  Window& window_;
  int& presented_;
};

// Runs in the render step after the renderer: the overlay over the scene, then the screenshots,
// so pictures show what the player sees.
class WindowRunner::Present : public WorldSystem {
 public:
  Present(WindowRunner& r) : r_(r) {}
  int frameNumber = 0;
  bool shotTaken = false;
  RenderStart* before = nullptr;

  std::chrono::steady_clock::time_point renderEnd;

  void render(World& world) override {
    struct Mark {
      std::chrono::steady_clock::time_point& at;
      ~Mark() { at = std::chrono::steady_clock::now(); }
    } mark{renderEnd};
    Window& w = *r_.window_;
    if (before) before->presentPending();  // the renderer did not draw: the frame before goes now
    if (Overlay* o = w.overlay()) o->draw(world, w.drawableWidth(), w.drawableHeight());
    const RunOptions& opt = r_.opt_;
    if (!opt.screenshotPath.empty() && frameNumber == opt.screenshotFrame) {
      if (w.readPixels().savePng(opt.screenshotPath)) r_.lastScreenshot_ = opt.screenshotPath;
      shotTaken = true;
    }
    for (const auto& [frame, path] : opt.moreScreenshots)
      if (frame == frameNumber && w.readPixels().savePng(path)) r_.lastScreenshot_ = path;
    if (w.screenshotRequested()) {
      std::filesystem::path dir = opt.screenshotDir.empty()
                                      ? std::filesystem::path(Paths::persistentDataPath()) / "screenshots"
                                      : std::filesystem::path(opt.screenshotDir);
      std::error_code ec;
      std::filesystem::create_directories(dir, ec);
      std::time_t t = std::time(nullptr);
      char stamp[32];
      std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&t));
      auto path = (dir / ("screenshot-" + std::string(stamp) + "-" + std::to_string(frameNumber) + ".png")).string();
      if (w.readPixels().savePng(path)) r_.lastScreenshot_ = path;
    }
  }

 private:
  WindowRunner& r_;
};

WindowRunner::WindowRunner(RunOptions options) : opt_(std::move(options)) {}

WindowRunner::~WindowRunner() {
  renderer_.reset();  // its GL objects go before the context
  window_.reset();
}

void WindowRunner::open() {
  if (window_) return;
  window_ = std::make_unique<Window>(opt_.window);
  try {
    renderer_ = std::make_unique<Renderer>();
  } catch (const std::exception& e) {
    window_.reset();
    throw PlatformError(e.what());
  }
}

Window& WindowRunner::window() {
  if (!window_) throw PlatformError("the window is not open");
  return *window_;
}

Renderer& WindowRunner::renderer() {
  if (!renderer_) throw PlatformError("the window is not open");
  return *renderer_;
}

int WindowRunner::run(World& world) {
  open();
  Present present(*this);
  // The software rasteriser fills a frame on its own threads once the frame is flushed, and a swap
  // waits for that fill. So a frame is flushed when drawn and swapped only once the next one is
  // updated and gathered: its fill runs alongside the frame limiter's sleep, the next frame's update
  // and its gather, as on a GPU. Pictures and screenshots are the same. A frame filled within its slot
  // is presented during the limiter's sleep (below), so only a frame that fills late reaches the screen
  // at the next frame's gather.
  RenderStart renderStart(*window_, presented_);
  present.before = &renderStart;
  world.addSystem(&renderStart);
  world.addSystem(renderer_.get());
  // The renderer gathers the frame without GL first: the frame before is presented only then.
  renderer_->setBeforeDraw([&] { renderStart.presentPending(); });
  world.addSystem(&present);
  auto detach = [&] {
    renderStart.presentPending();  // the last frame drawn reaches the screen
    world.removeSystem(&present);
    renderer_->setBeforeDraw({});
    world.removeSystem(renderer_.get());
    world.removeSystem(&renderStart);
  };
  FrameLimiter limiter;
  using clock = std::chrono::steady_clock;
  auto ms = [](clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  auto last = clock::now();
  int frames = 0;
  try {
    while (!world.quitRequested) {
      auto start = clock::now();
      if (!window_->pumpEvents()) break;
      auto now = clock::now();
      double dt = opt_.frameTimeSource      ? opt_.frameTimeSource(frames)
                  : opt_.fixedFrameTime > 0 ? opt_.fixedFrameTime
                  : frames == 0             ? 1.0 / 60
                                            : std::chrono::duration<double>(now - last).count();
      last = now;
      renderer_->setTargetSize(window_->drawableWidth(), window_->drawableHeight());
      present.frameNumber = frames + 1;
      renderStart.at = present.renderEnd = clock::time_point{};
      renderStart.swapMs = 0;
      world.frame(dt);
      auto framed = clock::now();
      // A frame that rendered nothing (the world quit first) counts all its work as update.
      bool rendered = renderStart.at != clock::time_point{} && present.renderEnd != clock::time_point{};
      if (rendered) {
        window_->flush();
        renderStart.pending = true;
      }
      auto flushed = clock::now();
      ++frames;
      FrameTiming t;
      t.renderMs = rendered ? ms(present.renderEnd - renderStart.at) - renderStart.swapMs : 0;
      t.swapMs = renderStart.swapMs + ms(flushed - framed);
      t.updateMs = ms(framed - start) - t.renderMs - renderStart.swapMs;
      const RenderStats& rs = renderer_->stats();
      t.triangles = rs.triangles;
      t.drawCalls = rs.drawCalls;
      t.billboards = rs.billboards;
      t.sceneWidth = rs.sceneWidth;
      t.sceneHeight = rs.sceneHeight;
      bool done = (opt_.maxFrames > 0 && frames >= opt_.maxFrames) || (opt_.quitAfterScreenshot && present.shotTaken);
      if (!done) {
        auto* q = world.service<QualitySettings>();
        // With time to spare, the frame goes to the screen as soon as it is filled rather than at the next
        // frame's gather, so it is shown no later than before. That present counts as sleep.
        t.sleepMs = ms(limiter.wait(q ? q->targetFrameRate : opt_.targetFrameRate, [&](clock::time_point wake) {
          if (renderStart.pending && window_->waitDrawn(wake)) renderStart.presentPending();
        }));
      }
      t.totalMs = ms(clock::now() - start);
      stats_.add(t);
      if (done) break;
    }
  } catch (...) {
    detach();
    writeFrameStats();
    throw;
  }
  detach();
  writeFrameStats();
  return frames;
}

void WindowRunner::writeFrameStats() const {
  if (opt_.frameStatsPath.empty()) return;
  std::string error;
  if (!stats_.write(opt_.frameStatsPath, &error)) Log::error(error);
}

int WindowRunner::runMain(World& world, const RunOptions& options, const std::function<void(WindowRunner&)>& setup) {
  try {
    WindowRunner runner(options);
    runner.open();
    if (setup) setup(runner);
    runner.run(world);
    return 0;
  } catch (const PlatformError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 2;
  }
}

}  // namespace zl
