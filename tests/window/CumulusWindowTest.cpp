// A thermal in the flight scene, seen in a real window (Xvfb in CI): the column's bubbles rising with
// their haze of particles and, once the first bubble has passed the cloud base, the cumulus over it.
// The picture is kept for a person to look at; the checks catch a cloud that is missing or grey.
// Skips without a display.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "atmosphere/ThermalHolder.hpp"
#include "atmosphere/WindController.hpp"
#include "engine/loop/Log.hpp"
#include "engine/loop/Paths.hpp"
#include "engine/platform/Image.hpp"
#include "engine/platform/Window.hpp"
#include "engine/platform/WindowRunner.hpp"
#include "engine/render/Camera.hpp"
#include "engine/scene/World.hpp"
#include "glider/Paraglider2.hpp"
#include "scenery/CloudGrower.hpp"
#include "scenery/WorldGenerator.hpp"
#include "src/Bootstrap.hpp"
#include "src/RunOptions.hpp"
#include "tests/window/WindowPictures.hpp"

namespace {

using zl::Color;
using zl::Image;

using windowtest::loadPng;

using windowtest::share;

TEST(CumulusWindow, ACumulusStandsOverTheThermalWithItsRisingHaze) {
  if (!zl::Window::displayAvailable()) GTEST_SKIP() << "no display";
  const auto dir = std::filesystem::path(::testing::TempDir()) / "zephlan-cumulus";
  std::filesystem::create_directories(dir);
  zl::Log::setQuiet(true);
  zl::Paths::setPersistentDataPath((dir / "data").string());
  zephlan::registerAllTypes();

  zl::World world;
  zephlan::RunOptions opt;  // not headless: the frames are drawn, so the valley builds its renderers
  auto services = zephlan::installServices(world, opt, true);
  world.loadSceneNow("Map_SunValley");
  auto* weather = world.findWithTag("mainMenu")->getComponent<zephlan::WindController>();
  weather->thermalSpawnDistance = 0;    // only the thermal made here
  weather->settings_WindSpeed_MPH = 0;  // calm: the column rises straight up under its cloud
  weather->thermalParticlesActive = true;
  weather->particalDistanceRender = 4000;
  weather->thermal_VerticalVelocityMin = weather->thermal_VerticalVelocityMax = 4;
  weather->thermalScale_Min = weather->thermalScale_Max = 120;
  for (const char* off : {"FlightUI", "Intro", "IntroCamera"})
    if (zl::Object* o = world.find(off)) o->setActive(false);
  // The glider waits where the camera stands, so the particles near it are drawn.
  zl::Object* glider = world.findWithTag("mainPlayer");
  glider->getComponent<zephlan::Paraglider2>()->setEnabled(false);
  auto* valley = world.find("Valley")->getComponent<zephlan::WorldGenerator>();
  const zl::Vec3 column = valley->landingFieldCenter + zl::Vec3(900, 0, 600);
  auto* thermal =
      world.instantiate(world.loadTemplate("thermalHolder"), zl::Vec3(column.x, 0, column.z), zl::identityQuat())
          ->getComponent<zephlan::ThermalHolder>();
  auto* grower = thermal->object().findChild("CloudGrower")->getComponent<zephlan::CloudGrower>();
  const zl::Vec3 eye = column + zl::Vec3(-1050, 1750, -750);
  glider->transform().setPosition(eye + zl::Vec3(0, -30, 0));
  // Until the cloud has grown most of the way; the rest of the column is still rising below it.
  for (int i = 0; i < 60 * 1500 && !(grower->hasReachedHeight && grower->growSizeCurrent > 0.8f * grower->growSize);
       ++i)
    world.frame(1.0 / 60);
  ASSERT_TRUE(grower->hasReachedHeight) << "the first bubble never reached the cloud base";

  zl::Object* cam = world.createObject("CumulusCamera");
  auto* camera = cam->addComponent<zl::Camera>();
  camera->depth = 100;
  camera->farClipPlane = 15000;
  cam->transform().setPosition(eye);
  camera->fieldOfView = 70;
  cam->transform().lookAt(zl::Vec3(column.x, 2250, column.z));

  zl::RunOptions wopt;
  wopt.window.width = 960;
  wopt.window.height = 540;
  wopt.maxFrames = 40;
  wopt.fixedFrameTime = 1.0 / 60;
  // Kept in the build folder for a person to look at.
  wopt.screenshotPath = ZL_CUMULUS_SHOT_DIR "/cumulus.png";
  wopt.screenshotFrame = 35;
  ASSERT_EQ(zl::WindowRunner::runMain(world, wopt), 0);
  services.reset();

  Image img = loadPng(wopt.screenshotPath);
  ASSERT_EQ(img.width, 960);
  // The camera looks at the column's middle: the cloud stands in the upper middle, white puffs among
  // the blue; the haze of the rising bubbles below it is paler than the sky beside it.
  auto cloudLike = [](Color c) { return c.r > 0.8f && c.g > 0.8f && c.b > 0.8f && c.b - c.r < 0.12f; };
  EXPECT_GT(share(img, 380, 120, 580, 260, cloudLike), 0.05f) << "no cumulus over the thermal";
  auto pale = [](Color c) { return c.r > 0.6f; };
  EXPECT_GT(share(img, 440, 250, 520, 320, pale), 3 * share(img, 180, 250, 260, 320, pale) + 0.05f)
      << "no haze of the column under the cloud";
  std::printf("picture: %s\n", wopt.screenshotPath.c_str());
}

}  // namespace
