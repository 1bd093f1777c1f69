// Pictures of the living scenery in a real window (Xvfb in CI; skipped without a display): the pilot
// pulling the left brake and leaning left, close up and in the chase view; the point-of-interest
// markers seen from the glider; and trees growing at the edge of their distance. Each test checks the
// scene state behind its picture and keeps the PNG (see the test's "screenshot" property).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "engine/loop/Log.hpp"
#include "engine/loop/Paths.hpp"
#include "engine/platform/Image.hpp"
#include "engine/platform/Window.hpp"
#include "engine/platform/WindowRunner.hpp"
#include "engine/render/Camera.hpp"
#include "engine/scene/SceneLoader.hpp"
#include "engine/scene/World.hpp"
#include "glider/Paraglider2.hpp"
#include "scenery/TreeGrower.hpp"
#include "scenery/WorldGenerator.hpp"
#include "session/MainMenuController.hpp"
#include "src/Bootstrap.hpp"
#include "src/RunOptions.hpp"
#include "tests/window/WindowPictures.hpp"

namespace {

using zl::Color;
using zl::Image;
using zl::Object;
using zl::Vec3;

using windowtest::loadPng;

int count(const Image& img, int x0, int y0, int x1, int y1, const std::function<bool(Color)>& test) {
  int in = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (test(img.pixel(x, y))) ++in;
  return in;
}

bool jacketLike(Color c) { return c.r > 0.4f && c.g < 0.45f * c.r && c.b < 0.4f * c.r; }
// The orange pin, lit or in shade and greyed by the distance's fog: redder than terrain, sky or fog, and brighter than
// tree trunks.
// The pin's orange, lit or shaded: far less blue in it than in the tan of the dry slopes around the field.
bool landingMarkerLike(Color c) { return c.r > 0.3f && c.r > c.g + 0.04f && c.b < 0.5f * c.r; }
bool treeLike(Color c) { return c.g > c.r + 0.04f && c.g > c.b && c.r + c.g + c.b < 0.75f; }

// $ZEPHLAN_SHOTS keeps the pictures for looking at; by default they go with the test's temporary folder.
std::filesystem::path shotDir() {
  const char* keep = std::getenv("ZEPHLAN_SHOTS");
  auto dir = keep && *keep ? std::filesystem::path(keep)
                           : std::filesystem::path(::testing::TempDir()) / "zephlan-alive-window";
  std::filesystem::create_directories(dir);
  return dir;
}

// The flight scene in a window as the executable runs it (silent sound, an input script), with an
// extra step after the scene loads, and a screenshot of `frame`.
struct WindowFlight {
  zl::World world;
  std::unique_ptr<zephlan::Services> services;
  std::string shot;
  int run(const std::string& name, const nlohmann::json& events, int frame, int w, int h,
          const std::function<void(zl::World&)>& afterLoad = {}) {
    zl::Log::setQuiet(true);
    zl::Paths::setPersistentDataPath((shotDir() / "data").string());
    zephlan::registerAllTypes();
    const std::string script = (shotDir() / (name + ".json")).string();
    std::ofstream(script) << nlohmann::json{{"events", events}}.dump();
    zephlan::RunOptions opt;
    opt.inputScript = script;
    services = zephlan::installServices(world, opt, true);
    zl::RunOptions wopt;
    wopt.window.width = w;
    wopt.window.height = h;
    wopt.fixedFrameTime = 1.0 / 60;
    wopt.maxFrames = frame + 1;
    shot = (shotDir() / (name + ".png")).string();
    wopt.screenshotPath = shot;
    wopt.screenshotFrame = frame;
    return zl::WindowRunner::runMain(world, wopt, [&](zl::WindowRunner&) {
      world.loadSceneNow("Map_SunValley");
      if (afterLoad) afterLoad(world);
    });
  }
  ~WindowFlight() { services.reset(); }
};

// Left brake held and weight shifted left from 6.5 s, after the intro has handed over.
const nlohmann::json kLeftTurn = {{{"t", 6.5}, {"axis", "Left_Brake"}, {"value", 0.9}, {"duration", 8}},
                                  {{"t", 6.5}, {"key", "z"}, {"hold", 8}}};

// The left hand's height below the right one, in the pilot's own frame.
float leftHandLower(zl::World& w) {
  Object* pilot = w.find("Glider/Paraglider/Visuals/Pilot");
  Object* l = w.find("Glider/Paraglider/Visuals/Pilot/Body/ShoulderL/ElbowL/HandL");
  Object* r = w.find("Glider/Paraglider/Visuals/Pilot/Body/ShoulderR/ElbowR/HandR");
  if (!pilot || !l || !r) return 0;
  const zl::Transform& p = pilot->transform();
  return p.inverseTransformPoint(r->transform().position()).y - p.inverseTransformPoint(l->transform().position()).y;
}

TEST(AliveWindow, PilotPullsTheLeftBrakeAndLeansLeftCloseUp) {
  if (!zl::Window::displayAvailable()) GTEST_SKIP() << "no display";
  WindowFlight f;
  ASSERT_EQ(f.run("pilot_close", kLeftTurn, 470, 960, 540,
                  [](zl::World& w) {
                    // A camera beside the pilot, in front of the left shoulder, looking at the harness.
                    Object* cam = w.createObject("CloseUp", w.find("Glider/Paraglider"));
                    cam->transform().setLocalPosition(Vec3(-1.6f, 1.4f, 2.2f));
                    cam->transform().lookAt(w.find("Glider/Paraglider/Visuals/Pilot")->transform().position() +
                                            Vec3(0, -0.3f, 0));
                    auto* c = cam->addComponent<zl::Camera>();
                    c->depth = 20;
                    c->fieldOfView = 50;
                    c->nearClipPlane = 0.1f;
                  }),
            0);
  EXPECT_GT(leftHandLower(f.world), 0.3f);  // the left hand is down at the hip, the right one up
  const float roll = f.world.find("Glider/Paraglider/Visuals/Pilot")->transform().localEulerAngles().z;
  EXPECT_GT(roll, 5);  // leaning left (a positive roll lifts the right side)
  EXPECT_LT(roll, 30);
  const Image img = loadPng(f.shot);
  ASSERT_EQ(img.width, 960);
  EXPECT_GT(count(img, 240, 100, 720, 500, jacketLike), 2000) << f.shot;  // the pilot fills the middle
  RecordProperty("screenshot", f.shot);
}

// A camera beside the pilot, in front of the left shoulder, looking at the harness.
void addCloseUp(zl::World& w) {
  Object* cam = w.createObject("CloseUp", w.find("Glider/Paraglider"));
  cam->transform().setLocalPosition(Vec3(-1.6f, 1.4f, 2.2f));
  cam->transform().lookAt(w.find("Glider/Paraglider/Visuals/Pilot")->transform().position() + Vec3(0, -0.3f, 0));
  auto* c = cam->addComponent<zl::Camera>();
  c->depth = 20;
  c->fieldOfView = 50;
  c->nearClipPlane = 0.1f;
}

TEST(AliveWindow, PilotStandsAfterALandingAndSlumpsAfterACrash) {
  if (!zl::Window::displayAvailable()) GTEST_SKIP() << "no display";
  for (bool crashed : {false, true}) {
    WindowFlight f;
    const std::string name = crashed ? "pilot_crashed" : "pilot_landed";
    ASSERT_EQ(f.run(name, nlohmann::json::array(), 90, 960, 540,
                    [&](zl::World& w) {
                      // Down where it is (the ground step then lowers it slowly): only the pose matters.
                      auto* model = w.findWithTag("mainPlayer")->getComponent<zephlan::Paraglider2>();
                      model->onGround = true;
                      model->isCrashed = crashed;
                      addCloseUp(w);
                    }),
              0);
    Object* pilot = f.world.find("Glider/Paraglider/Visuals/Pilot");
    if (crashed)
      EXPECT_GT(f.world.find("Glider/Paraglider/Visuals/Pilot/Body")->transform().localEulerAngles().x, 20);
    else
      EXPECT_GT(pilot->findChild("HipL")->transform().localEulerAngles().x, 70);  // legs down, standing
    const Image img = loadPng(f.shot);
    ASSERT_EQ(img.width, 960);
    EXPECT_GT(count(img, 240, 60, 720, 540, jacketLike), 2000) << f.shot;
    RecordProperty(crashed ? "screenshot_crashed" : "screenshot_landed", f.shot);
  }
}

TEST(AliveWindow, PilotPullsTheLeftBrakeAndLeansLeftInTheChaseView) {
  if (!zl::Window::displayAvailable()) GTEST_SKIP() << "no display";
  WindowFlight f;
  ASSERT_EQ(f.run("pilot_chase", kLeftTurn, 470, 1280, 720), 0);
  EXPECT_GT(leftHandLower(f.world), 0.3f);
  const Image img = loadPng(f.shot);
  ASSERT_EQ(img.width, 1280);
  EXPECT_GT(count(img, 440, 120, 840, 600, jacketLike), 15) << f.shot;  // the small pilot under the wing
  RecordProperty("screenshot", f.shot);
}

TEST(AliveWindow, MarkersShowTheLandingFieldAheadAtASteadySize) {
  if (!zl::Window::displayAvailable()) GTEST_SKIP() << "no display";
  WindowFlight f;
  ASSERT_EQ(f.run("markers", nlohmann::json::array(), 420, 1280, 720,
                  [](zl::World& w) {
                    // Flying 15 degrees off the line to the field, so its pin stands clear of the wing, and a
                    // blue wing, so no orange in the picture comes from the canopy.
                    w.find("Glider/HingeHolder/Rotation")->transform().setLocalEulerAngles(Vec3(0, 165, 0));
                    w.findWithTag("mainMenu")->getComponent<zephlan::MainMenuController>()->paintSelected = 2;
                  }),
            0);
  Object* field = f.world.find("Markers/LandingField");
  ASSERT_NE(field, nullptr);
  const float d =
      glm::length(field->transform().position() - f.world.findWithTag("mainPlayer")->transform().position());
  EXPECT_NEAR(field->transform().localScale().x, d / 1000 * 22, 0.01f * d / 1000 * 22);
  const Image img = loadPng(f.shot);
  ASSERT_EQ(img.width, 1280);
  // The orange pin over the landing field, about 3 km ahead, right of the glider (which flies left of
  // it): outside the middle band where the glider's own red and orange are, and above the near forests
  // (lit trunks are about as red).
  int pixels = 0, top = 720, bottom = -1;
  for (int y = 0; y < 420; ++y)
    for (int x = 0; x < 1280; ++x) {
      if (x >= 470 && x < 800) continue;
      if (!landingMarkerLike(img.pixel(x, y))) continue;
      ++pixels;
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  // About 1.2 m of pin at 22 times its size per kilometre: some 16 pixels high at any distance.
  EXPECT_GT(pixels, 20) << f.shot;
  EXPECT_LT(pixels, 2500) << f.shot;
  EXPECT_GE(bottom - top + 1, 8) << f.shot;
  EXPECT_LE(bottom - top + 1, 40) << f.shot;
  RecordProperty("screenshot", f.shot);
  RecordProperty("marker_pixels_high", std::to_string(bottom - top + 1));
}

TEST(AliveWindow, TreesGrowAtTheEdgeOfTheirDistance) {
  if (!zl::Window::displayAvailable()) GTEST_SKIP() << "no display";
  WindowFlight f;
  size_t growing = 0, full = 0, off = 0;
  ASSERT_EQ(f.run("trees_growing", nlohmann::json::array(), 3, 1280, 720,
                  [&](zl::World& w) {
                    // Short distances for the picture: full size within 250 m, nothing beyond 600 m. The
                    // glider hangs still over the massif's shaded north-east foot, a camera beside it looking
                    // north along the forest there.
                    for (const zl::ObjectRef& t : w.find("Valley")->getComponent<zephlan::WorldGenerator>()->tiles()) {
                      if (Object* trees = t->findChild("Trees"))
                        for (auto* child : trees->transform().children())
                          if (auto* g = child->object().getComponent<zephlan::TreeGrower>()) {
                            g->distanceToRenderTree = 600;
                            g->distanceToStopGrowing = 250;
                          }
                    }
                    Object* g = w.findWithTag("mainPlayer");
                    g->transform().setPosition(Vec3(-600, 225, -530));  // behind and below the camera
                    w.findWithTag("mainMenu")->getComponent<zephlan::MainMenuController>()->isSlewMode = true;
                    Object* cam = w.createObject("TreeCamera");
                    cam->transform().setPosition(Vec3(-600, 252, -500));
                    cam->transform().setEulerAngles(Vec3(8, 0, 0));
                    auto* c = cam->addComponent<zl::Camera>();
                    c->depth = 20;
                    c->farClipPlane = 15000;
                  }),
            0);
  for (const zl::ObjectRef& t : f.world.find("Valley")->getComponent<zephlan::WorldGenerator>()->tiles())
    if (Object* trees = t->findChild("Trees"))
      for (auto* child : trees->transform().children())
        if (auto* g = child->object().getComponent<zephlan::TreeGrower>()) {
          if (!g->tree->activeSelf())
            ++off;
          else if (g->treeSize < 1)
            ++growing;
          else
            ++full;
        }
  EXPECT_GT(growing, 50u);
  EXPECT_GT(full, 5u);
  EXPECT_GT(off, full);
  const Image img = loadPng(f.shot);
  ASSERT_EQ(img.width, 1280);
  EXPECT_GT(count(img, 0, 300, 1280, 720, treeLike), 2000) << f.shot;
  RecordProperty("screenshot", f.shot);
  RecordProperty("trees", std::to_string(full) + " full, " + std::to_string(growing) + " growing, " +
                              std::to_string(off) + " off");
}

}  // namespace
