// Every camera view of the flight scene in a real window (Xvfb in CI), in one scripted run: the intro,
// the chase view, T to the perspective view and to first person, back to the chase view and into slew
// mode, and after a spiral into the slope the crash view. Each picture is kept for a person to look at;
// the checks catch a view that shows the wrong thing. Skips without a display.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/loop/Log.hpp"
#include "engine/loop/Paths.hpp"
#include "engine/platform/Image.hpp"
#include "engine/platform/Window.hpp"
#include "src/Bootstrap.hpp"
#include "src/RunOptions.hpp"
#include "tests/window/WindowPictures.hpp"

namespace {

using zl::Color;
using zl::Image;

constexpr int kW = 640, kH = 360;

using windowtest::loadPng;

// Share of the pixels in [x0, x1) x [y0, y1) (y from the top) that pass `test`.
using windowtest::share;

// Mean difference of two pictures of the same size, 0 to 1.
float difference(const Image& a, const Image& b) {
  double sum = 0;
  for (size_t i = 0; i < a.rgba.size() && i < b.rgba.size(); ++i) sum += std::abs(int(a.rgba[i]) - int(b.rgba[i]));
  return static_cast<float>(sum / (255.0 * a.rgba.size()));
}

bool skyLike(Color c) { return c.b > 0.6f && c.b > c.r + 0.15f && c.b > c.g + 0.05f; }
bool nearWhite(Color c) { return c.r > 0.85f && c.g > 0.85f && c.b > 0.85f; }  // the head, lines and labels
bool darkLike(Color c) { return c.r + c.g + c.b < 0.9f; }
bool panelLike(Color c) { return c.r < 0.35f && c.g < 0.35f && c.b < 0.35f; }  // the instructions' box
bool lineLike(Color c) {  // the lines, white in the sun and grey in the shade
  return c.r > 0.3f && std::fabs(c.r - c.g) < 0.06f && std::fabs(c.g - c.b) < 0.06f;
}
bool canopyLike(Color c) { return c.r > 0.75f && c.g > 0.15f && c.g < 0.65f && c.b < 0.3f; }
bool redText(Color c) { return c.r > 0.7f && c.g < 0.3f && c.b < 0.3f; }  // the crash status

TEST(CameraViewsWindow, EveryViewShowsWhatItShould) {
  if (!zl::Window::displayAvailable()) GTEST_SKIP() << "no display";
  const auto dir = std::filesystem::path(::testing::TempDir()) / "zephlan-camera-views";
  std::filesystem::create_directories(dir);
  zl::Log::setQuiet(true);
  zl::Paths::setPersistentDataPath((dir / "data").string());
  zephlan::registerAllTypes();

  // The intro hands over at about 5.8 s; frames at 60 per second.
  const nlohmann::json events = {
      {{"t", 7.5}, {"key", "t"}},  // perspective
      {{"t", 8.5}, {"key", "t"}},  // first person, pulling the left brake: its hand comes into view
      {{"t", 8.5}, {"axis", "Left_Brake"}, {"value", 0.6}, {"duration", 0.7}},
      {{"t", 9.2}, {"key", "t"}},  // chase
      {{"t", 9.5}, {"key", "y"}},  // slew: back, up and to the right, then off again
      {{"t", 9.7}, {"key", "s"}, {"hold", 1.2}},
      {{"t", 9.7}, {"key", "e"}, {"hold", 0.8}},
      {{"t", 9.7}, {"key", "d"}, {"hold", 0.6}},
      {{"t", 11.2}, {"key", "y"}},
      {{"t", 11.5}, {"axis", "Horizontal"}, {"value", -1}},  // a full-bar spiral into the slope
      {{"t", 11.5}, {"axis", "Vertical"}, {"value", 1}},
  };
  const std::string script = (dir / "tour.json").string();
  std::ofstream(script) << nlohmann::json{{"events", events}}.dump(1);
  const std::map<std::string, uint64_t> shots = {{"intro", 120}, {"chase", 420}, {"perspective", 486},
                                                 {"first", 540}, {"slew", 660},  {"crash", 1230}};

  zephlan::RunOptions opt;
  opt.scene = "Map_SunValley";
  opt.width = kW;
  opt.height = kH;
  opt.frameTime = 1.0 / 60;
  opt.frameTimeGiven = true;
  opt.frames = 1231;
  opt.inputScript = script;
  for (const auto& [name, frame] : shots) opt.moreScreenshots.emplace_back(frame, (dir / (name + ".png")).string());
  opt.dumpPath = (dir / "after.json").string();
  ASSERT_EQ(zephlan::run(opt), 0);

  std::map<std::string, Image> img;
  for (const auto& [name, frame] : shots) {
    img[name] = loadPng((dir / (name + ".png")).string());
    ASSERT_EQ(img[name].width, kW) << name;
    RecordProperty(name, (dir / (name + ".png")).string());
  }
  // Intro: the instructions' box across the bottom.
  EXPECT_GT(share(img["intro"], kW / 4, kH * 3 / 4, kW * 3 / 4, kH - 20, panelLike), 0.5f);
  // Chase: the glider from behind in the middle, sky above.
  EXPECT_GT(share(img["chase"], kW * 3 / 8, kH / 6, kW * 5 / 8, kH / 2, darkLike), 0.02f);
  EXPECT_GT(share(img["chase"], 120, 0, 280, kH / 6, skyLike), 0.9f);
  // Perspective: from the ground up to the glider against the sky.
  EXPECT_GT(share(img["perspective"], 0, kH / 6, kW, kH / 2, skyLike), 0.4f);
  // First person: the head is gone (it would fill the middle in white), the lines rise at both sides.
  EXPECT_LT(share(img["first"], kW / 3, kH / 4, kW * 2 / 3, kH * 3 / 4, nearWhite), 0.05f);
  EXPECT_GT(share(img["first"], 0, 0, kW / 3, kH / 2, lineLike), 0.02f);
  EXPECT_GT(share(img["first"], kW * 2 / 3, 0, kW, kH / 2, lineLike), 0.02f);
  // Slew: flown back, up and to the right of the chase view, the canopy is low and left of the middle.
  EXPECT_GT(share(img["chase"], kW / 3, kH / 5, kW * 2 / 3, kH / 2, canopyLike), 0.01f);
  EXPECT_EQ(share(img["chase"], kW / 4, kH * 3 / 5, kW / 2, kH * 4 / 5, canopyLike), 0);
  EXPECT_GT(share(img["slew"], kW / 4, kH * 3 / 5, kW / 2, kH * 4 / 5, canopyLike), 0.01f);
  // Crash: the red status, and a view of its own.
  EXPECT_GT(share(img["crash"], 0, kH / 6, kW / 2, kH / 3, redText), 0.005f);
  // Every view is a different picture.
  const char* order[] = {"intro", "chase", "perspective", "first", "slew", "crash"};
  for (int i = 0; i + 1 < 6; ++i)
    EXPECT_GT(difference(img[order[i]], img[order[i + 1]]), 0.01f) << order[i] << " and " << order[i + 1];

  // The crash camera is the one left on (the spiral reaches the slope at about 18.7 s, the menu would
  // open 4 s later).
  nlohmann::json dump = nlohmann::json::parse(std::ifstream(opt.dumpPath));
  for (const auto& o : dump["objects"])
    for (const auto& c : o["components"]) {
      if (c["type"] == "Paraglider2") {
        EXPECT_TRUE(c["isCrashed"].get<bool>()) << c["flight_Status"];
      }
      if (c["type"] == "CameraManager") {
        EXPECT_TRUE(c["isCamera_Crashed"].get<bool>());
      }
      if (c["type"] == "Camera" && c["enabled"].get<bool>()) {
        EXPECT_EQ(o["path"], "CrashCamHolder/CrashCamera");
      }
    }
}

}  // namespace
