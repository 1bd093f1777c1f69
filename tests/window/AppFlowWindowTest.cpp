// The application in a real window (Xvfb in CI), the way a player meets it: the Google Play sign-in and
// countdown, the version check against a loopback server, the home screen, both settings panels (very low
// quality, then metric units), the loading screen under the emulated video ad, and the first moments of
// the flight. Pictures of each step go to the test's temporary folder (or $ZEPHLAN_SHOTS when set).
// Skips without a display.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/platform/Window.hpp"
#include "tests/support/LoopbackServer.hpp"
#include "tests/window/WindowPictures.hpp"

namespace {

namespace fs = std::filesystem;
using namespace windowtest;

bool nearBlack(Color c) { return c.r + c.g + c.b < 0.25f; }
bool adBlue(Color c) { return c.b > 0.5f && c.b > c.r + 0.3f && c.g > 0.2f && c.g < 0.45f; }

// A click on a window position (canvas units of the 1280x720 layout, from the window's centre, +y up).
void click(nlohmann::json& events, double t, float x, float y) {
  float px = kW / 2.0f + x * kW / 1280.0f, py = kH / 2.0f + y * kH / 720.0f;
  events.push_back({{"t", t - 0.1}, {"pointer", "move"}, {"x", px}, {"y", py}});
  events.push_back({{"t", t}, {"pointer", "down"}, {"x", px}, {"y", py}});
  events.push_back({{"t", t + 0.05}, {"pointer", "up"}, {"x", px}, {"y", py}});
}

TEST(AppFlowWindow, SignInHomeSettingsLoadingWithTheAdAndTheFlight) {
  if (!zl::Window::displayAvailable()) GTEST_SKIP() << "no display";
  const fs::path dir = prepare("zephlan-app-flow");
  const fs::path shots = shotsFolder(dir);

  zltest::LoopbackServer server;
  server.server().Get("/Zephlan/Version_0.1.html", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("0.1 is current", "text/html");
  });
  server.start();

  // The home panel is 420x330 at (0, -20); the settings panels 480x470 and 480x300 at the same place.
  nlohmann::json events = nlohmann::json::array();
  click(events, 7.0, 0, 38);     // Graphics
  click(events, 8.0, 0, 122);    // Very low
  click(events, 9.5, 0, -208);   // Back
  click(events, 10.0, 0, -22);   // Units
  click(events, 10.5, 0, -17);   // Metric
  click(events, 11.5, 0, -119);  // Back
  click(events, 12.0, 0, 98);    // Fly in Sun Valley
  std::ofstream((dir / "clicks.json").string()) << nlohmann::json{{"events", events}}.dump(1);

  struct Shot {
    const char* name;
    uint64_t frame;
  } const pictures[] = {{"signin", 150},  {"home", 390}, {"graphics", 450}, {"graphics_verylow", 540},
                        {"general", 660}, {"ad", 840},   {"flight", 1060}};
  zephlan::RunOptions opt = windowRun();
  opt.frames = 1070;
  opt.store = "googleplay";
  opt.server = server.url("");
  opt.settings = {{"adSeconds", "4"}};
  opt.inputScript = (dir / "clicks.json").string();
  opt.dumpPath = (dir / "after.json").string();
  for (const Shot& s : pictures)
    opt.moreScreenshots.emplace_back(s.frame, (shots / (std::string(s.name) + ".png")).string());
  ASSERT_EQ(zephlan::run(opt), 0);

  // The whole way: admitted, the choices saved, loaded through the ad, flying.
  nlohmann::json dump = nlohmann::json::parse(std::ifstream(opt.dumpPath));
  EXPECT_EQ(dump["scene"], "Map_SunValley");
  std::ifstream settings(dir / "data\\mainSettings.txt");
  std::stringstream text;
  text << settings.rdbuf();
  EXPECT_EQ(text.str(), "graphics=verylow\nunits=metric\n");

  auto shot = [&](const char* name) {
    Image img = loadPng((shots / (std::string(name) + ".png")).string());
    EXPECT_EQ(img.width, kW) << name;
    return img;
  };
  // Sign-in: the dark screen with the title and the welcome text in the middle.
  Image signin = shot("signin");
  EXPECT_GT(share(signin, 0, 0, kW, kH, [](Color c) { return c.r + c.g + c.b < 0.5f; }), 0.8f);
  EXPECT_GT(share(signin, kW / 4, kH * 2 / 5, kW * 3 / 4, kH * 3 / 5, textLike), 0.01f);
  // Home: the valley behind the menu, sky above.
  Image home = shot("home");
  EXPECT_GT(share(home, 0, 0, kW / 4, kH / 6, skyLike), 0.8f);
  EXPECT_GT(share(home, 0, kH * 3 / 4, kW / 4, kH, terrainLike), 0.5f);
  // Very low quality renders the scene at half resolution, without shadows and with fewer trees: the
  // valley below the panel is much less sharp than at medium (mean step between neighbouring pixels).
  auto sharpness = [](const Image& img) {
    double sum = 0;
    int n = 0;
    for (int y = kH * 3 / 4; y < kH; ++y)
      for (int x = 1; x < kW / 4; ++x, ++n) {
        Color a = img.pixel(x, y), b = img.pixel(x - 1, y);
        sum += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
      }
    return sum / n;
  };
  EXPECT_LT(sharpness(shot("graphics_verylow")), 0.75 * sharpness(shot("graphics")));
  // The ad covers the whole screen: its black backdrop and the blue "video".
  Image ad = shot("ad");
  EXPECT_GT(share(ad, 0, 0, kW / 8, kH, nearBlack), 0.9f);
  EXPECT_GT(share(ad, kW * 3 / 8, kH * 2 / 5, kW * 5 / 8, kH / 2, adBlue), 0.5f);
  // The flight: sky above, terrain below.
  Image flight = shot("flight");
  EXPECT_GT(share(flight, 0, 0, kW, kH / 6, skyLike), 0.5f);
  // (The welcome panel covers most of the lower third: the ground is judged above it.)
  EXPECT_GT(share(flight, 0, kH / 3, kW, kH * 3 / 5, terrainLike), 0.5f);
}

}  // namespace
