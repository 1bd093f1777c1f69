// Renders the generated test landscape in a real window (Xvfb in CI) and checks the pictures.
// Skips when no display can be opened. Pictures are written to the build's test-output folder.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "engine/loop/Log.hpp"
#include "engine/platform/Overlay.hpp"
#include "engine/platform/PlatformError.hpp"
#include "engine/platform/Window.hpp"
#include "engine/platform/WindowRunner.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/DebugLines.hpp"
#include "engine/render/Light.hpp"
#include "engine/render/MeshRenderer.hpp"
#include "engine/render/QualitySettings.hpp"
#include "engine/render/RenderSettings.hpp"
#include "engine/render/RenderTypes.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/scene/World.hpp"
#include "tools/renderdemo/RenderDemoScene.hpp"

namespace zl {
namespace {

constexpr int kW = 320, kH = 180;

std::filesystem::path outDir() {
  auto d = std::filesystem::temp_directory_path() / "zephlan-render-test";
  std::filesystem::create_directories(d);
  return d;
}

bool skyLike(Color c) { return c.b > c.r + 0.08f && c.b > 0.5f; }
bool groundLike(Color c) { return c.g > c.b && !skyLike(c); }

class RenderWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setQuiet(true);
    registerRenderTypes();
    try {
      WindowSettings ws;
      ws.width = kW;
      ws.height = kH;
      ws.resizable = false;
      window = std::make_unique<Window>(ws);
    } catch (const PlatformError& e) {
      GTEST_SKIP() << e.what();
    }
    renderer = std::make_unique<Renderer>();
    world.setService(&quality);
    world.addSystem(renderer.get());
  }
  void TearDown() override {
    world.removeSystem(renderer.get());
    renderer.reset();
    window.reset();
  }
  RenderDemoScene buildScene(int trees = 600, int samples = 257) {
    RenderDemoOptions o;
    o.treeCount = trees;
    o.terrainSamples = samples;
    return buildRenderDemoScene(world, o);
  }
  Image frame(const std::string& shot = "") {
    window->pumpEvents();
    renderer->setTargetSize(window->drawableWidth(), window->drawableHeight());
    world.frame(1.0 / 30);
    Image img = window->readPixels();
    window->swap();
    if (!shot.empty()) img.savePng((outDir() / shot).string());
    return img;
  }
  // Frames drawn over a magenta clear first, then one with the sky: colour is not cleared under the sky,
  // so any pixel the sky and the scene leave undrawn keeps the magenta.
  Image frameOverMagenta(Camera& cam, const std::string& shot) {
    cam.clearWithSky = false;
    cam.backgroundColor = Color{1, 0, 1, 1};
    frame();
    frame();
    cam.clearWithSky = true;
    frame();
    return frame(shot);
  }
  static bool isMagenta(Color c) { return c.r > 0.9f && c.g < 0.2f && c.b > 0.9f; }
  static int magentaPixels(const Image& img) {
    int n = 0;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) n += isMagenta(img.pixel(x, y));
    return n;
  }
  Color top(const Image& i) const { return i.average(0, 0, i.width, i.height / 10); }
  Color bottom(const Image& i) const { return i.average(0, i.height * 9 / 10, i.width, i.height); }

  World world;
  QualitySettings quality;
  std::unique_ptr<Window> window;
  std::unique_ptr<Renderer> renderer;
};

TEST_F(RenderWindow, SceneShowsSkyAboveTerrain) {
  buildScene();
  frame();
  Image img = frame("scene.png");
  ASSERT_EQ(img.width, kW);
  ASSERT_EQ(img.height, kH);
  EXPECT_TRUE(skyLike(top(img))) << top(img).r << " " << top(img).g << " " << top(img).b;
  EXPECT_TRUE(groundLike(bottom(img))) << bottom(img).r << " " << bottom(img).g << " " << bottom(img).b;
  const RenderStats& st = renderer->stats();
  EXPECT_TRUE(st.drewCamera);
  EXPECT_GT(st.terrainChunks, 0u);
  EXPECT_EQ(st.meshes, 5u);
  EXPECT_GT(st.treeMeshes, 0u);
  EXPECT_GT(st.treeImpostors, 0u);
  EXPECT_GT(st.billboards, 0u);  // cloud puffs and the particle plume
}

TEST_F(RenderWindow, SwitchingTheCameraOffRendersTheNextEnabledOne) {
  RenderDemoScene s = buildScene(100, 129);
  Object* o = world.createObject("Second Camera");
  o->transform().setPosition(s.camera->transform().position());
  o->transform().setEulerAngles(Vec3(-90, 0, 0));  // straight up into empty air
  auto* second = o->addComponent<Camera>();
  second->clearWithSky = false;
  second->backgroundColor = Color{1, 0, 1, 1};
  auto isMagenta = [](Color c) { return c.r > 0.9f && c.g < 0.1f && c.b > 0.9f; };

  Image first = frame("camera-first.png");
  EXPECT_TRUE(skyLike(top(first)));
  EXPECT_TRUE(groundLike(bottom(first)));
  s.camera->setEnabled(false);
  Image next = frame("camera-next.png");
  EXPECT_TRUE(isMagenta(next.average(0, 0, kW, kH)));
  s.camera->setEnabled(true);
  EXPECT_TRUE(groundLike(bottom(frame())));
  s.camera->object().setActive(false);  // a switched-off object's camera hands over too
  EXPECT_TRUE(isMagenta(frame().pixel(kW / 2, kH / 2)));
  s.camera->object().setActive(true);
  second->depth = 1;  // a higher depth takes the view
  EXPECT_TRUE(isMagenta(frame().pixel(kW / 2, kH / 2)));
  second->setEnabled(false);
  s.camera->setEnabled(false);
  Image none = frame();
  EXPECT_FALSE(renderer->stats().drewCamera);
  EXPECT_LT(none.average(0, 0, kW, kH).r, 0.01f);  // nothing live: black
}

// The window runner presents a frame from the next frame's before-draw hook, so that frame's fill runs
// alongside the next one's update and gather: the hook must run once a frame, before anything of that
// frame is drawn, with or without a live camera.
TEST_F(RenderWindow, BeforeDrawRunsOnceAFrameBeforeAnythingIsDrawn) {
  RenderDemoScene s = buildScene(50, 129);
  int calls = 0;
  Image seen;
  renderer->setBeforeDraw([&] {
    ++calls;
    seen = window->readPixels();
  });
  auto draw = [&] {  // no swap between frames: the back buffer keeps the frame before
    renderer->setTargetSize(window->drawableWidth(), window->drawableHeight());
    world.frame(1.0 / 30);
    return window->readPixels();
  };
  Image ground = draw();
  EXPECT_EQ(calls, 1);
  s.camera->setEnabled(false);  // nothing live: the frame is cleared to black
  Image black = draw();
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(seen.rgba, ground.rgba) << "the hook ran after the frame began to draw";
  EXPECT_TRUE(groundLike(bottom(ground)));
  EXPECT_LT(black.average(0, 0, kW, kH).r, 0.01f);
  s.camera->setEnabled(true);
  draw();
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(seen.rgba, black.rgba);
  renderer->setBeforeDraw({});
}

// The sky alone, level with painted ranges on the horizon and the sun ahead: the grid's flat cells, the
// cells clear of the ranges and the cells that paint them must cover the screen between them (colour is
// not cleared under the sky, so a missed cell would keep the magenta of the frames before).
TEST_F(RenderWindow, SkyCellsCoverTheScreenAndKeepTheRangesAndTheSun) {
  Object* settings = world.createObject("Sky");
  auto* rs = settings->addComponent<RenderSettings>();
  rs->horizonNearHeight = 2500;  // crests up to about 6 degrees above the horizon
  rs->horizonFarHeight = 3000;
  Object* sunObject = world.createObject("Sun");
  sunObject->addComponent<Light>();
  sunObject->transform().setEulerAngles(Vec3(20, 180, 0));  // shining back at the camera from 20 degrees up
  Object* o = world.createObject("Camera");
  o->transform().setPosition(Vec3(0, 500, 0));
  auto* cam = o->addComponent<Camera>();
  Image img = frameOverMagenta(*cam, "sky-cells.png");
  EXPECT_EQ(magentaPixels(img), 0);
  // The ranges: a band of their grey-blue crests 3 to 6 degrees up, less blue than the open sky above.
  const Color ranges = img.average(0, kH / 2 - 18, kW, kH / 2 - 8);
  const Color above = img.average(0, kH / 2 - 40, kW, kH / 2 - 30);
  EXPECT_LT(ranges.b, above.b - 0.06f) << ranges.b << " " << above.b;
  // The sun's glow ahead, 20 degrees up (60 px at 3 px a degree), brighter than the sky beside it.
  const Color sun = img.average(kW / 2 - 8, kH / 2 - 68, kW / 2 + 8, kH / 2 - 52);
  const Color side = img.average(0, kH / 2 - 68, 16, kH / 2 - 52);
  EXPECT_GT(sun.r, side.r + 0.15f) << sun.r << " " << side.r;
}

// From high up, looking down: below the nearer range's foot the sky comes out as the fog colour (drawn
// there without the ranges' work), the range itself still shows above its foot, and no pixel is left.
TEST_F(RenderWindow, BelowTheRangesFootTheSkyIsTheFogColour) {
  Object* settings = world.createObject("Sky");
  auto* rs = settings->addComponent<RenderSettings>();
  rs->horizonNearHeight = 1500;
  rs->horizonNearDistance = 16000;
  rs->horizonFarHeight = 2100;
  rs->horizonFarDistance = 34000;
  world.createObject("Sun")->addComponent<Light>();
  Object* o = world.createObject("Camera");
  o->transform().setPosition(Vec3(0, 1500, 0));
  o->transform().setEulerAngles(Vec3(20, 0, 0));  // 20 degrees down: the horizon 60 px above the middle
  auto* cam = o->addComponent<Camera>();
  Image img = frameOverMagenta(*cam, "sky-fog-below.png");
  const Color fog = rs->fogColor;
  int magenta = 0, notFog = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      Color c = img.pixel(x, y);
      magenta += isMagenta(c);
      // The nearer range's foot is 5.4 degrees below the horizon: the lower half lies well below it.
      if (y >= kH / 2)
        notFog += std::max({std::fabs(c.r - fog.r), std::fabs(c.g - fog.g), std::fabs(c.b - fog.b)}) > 1.5f / 255;
    }
  EXPECT_EQ(magenta, 0);
  EXPECT_EQ(notFog, 0);
  // Just below the horizon the ranges' crests and slopes, bluer-grey than the fog they fade into.
  const Color ranges = img.average(0, kH / 2 - 57, kW, kH / 2 - 47);
  EXPECT_GT(std::fabs(ranges.r - fog.r) + std::fabs(ranges.g - fog.g), 0.08f) << ranges.r << " " << ranges.g;
}

// The sky is left out of the cells the ground is sure to cover. Over the demo valley, looking along it,
// down at the ground, level, from high up toward ground beyond the draw distance, and from beside the
// field, no pixel may keep the magenta of the frames before (colour is not cleared under the sky).
TEST_F(RenderWindow, TheGroundHidesTheSkyOnlyWhereItCovers) {
  RenderDemoScene s = buildScene(100, 129);
  quality.setQualityLevel(0);  // the shortest draw distance: most of the field lies beyond it
  Transform& t = s.camera->transform();
  const Vec3 start = t.position();
  struct View {
    Vec3 position, angles;
    const char* name;
  };
  for (const View& v : {View{start, t.eulerAngles(), "valley"}, View{start, Vec3(50, 0, 0), "down"},
                        View{start, Vec3(3, 0, 0), "level"}, View{start + Vec3(0, 1500, 0), Vec3(20, 0, 0), "high"},
                        View{start + Vec3(0, 0, -3000), Vec3(-5, 0, 0), "outside"}}) {
    t.setPosition(v.position);
    t.setEulerAngles(v.angles);
    EXPECT_EQ(magentaPixels(frameOverMagenta(*s.camera, std::string("sky-hidden-") + v.name + ".png")), 0) << v.name;
  }
}

TEST_F(RenderWindow, EachQualityLevelRenders) {
  buildScene();
  for (bool mobile : {false, true}) {
    quality.setMobile(mobile);
    for (int level = 0; level < QualitySettings::kLevels; ++level) {
      quality.setQualityLevel(level, true);
      const RenderPipelineAsset& a = quality.renderPipelineAsset();
      frame();
      Image img = frame(std::string(mobile ? "mobile" : "desktop") + "-quality-" + std::to_string(level) + ".png");
      SCOPED_TRACE(a.name);
      EXPECT_TRUE(skyLike(top(img)));
      EXPECT_TRUE(groundLike(bottom(img)));
      const RenderStats& st = renderer->stats();
      EXPECT_EQ(st.sceneWidth, static_cast<int>(std::lround(kW * a.resolutionScale)));
      EXPECT_EQ(st.msaaSamples, a.msaaSamples);
      EXPECT_EQ(st.shadows, a.shadows);
    }
  }
}

TEST_F(RenderWindow, SeeThroughMeshesBlendOverWhatIsBehind) {
  auto* cam = world.createObject("Cam")->addComponent<Camera>();
  cam->clearWithSky = false;
  cam->backgroundColor = Color{0, 0, 0, 1};
  Object* ball = world.createObject("Ball");
  ball->transform().setPosition(Vec3(0, 0, 5));
  auto* r = ball->addComponent<MeshRenderer>();
  r->mesh = "sphere";
  r->size = Vec3(6);
  r->color = Color{1, 0, 0, 1};
  float opaque = frame().pixel(kW / 2, kH / 2).r;
  ASSERT_GT(opaque, 0.2f);
  r->color.a = 0.5f;
  float half = frame().pixel(kW / 2, kH / 2).r;
  EXPECT_NEAR(half, opaque * 0.5f, 0.03f);
}

TEST_F(RenderWindow, DebugLinesAreDrawnWhileEnabled) {
  quality.setQualityLevel(3, true);  // full resolution: a one-pixel line is not blurred by scaling up
  auto* cam = world.createObject("Cam")->addComponent<Camera>();
  cam->clearWithSky = false;
  cam->backgroundColor = Color{0, 0, 0, 1};
  DebugLines lines;
  world.setService(&lines);
  int asked = 0;
  lines.addSource([&](DebugLines& d) {
    ++asked;
    d.drawLine(Vec3(-10, 0, 10), Vec3(10, 0, 10), Color{0, 1, 0, 1});  // across the middle of the view
  });
  EXPECT_LT(frame().pixel(kW / 2, kH / 2).g, 0.1f);  // off: nothing asked, nothing drawn
  EXPECT_EQ(asked, 0);
  lines.enabled = true;
  Image img = frame();
  EXPECT_EQ(asked, 1);
  EXPECT_GT(std::max(img.pixel(kW / 2, kH / 2).g, img.pixel(kW / 2, kH / 2 - 1).g), 0.9f);
  EXPECT_TRUE(lines.lines().empty());  // drawn and cleared: next frame's lines start afresh
}

TEST_F(RenderWindow, FollowsTheWindowSize) {
  buildScene(50, 129);
  window->setSize(200, 120);
  for (int i = 0; i < 20 && window->drawableWidth() != 200; ++i) frame();  // the window system resizes asynchronously
  Image img = frame();
  ASSERT_EQ(img.width, 200);
  ASSERT_EQ(img.height, 120);
  // The scene renders at the level's share of the window's size.
  EXPECT_EQ(renderer->stats().sceneWidth, std::lround(200 * quality.renderPipelineAsset().resolutionScale));
  quality.setQualityLevel(3, true);
  img = frame();
  EXPECT_EQ(renderer->stats().sceneWidth, 200);
  EXPECT_TRUE(skyLike(top(img)));
  EXPECT_TRUE(groundLike(bottom(img)));
}

// The full 10 x 10 km landscape with 5,000 trees at the medium level stays under the software
// rasteriser's budget of about 100k triangles (the count does not depend on the picture's size,
// only on its 16:9 shape).
TEST_F(RenderWindow, MediumFrameStaysWithinTheTriangleBudget) {
  buildScene(5000, 513);
  quality.setQualityLevel(2, true);
  frame();
  frame("budget-medium.png");
  EXPECT_LT(renderer->stats().triangles, 100000u) << renderer->stats().triangles;
}

TEST_F(RenderWindow, RunnerWritesTheScreenshotOfTheGivenFrame) {
  TearDown();  // the runner opens its own window
  buildScene(50, 129);
  RunOptions opt;
  opt.window.width = kW;
  opt.window.height = kH;
  opt.fixedFrameTime = 1.0 / 30;
  opt.screenshotPath = (outDir() / "runner.png").string();
  opt.screenshotFrame = 3;
  opt.maxFrames = 10;
  opt.quitAfterScreenshot = true;
  opt.targetFrameRate = 0;
  std::filesystem::remove(opt.screenshotPath);
  WindowRunner runner(opt);
  int frames = runner.run(world);
  EXPECT_EQ(frames, 3);
  EXPECT_EQ(world.time.frameCount, 3u);
  // Each frame is presented once the next is gathered; the last when the run ends.
  EXPECT_EQ(runner.framesPresented(), 3);
  ASSERT_TRUE(std::filesystem::exists(opt.screenshotPath));
  EXPECT_EQ(runner.lastScreenshot(), opt.screenshotPath);
  world.quit();  // a quit request ends the run before the next frame
  EXPECT_EQ(runner.run(world), 0);
  EXPECT_EQ(runner.framesPresented(), 3);
}

// A frame goes to the screen once the next one is gathered, or sooner, as soon as it is filled, when the
// frame limiter has time to spare: the screen then shows each frame before the next one starts. (The
// first frame starts the limiter's schedule and does not sleep.)
TEST_F(RenderWindow, RunnerPresentsAFrameWhileItSleepsElseAtTheNextGather) {
  TearDown();  // the runner opens its own window
  buildScene(50, 129);
  struct Seen : WorldSystem {
    const WindowRunner* runner = nullptr;
    std::vector<int> presented;  // when each frame begins
    void beginFrame(World&) override { presented.push_back(runner->framesPresented()); }
  };
  struct Case {
    int fps;
    std::vector<int> presented;
  };
  // 4 FPS leaves a quarter second for a tiny frame's fill, so even a loaded machine presents it in time.
  for (const Case& c : {Case{0, {0, 0, 1, 2}}, Case{4, {0, 0, 2, 3}}}) {
    SCOPED_TRACE("target " + std::to_string(c.fps) + " FPS");
    RunOptions opt;
    opt.window.width = kW;
    opt.window.height = kH;
    opt.window.hidden = true;
    opt.fixedFrameTime = 1.0 / 30;
    opt.maxFrames = 4;
    quality.targetFrameRate = c.fps;  // the quality service's rate paces the runner
    WindowRunner runner(opt);
    Seen seen;
    seen.runner = &runner;
    world.addSystem(&seen);
    EXPECT_EQ(runner.run(world), 4);
    world.removeSystem(&seen);
    EXPECT_EQ(seen.presented, c.presented);
    EXPECT_EQ(runner.framesPresented(), 4);
  }
}

// The overlay sees every event first; what it takes does not reach the listeners, except releases,
// so no key or button stays held underneath a widget.
class TakingOverlay : public Overlay {
 public:
  int inits = 0, shutdowns = 0, seen = 0;
  SDL_Window* window = nullptr;
  void init(SDL_Window* w, void*) override {
    window = w;
    ++inits;
  }
  void shutdown() override { ++shutdowns; }
  bool handleEvent(const SDL_Event& e) override {
    ++seen;
    return e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP;
  }
  void draw(World&, int, int) override {}
};

TEST_F(RenderWindow, EventsGoToTheOverlayFirstThenToListeners) {
  TakingOverlay overlay;
  window->setOverlay(&overlay);
  EXPECT_EQ(overlay.inits, 1);
  EXPECT_EQ(overlay.window, window->sdlWindow());
  std::vector<Uint32> heard;
  int before = 0;
  window->addBeforeEventsListener([&] { before = static_cast<int>(heard.size()) + 1; });
  int id = window->addEventListener([&](const SDL_Event& e) { heard.push_back(e.type); });
  window->pumpEvents();  // whatever the window system queued at start-up
  overlay.seen = 0;
  heard.clear();

  auto push = [](Uint32 type) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_KEYDOWN || type == SDL_KEYUP) e.key.keysym.scancode = SDL_SCANCODE_F12;
    SDL_PushEvent(&e);
  };
  push(SDL_MOUSEBUTTONDOWN);
  push(SDL_MOUSEBUTTONUP);
  push(SDL_KEYDOWN);
  push(SDL_KEYUP);
  EXPECT_TRUE(window->pumpEvents());
  EXPECT_EQ(before, 1);  // ran before any event of this pump
  EXPECT_EQ(overlay.seen, 4);
  EXPECT_EQ(heard, (std::vector<Uint32>{SDL_MOUSEBUTTONUP, SDL_KEYDOWN, SDL_KEYUP}));
  EXPECT_TRUE(window->screenshotRequested());  // F12
  EXPECT_FALSE(window->screenshotRequested());

  SDL_Event f11{};
  f11.type = SDL_KEYDOWN;
  f11.key.keysym.scancode = SDL_SCANCODE_F11;
  SDL_PushEvent(&f11);
  window->pumpEvents();
  EXPECT_TRUE(window->fullscreen());
  SDL_PushEvent(&f11);
  window->pumpEvents();
  EXPECT_FALSE(window->fullscreen());
  heard.clear();

  window->removeEventListener(id);
  push(SDL_KEYUP);
  window->pumpEvents();
  EXPECT_TRUE(heard.empty());
  push(SDL_QUIT);
  EXPECT_FALSE(window->pumpEvents());
  EXPECT_TRUE(window->closeRequested());
  world.removeSystem(renderer.get());
  renderer.reset();
  window.reset();  // the overlay is shut down before the GL context goes
  EXPECT_EQ(overlay.shutdowns, 1);
}

}  // namespace
}  // namespace zl
