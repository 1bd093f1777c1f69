// The application in a real window (Xvfb in CI), the way a player meets it: the Google Play sign-in and
// countdown, the version check against a loopback server, the home screen, both settings panels (very low
// quality, then metric units), the loading screen under the emulated video ad, and the first moments of
// the flight. Pictures of each step go to the test's temporary folder (or $ZEPHLAN_SHOTS_DIR when set).
// Skips without a display.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/loop/Log.hpp"
#include "engine/loop/Paths.hpp"
#include "engine/platform/Image.hpp"
#include "engine/platform/Window.hpp"
#include "src/Bootstrap.hpp"
#include "src/RunOptions.hpp"
#include "tests/support/LoopbackServer.hpp"

namespace {

namespace fs = std::filesystem;
using zl::Color;
using zl::Image;

constexpr int kW = 640, kH = 360;

Image loadPng(const std::string& path) {
  Image img;
  int n = 0;
  unsigned char* data = stbi_load(path.c_str(), &img.width, &img.height, &n, 4);
  if (!data) return {};
  img.rgba.assign(data, data + static_cast<size_t>(img.width) * img.height * 4);
  stbi_image_free(data);
  return img;
}

float share(const Image& img, int x0, int y0, int x1, int y1, const std::function<bool(Color)>& test) {
  int in = 0, all = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x, ++all)
      if (test(img.pixel(x, y))) ++in;
  return all ? static_cast<float>(in) / all : 0;
}

bool skyLike(Color c) { return c.b > 0.6f && c.b > c.r + 0.15f && c.b > c.g + 0.05f; }
// Green meadows and forest, or the tan and sage of the dry slopes: never the sky, the haze or a canopy.
bool terrainLike(Color c) { return c.g > c.b + 0.05f && c.g >= c.r * 0.8f; }
bool textLike(Color c) { return c.r > 0.85f && c.g > 0.85f && c.b > 0.85f; }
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
  const fs::path dir = fs::path(::testing::TempDir()) / "zephlan-app-flow";
  fs::create_directories(dir);
  const fs::path shots = std::getenv("ZEPHLAN_SHOTS_DIR") ? fs::path(std::getenv("ZEPHLAN_SHOTS_DIR")) : dir;
  fs::create_directories(shots);
  zl::Log::setQuiet(true);
  zl::Paths::setPersistentDataPath((dir / "data").string());
  zephlan::registerAllTypes();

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
  zephlan::RunOptions opt;
  opt.width = kW;
  opt.height = kH;
  opt.frameTime = 1.0 / 60;
  opt.frameTimeGiven = true;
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
