// The real flight scene's cameras, headless, driven by input scripts: the intro hands over to the chase
// view, T cycles perspective, first person and chase, a crash switches to the crash camera for good,
// slew mode flies its own camera over the chosen view, on a phone the touch buttons orbit the chase view
// and the gyroscope turns the first-person camera, and the menu's camera button switches views.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cameras/CameraManager.hpp"
#include "cameras/GyroController.hpp"
#include "cameras/IntroCam.hpp"
#include "engine/input/Input.hpp"
#include "engine/math/Rotation.hpp"
#include "engine/render/Camera.hpp"
#include "engine/ui/UiRect.hpp"
#include "engine/ui/Widget.hpp"
#include "input/InputManager.hpp"
#include "tests/scenarios/SunValleyHarness.hpp"

using namespace zephlan;
using namespace zephlan::testing;

namespace {

// The one camera that renders the window, by the object that carries it.
std::string mainCameraPath(const World& w) {
  const Camera* c = Camera::main(w);
  return c ? c->object().path() : "";
}

}  // namespace

TEST(CameraViewsScenario, IntroThenChaseTCyclesTheViewsAndACrashHoldsTheCrashCamera) {
  // T at 8, 9 and 10.4 s, Escape twice in first person; then a full-bar spiral into the slope below the launch.
  SunValleyFlight f(writeInputScript(::testing::TempDir(), "camera_views",
                                     {{{"t", 8.0}, {"key", "t"}},
                                      {{"t", 9.0}, {"key", "t"}},
                                      {{"t", 9.7}, {"key", "escape"}},
                                      {{"t", 10.1}, {"key", "escape"}},
                                      {{"t", 10.4}, {"key", "t"}},
                                      {{"t", 11.0}, {"axis", "Horizontal"}, {"value", -1}},
                                      {{"t", 11.0}, {"axis", "Vertical"}, {"value", 1}},
                                      {{"t", 19.0}, {"key", "t"}}}));
  auto* m = f.gliderObject->getComponent<CameraManager>();
  ASSERT_NE(m, nullptr);
  ASSERT_TRUE(m->camera_Intro && m->camera_3rdPerson && m->camera_1stPerson && m->camera_Perspective &&
              m->camera_Crashed && m->neck && m->crashCamHolder);
  const std::string intro = m->camera_Intro->object().path(), chase = m->camera_3rdPerson->object().path(),
                    first = m->camera_1stPerson->object().path(), persp = m->camera_Perspective->object().path(),
                    crash = m->camera_Crashed->object().path();

  f.run(1.0);
  EXPECT_TRUE(m->isCamera_Intro);
  EXPECT_TRUE(f.hub->isIntroCamActive);
  EXPECT_EQ(mainCameraPath(f.world), intro);
  while (m->introCam_Script->isCamActive && f.time() < 7.5) f.frame();
  ASSERT_FALSE(m->introCam_Script->isCamActive) << "the intro camera should arrive within 7.5 s";
  f.frame();
  f.frame();
  EXPECT_TRUE(m->isCamera_3rdPerson);
  EXPECT_FALSE(f.hub->isIntroCamActive);
  EXPECT_EQ(mainCameraPath(f.world), chase);
  EXPECT_EQ(m->neck->transform().localScale(), Vec3(1));

  struct Step {
    double at;
    std::string camera;
    Vec3 neck;
  };
  for (const Step& s : {Step{8.5, persp, Vec3(1)}, Step{9.5, first, Vec3(0)}, Step{10.6, chase, Vec3(1)}}) {
    f.run(s.at - f.time());
    EXPECT_EQ(mainCameraPath(f.world), s.camera) << "at " << s.at << " s";
    EXPECT_EQ(m->neck->transform().localScale(), s.neck) << "at " << s.at << " s";
    if (s.camera == first) {
      // Escape opens and closes the menu in first person too; the view stays.
      f.run(9.8 - f.time());
      EXPECT_TRUE(f.hub->isPaused);
      EXPECT_EQ(mainCameraPath(f.world), first);
      f.run(10.2 - f.time());
      EXPECT_FALSE(f.hub->isPaused);
      EXPECT_EQ(mainCameraPath(f.world), first);
    }
  }
  // The perspective camera stood on the ground near the glider's height above it, facing the glider.
  const Vec3 toGlider = f.position() - m->camera_Perspective->transform().position();
  EXPECT_LT(glm::length(toGlider), 600);

  const Vec3 chaseBefore = m->camera_3rdPerson->transform().position();
  ASSERT_TRUE(f.flyUntilDown(20));
  ASSERT_TRUE(f.glider->isCrashed) << f.glider->flight_Status;
  f.frame();
  f.frame();
  EXPECT_EQ(mainCameraPath(f.world), crash);
  const Vec3 held = m->crashCamHolder->transform().position();
  EXPECT_EQ(held, m->crashPosition);
  EXPECT_LT(glm::length(held - chaseBefore), 200) << "the crash camera stands where the chase camera was";
  // For good: the key (at 19 s), the menu's button and time change nothing.
  ASSERT_LT(f.time(), 18.5);
  f.run(19.5 - f.time());
  f.hub->toggleCamera();
  f.run(3.0);
  EXPECT_EQ(mainCameraPath(f.world), crash);
  EXPECT_EQ(m->crashCamHolder->transform().position(), held);
  EXPECT_TRUE(m->isCamera_Crashed);
}

TEST(CameraViewsScenario, SlewModeFliesItsOwnCameraOverTheChosenViewAndHandsBack) {
  SunValleyFlight f(writeInputScript(::testing::TempDir(), "camera_slew",
                                     {{{"t", 8.0}, {"key", "y"}},
                                      {{"t", 8.2}, {"key", "w"}, {"hold", 2.0}},
                                      {{"t", 9.0}, {"key", "escape"}},
                                      {{"t", 9.4}, {"key", "escape"}},
                                      {{"t", 11.0}, {"key", "y"}}}));
  auto* m = f.gliderObject->getComponent<CameraManager>();
  f.run(7.9);
  const std::string chase = mainCameraPath(f.world);
  ASSERT_TRUE(m->isCamera_3rdPerson);
  const Vec3 start = Camera::main(f.world)->transform().position();
  f.run(0.2);
  const Vec3 glider = f.position();
  const std::string slewPath = mainCameraPath(f.world);
  f.run(1.0);  // 9.1 s: Escape opens the menu over the slew camera
  EXPECT_TRUE(f.hub->isPaused);
  EXPECT_EQ(mainCameraPath(f.world), slewPath);
  f.run(0.4);
  EXPECT_FALSE(f.hub->isPaused);
  f.run(0.9);
  ASSERT_TRUE(f.hub->isSlewMode);
  Camera* slew = Camera::main(f.world);
  ASSERT_NE(slew->object().path(), chase);
  // Two seconds of W at 2^3.5 m/s from where the chase view was; the chase camera stays chosen under it.
  EXPECT_NEAR(glm::length(slew->transform().position() - start), 2 * 11.31f, 2.5f);
  EXPECT_TRUE(m->isCamera_3rdPerson);
  EXPECT_TRUE(m->camera_3rdPerson->enabled());
  EXPECT_LT(glm::length(f.position() - glider), 0.5f) << "the glider stands still in slew mode";
  f.run(1.0);
  EXPECT_FALSE(f.hub->isSlewMode);
  EXPECT_EQ(mainCameraPath(f.world), chase);
}

TEST(CameraViewsScenario, OnAPhoneTheGyroscopeTurnsTheFirstPersonCamera) {
  prepareRuntime();
  World world;
  RunOptions opt;
  opt.headless = true;
  opt.platform = "mobile";
  // The emulated phone turns left (key 5) for a second, then a scripted attitude takes over.
  opt.inputScript =
      writeInputScript(::testing::TempDir(), "camera_gyro",
                       {{{"t", 2.0}, {"key", "5"}, {"hold", 1.0}}, {{"t", 4.0}, {"attitude", {0.0, 90.0, 0.0}}}});
  auto services = installServices(world, opt, true);
  world.loadSceneNow("Map_SunValley");
  auto* m = world.findWithTag("mainPlayer")->getComponent<CameraManager>();
  Object* eye = m->camera_1stPerson ? &m->camera_1stPerson->object() : nullptr;
  ASSERT_NE(eye, nullptr);
  auto* gyro = eye->getComponent<GyroController>();
  ASSERT_NE(gyro, nullptr);
  auto frames = [&](double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) world.frame(1.0 / 60);
  };
  frames(1.5);
  ASSERT_TRUE(gyro->gyroEnabled);
  const Quat flat = eye->transform().localRotation();
  frames(2.0);  // after the turn
  const Quat turned = eye->transform().localRotation();
  EXPECT_LT(std::fabs(glm::dot(flat, turned)), 0.999f) << "the turn of the phone turns the view";
  const Input& in = *world.service<Input>();
  const Quat expect = in.gyroAttitude() * gyro->rot * gyro->adjustRot;
  EXPECT_GT(std::fabs(glm::dot(gyro->gyroAttitudeQuat, expect)), 0.99999f);
  frames(1.0);  // the scripted attitude
  EXPECT_GT(std::fabs(glm::dot(in.gyroAttitude(), quatFromEuler(Vec3(0, 90, 0)))), 0.99999f);
  EXPECT_LT(std::fabs(glm::dot(eye->transform().localRotation(), turned)), 0.999f);
}

namespace {

// Where a widget of the flight scene is on the default 1280x720 screen (its rectangle's centre), laid out
// in a run of its own once all of them show: the layout does not depend on the flight.
std::vector<Vec2> widgetCentres(const std::vector<std::string>& paths, bool paused) {
  SunValleyFlight f;
  f.hub->inputManagerScript->platform_IsMobile = true;
  f.hub->isPaused = paused;
  auto shown = [&] {
    for (const auto& p : paths)
      if (!f.world.find(p)->getComponent<Widget>()->laidOut()) return false;
    return true;
  };
  for (int i = 0; i < 2 || (!shown() && i < 600); ++i) f.frame();
  std::vector<Vec2> out;
  for (const auto& p : paths) out.push_back(f.world.find(p)->getComponent<UiRect>()->rect().center());
  return out;
}

nlohmann::json pointer(double t, const char* what, Vec2 at) {
  return {{"t", t}, {"pointer", what}, {"x", at.x}, {"y", at.y}};
}

}  // namespace

TEST(CameraViewsScenario, TouchPanButtonsOrbitTheChaseViewAndTheMenuButtonSwitchesViews) {
  const auto touch = widgetCentres({"FlightUI/MobileControls/PanRight", "FlightUI/MobileControls/ResetCam"}, false);
  const Vec2 panRight = touch[0], reset = touch[1];
  const Vec2 viewButton = widgetCentres({"Menu/MainOptions/View"}, true)[0];
  // On a phone: hold the pan-right button for a second, let go, press reset; then Escape, the menu's
  // camera button, and Escape again, in the perspective view.
  SunValleyFlight f(writeInputScript(::testing::TempDir(), "camera_touch",
                                     {pointer(7.0, "move", panRight),
                                      pointer(7.1, "down", panRight),
                                      pointer(8.1, "up", panRight),
                                      pointer(8.5, "move", reset),
                                      pointer(8.6, "down", reset),
                                      pointer(8.7, "up", reset),
                                      {{"t", 9.0}, {"key", "escape"}},
                                      pointer(9.5, "move", viewButton),
                                      pointer(9.6, "down", viewButton),
                                      pointer(9.7, "up", viewButton),
                                      {{"t", 10.0}, {"key", "escape"}}}));
  f.hub->inputManagerScript->platform_IsMobile = true;
  auto* m = f.gliderObject->getComponent<CameraManager>();
  Object* pan = f.world.find("ChaseRig/Swing/Pan");
  ASSERT_NE(pan, nullptr);
  f.run(7.0);
  ASSERT_TRUE(m->isCamera_3rdPerson);
  const float yaw0 = pan->transform().localEulerAngles().y;
  f.run(1.2);
  // 60 degrees a second for the second the button was held.
  EXPECT_NEAR(deltaAngle(yaw0, pan->transform().localEulerAngles().y), 60, 2);
  f.run(0.6);
  EXPECT_NEAR(deltaAngle(yaw0, pan->transform().localEulerAngles().y), 0, 1e-3f);
  f.run(0.5);  // 9.3 s: the menu is open
  EXPECT_TRUE(f.hub->isPaused);
  f.run(0.5);  // 9.8 s: its camera button was clicked
  EXPECT_TRUE(m->isCamera_Perspective);
  f.run(0.5);
  EXPECT_FALSE(f.hub->isPaused) << "Escape closes the menu in the perspective view too";
  EXPECT_EQ(mainCameraPath(f.world), m->camera_Perspective->object().path());
}
