// The flight scene in a real window (Xvfb in CI), run the way the executable runs it: after the intro
// camera has handed over to the chase view, the picture shows sky above, terrain below, the glider
// in the middle and the instrument texts in the top-left corner. Skips without a display.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/platform/Window.hpp"
#include "tests/window/WindowPictures.hpp"

namespace {

using namespace windowtest;

constexpr int kShotFrame = 600;  // the intro camera hands over at about frame 350

const nlohmann::json* findObject(const nlohmann::json& dump, const std::string& path) {
  for (const auto& o : dump["objects"])
    if (o["path"] == path) return &o;
  return nullptr;
}

TEST(SunValleyWindow, ChaseViewShowsSkyTerrainGliderAndInstruments) {
  if (!zl::Window::displayAvailable()) GTEST_SKIP() << "no display";
  const auto dir = prepare("zephlan-sunvalley-window");
  zephlan::RunOptions opt = windowRun();
  opt.scene = "Map_SunValley";
  opt.frames = kShotFrame + 1;
  opt.screenshotPath = (dir / "chase_view.png").string();
  opt.screenshotFrame = kShotFrame;
  opt.dumpPath = (dir / "after.json").string();
  ASSERT_EQ(zephlan::run(opt), 0);

  // The chase view is on: the intro is over and the glider flies.
  nlohmann::json dump = nlohmann::json::parse(std::ifstream(opt.dumpPath));
  const auto* intro = findObject(dump, "IntroCamera");
  const auto* chase = findObject(dump, "ChaseRig/Swing/Pan/ChaseCamera/View");
  ASSERT_TRUE(intro && chase);
  auto cameraOn = [](const nlohmann::json& o) {
    for (const auto& c : o["components"])
      if (c["type"] == "Camera") return c["enabled"].get<bool>();
    return false;
  };
  EXPECT_FALSE(cameraOn(*intro));
  EXPECT_TRUE(cameraOn(*chase));
  for (const auto& c : (*findObject(dump, "Hub"))["components"])
    if (c["type"] == "MainMenuController") {
      EXPECT_FALSE(c["isIntroCamActive"].get<bool>());
      EXPECT_FALSE(c["isPaused"].get<bool>());
      EXPECT_EQ(c["flight_Status"], "Flying");
    }

  const Image img = loadPng(opt.screenshotPath);
  ASSERT_EQ(img.width, kW) << opt.screenshotPath;
  ASSERT_EQ(img.height, kH);
  // Sky across the top rows, left and right of the compass.
  EXPECT_GT(share(img, 120, 0, 280, kH / 6, skyLike), 0.9f) << opt.screenshotPath;
  EXPECT_GT(share(img, 360, 0, 520, kH / 6, skyLike), 0.9f);
  // Terrain over the lower half (valley slopes, with the forest's trees darker in it).
  EXPECT_GT(share(img, 0, kH / 2, kW, kH, terrainLike), 0.8f);
  EXPECT_GT(share(img, 0, kH / 2, kW, kH, darkLike), 0.005f);
  // The glider from behind, in the middle: canopy, lines and pilot darker than sky and slopes.
  EXPECT_GT(share(img, kW * 3 / 8, kH / 6, kW * 5 / 8, kH / 2, darkLike), 0.02f);
  // The instrument labels: white text over the sky in the top-left corner (altitude, vario, speed,
  // wind) and the top-right corner (distance, time, frame rate).
  EXPECT_GT(share(img, 0, 0, kW / 5, kH / 5, textLike), 0.01f);
  EXPECT_GT(share(img, kW * 4 / 5, 0, kW, kH / 5, textLike), 0.01f);
  RecordProperty("screenshot", opt.screenshotPath);
}

}  // namespace
