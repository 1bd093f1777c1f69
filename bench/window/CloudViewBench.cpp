// The flight scene's sky at its busiest, in a real window: several thermals grown until their cumulus
// clouds stand at cloud base, the rising haze of their bubbles and the wind particles on, seen from the
// glider's height at a chosen quality level. The window benchmark flies from the launch, where the sky
// is still empty; this one measures the blended passes (clouds, haze, particles) a pilot sees later on.
// A thermal's haze shows only within the particle distance of the glider (600 m as shipped), so the wide
// view shows the clouds; --in-thermal puts the pilot beside a bubble of the nearest column, in its haze,
// still looking at the clouds. Prints the frame-time summary and the mean split of a frame. Set
// LP_NUM_THREADS for the software rasteriser's thread count.
//   LP_NUM_THREADS=2 xvfb-run -a -s "-screen 0 1280x720x24" build/bench/window/cloud_view_bench --quality 2
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "atmosphere/ThermalHolder.hpp"
#include "atmosphere/WindController.hpp"
#include "engine/loop/Log.hpp"
#include "engine/loop/Paths.hpp"
#include "engine/platform/Window.hpp"
#include "engine/platform/WindowRunner.hpp"
#include "engine/render/Camera.hpp"
#include "engine/scene/World.hpp"
#include "glider/Paraglider2.hpp"
#include "scenery/CloudGrower.hpp"
#include "scenery/WorldGenerator.hpp"
#include "src/Bootstrap.hpp"
#include "src/RunOptions.hpp"

int main(int argc, char** argv) {
  int quality = 2, frames = 600, thermals = 8;
  bool inThermal = false;
  std::string shot;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (i + 1 < argc && a == "--quality")
      quality = std::atoi(argv[++i]);
    else if (i + 1 < argc && a == "--frames")
      frames = std::atoi(argv[++i]);
    else if (i + 1 < argc && a == "--thermals")
      thermals = std::atoi(argv[++i]);
    else if (a == "--in-thermal")
      inThermal = true;
    else if (i + 1 < argc && a == "--screenshot")
      shot = argv[++i];
    else {
      std::fprintf(
          stderr,
          "usage: cloud_view_bench [--quality 0-4] [--frames 600] [--thermals 8] [--in-thermal] [--screenshot PATH]\n");
      return 64;
    }
  }
  if (quality < 0 || quality > 4 || frames < 2 || thermals < 0 || thermals > 64) {
    std::fprintf(stderr, "cloud_view_bench: a value is out of range\n");
    return 64;
  }
  if (!zl::Window::displayAvailable()) {
    std::fprintf(stderr, "cloud_view_bench: no display (run under xvfb-run)\n");
    return 1;
  }
  const auto dir = std::filesystem::temp_directory_path() / ("zephlan-cloudbench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  zl::Log::setQuiet(true);
  zl::Paths::setPersistentDataPath((dir / "data").string());
  zephlan::registerAllTypes();

  zl::World world;
  zephlan::RunOptions opt;  // not headless: the frames are drawn
  opt.quality = quality;
  auto services = zephlan::installServices(world, opt, true);
  world.loadSceneNow("Map_SunValley");
  auto* weather = world.findWithTag("mainMenu")->getComponent<zephlan::WindController>();
  weather->thermalParticlesActive = true;  // the shipped weather otherwise: its wind, its spawners
  // One climb speed, so the fan's clouds all stand at cloud base together.
  weather->thermal_VerticalVelocityMin = weather->thermal_VerticalVelocityMax;
  for (const char* off : {"Intro", "IntroCamera"})
    if (zl::Object* o = world.find(off)) o->setActive(false);
  zl::Object* glider = world.findWithTag("mainPlayer");
  glider->getComponent<zephlan::Paraglider2>()->setEnabled(false);
  auto* valley = world.find("Valley")->getComponent<zephlan::WorldGenerator>();
  const zl::Vec3 centre = valley->landingFieldCenter + zl::Vec3(600, 0, 400);
  const zl::Vec3 eye = centre + zl::Vec3(-2200, 1900, -1600);
  glider->transform().setPosition(eye + zl::Vec3(0, -30, 0));

  // A fan of thermals ahead of the camera, grown until every cloud is most of the way up.
  std::vector<zl::Ref<zephlan::CloudGrower>> growers;  // weak: a spent thermal removes itself
  auto tmpl = world.loadTemplate("thermalHolder");
  for (int i = 0; i < thermals; ++i) {
    const float a = 0.9f * (float(i) / std::max(1, thermals - 1) - 0.5f);
    const float r = 1800.0f + 500.0f * float(i % 3);
    const zl::Vec3 p = eye + zl::Vec3(std::cos(0.64f + a) * r, 0, std::sin(0.64f + a) * r);
    auto* holder = world.instantiate(tmpl, zl::Vec3(p.x, 0, p.z), zl::identityQuat());
    growers.push_back(
        holder->findChild("CloudGrower")->getComponent<zephlan::CloudGrower>()->ref<zephlan::CloudGrower>());
  }
  auto grown = [&] {
    for (auto& g : growers)
      if (g && !(g->hasReachedHeight && g->growSizeCurrent > 0.8f * g->growSize)) return false;
    return true;
  };
  for (int i = 0; i < 60 * 1500 && !grown(); ++i) world.frame(1.0 / 60);

  zl::Vec3 camPos = eye;
  if (inThermal) {
    // A pilot circling in a thermal: the camera and the glider beside the nearest risen bubble, in the
    // haze of its column, and its particles given the seconds they need to fill it.
    zl::Object* nearest = nullptr;
    for (zl::Object* o : world.findAllWithTag("thermalBubble"))
      if (!nearest || glm::length(o->transform().position() - eye) < glm::length(nearest->transform().position() - eye))
        nearest = o;
    if (nearest) camPos = nearest->transform().position() + zl::Vec3(-90, 20, -70);
    glider->transform().setPosition(camPos + zl::Vec3(0, -30, 0));
    for (int i = 0; i < 60 * 8; ++i) world.frame(1.0 / 60);
  }
  zl::Object* cam = world.createObject("CloudViewCamera");
  auto* camera = cam->addComponent<zl::Camera>();
  camera->depth = 100;
  camera->farClipPlane = 15000;
  camera->fieldOfView = 70;
  cam->transform().setPosition(camPos);
  cam->transform().lookAt(camPos + (centre + zl::Vec3(0, 1800, 0) - eye));

  zl::RunOptions wopt;
  wopt.maxFrames = frames;
  wopt.fixedFrameTime = 1.0 / 60;  // the sky moves the same in every run, so runs and pictures compare
  wopt.frameStatsPath = (dir / "stats.json").string();
  if (!shot.empty()) {
    wopt.screenshotPath = shot;
    wopt.screenshotFrame = frames - 1;
  }
  const int rc = zl::WindowRunner::runMain(world, wopt);
  size_t clouds = 0;
  for (auto& g : growers) clouds += g && g->hasReachedHeight ? 1 : 0;
  // Read back the summary the runner wrote, so the figures are exactly what --frame-stats reports.
  std::FILE* f = std::fopen(wopt.frameStatsPath.c_str(), "rb");
  std::string text;
  if (f) {
    char buf[65536];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    std::fclose(f);
  }
  const auto end = text.find("\n \"frames\"");
  std::printf("quality %d, %zu of %d thermal clouds grown, LP_NUM_THREADS=%s\n%s\n", quality, clouds, thermals,
              std::getenv("LP_NUM_THREADS") ? std::getenv("LP_NUM_THREADS") : "(all)",
              text.substr(0, end == std::string::npos ? text.size() : end).c_str());
  // The mean split of a frame past the first: where the main thread's time goes, and what was drawn.
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (!j.is_discarded() && j.contains("frames") && j["frames"].size() > 1) {
    const auto& fr = j["frames"];
    double sum[6] = {0, 0, 0, 0, 0, 0};
    const char* keys[6] = {"update", "render", "swap", "triangles", "drawCalls", "billboards"};
    for (size_t i = 1; i < fr.size(); ++i)
      for (int k = 0; k < 6; ++k) sum[k] += fr[i].value(keys[k], 0.0);
    const double n = double(fr.size() - 1);
    std::printf(
        "mean per frame: update %.2f ms, render %.2f ms, swap %.2f ms, %.0f triangles, %.0f draw calls, "
        "%.0f blended quads\n",
        sum[0] / n, sum[1] / n, sum[2] / n, sum[3] / n, sum[4] / n, sum[5] / n);
  }
  services.reset();
  std::filesystem::remove_all(dir);
  return rc;
}
