#include <gtest/gtest.h>

#include <cmath>

#include "cameras/CameraState.hpp"
#include "cameras/GyroController.hpp"
#include "cameras/LookAround.hpp"
#include "cameras/SimpleCameraController.hpp"
#include "engine/math/Rotation.hpp"
#include "engine/render/Camera.hpp"
#include "tests/cameras/CameraTestScene.hpp"

using namespace zephlan;
using zephlan::testing::CameraTestScene;

namespace {

void expectVec(Vec3 a, Vec3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

}  // namespace

TEST(CameraState, TranslatesAlongItsOwnAxesAndLerpsOnTheRawNumbers) {
  CameraState s;
  s.yaw = 90;  // forward is +x
  s.Translate(Vec3(0, 0, 2));
  EXPECT_NEAR(s.x, 2, 1e-5f);
  EXPECT_NEAR(s.z, 0, 1e-5f);
  s.pitch = 90;  // looking straight down: forward is -y
  s.Translate(Vec3(0, 0, 1));
  EXPECT_NEAR(s.y, -1, 1e-5f);

  // 350 toward 370 goes up through 360, never back the short way down; t is clamped to [0, 1].
  CameraState a, b;
  a.yaw = 350;
  b.yaw = 370;
  b.pitch = -100;
  b.x = 10;
  a.LerpTowards(b, 0.25f, 0.5f);
  EXPECT_FLOAT_EQ(a.yaw, 360);
  EXPECT_FLOAT_EQ(a.pitch, -50);
  EXPECT_FLOAT_EQ(a.x, 2.5f);
  a.LerpTowards(b, 2, -1);
  EXPECT_FLOAT_EQ(a.yaw, 360);
  EXPECT_FLOAT_EQ(a.x, 10);
}

TEST(CameraState, SmoothingClosesNinetyNinePercentInTheLerpTimeAtAnyFrameRate) {
  for (double dt : {1.0 / 20, 1.0 / 60, 1.0 / 144}) {
    // What is left of a gap after 0.2 s of frames of dt each.
    const double gap = std::pow(1 - cameraLerpFactor(0.2f, static_cast<float>(dt)), 0.2 / dt);
    EXPECT_NEAR(gap, 0.01, 1e-5) << "dt " << dt;
  }
  // The constant is ln(1 - 0.99) in single precision.
  EXPECT_NEAR(cameraLerpFactor(1, 1), 1 - std::exp(-4.605171f), 1e-6f);
}

TEST(CameraState, DefaultSensitivityRisesFromHalfToTwoAndAHalf) {
  const Curve c = defaultMouseSensitivityCurve();
  EXPECT_FLOAT_EQ(c.evaluate(0), 0.5f);
  EXPECT_FLOAT_EQ(c.evaluate(1), 2.5f);
  EXPECT_FLOAT_EQ(c.evaluate(3), 2.5f);
  EXPECT_GT(c.evaluate(0.2f), 0.5f + 0.2f * 2.0f);  // steep at first
}

namespace {

// A camera with free look, and the slew camera, in the hub's scene.
struct FreeLookScene : CameraTestScene {
  Object* view = world.createObject("FirstPerson");
  Camera* cam = nullptr;
  LookAround* look = nullptr;
  Object* slew = world.createObject("SlewCamera");
  SimpleCameraController* fly = nullptr;

  FreeLookScene() {
    view->transform().setLocalPosition(Vec3(0, 1, 0));
    view->transform().setLocalEulerAngles(Vec3(6, 0, 0));
    cam = view->addComponent<Camera>();
    look = view->addComponent<LookAround>();
    slew->transform().setPosition(Vec3(100, 500, 200));
    fly = slew->addComponent<SimpleCameraController>();
    frame();
  }
  // A frame with the right button held (pressed in the first such frame) and the mouse moved by `d` pixels.
  void drag(Vec2 d) {
    frame([d](Input& in) {
      in.setMouseButton(1, true);
      in.addMouseDelta(d);
    });
  }
  void release() {
    frame([](Input& in) { in.setMouseButton(1, false); });
  }
  void hold(Key a, Key b, int n) {
    frames(n, [a, b](Input& in) {
      in.setKey(a, true);
      if (b != Key::None) in.setKey(b, true);
    });
    input.setKey(a, false);
    if (b != Key::None) input.setKey(b, false);
  }
  float travelled(Vec3 from) const {
    const CameraState& t = fly->targetState();
    return glm::length(Vec3(t.x, t.y, t.z) - from);
  }
};

}  // namespace

TEST(LookAround, RightButtonDragTurnsTheViewAndReleaseFreesThePointer) {
  FreeLookScene s;
  // 10 pixels right: axis 1, factor 2.5 from the curve, so 2.5 degrees of yaw.
  s.drag(Vec2(10, 0));
  EXPECT_TRUE(s.input.pointerLocked());
  EXPECT_NEAR(s.look->targetState().yaw, 2.5f, 1e-4f);
  // Moving the mouse up lowers the pitch: the view looks up.
  s.drag(Vec2(0, 4));
  const float f = defaultMouseSensitivityCurve().evaluate(0.4f);
  EXPECT_NEAR(s.look->targetState().pitch, 6 - f * 0.4f, 1e-4f);
  s.frames(20, [](Input& in) { in.setMouseButton(1, true); });
  const Vec3 e = s.view->transform().localEulerAngles();
  EXPECT_NEAR(e.y, 2.5f, 1e-3f);
  EXPECT_NEAR(e.x, 6 - f * 0.4f, 1e-3f);
  expectVec(s.view->transform().localPosition(), Vec3(0, 1, 0));
  s.release();
  EXPECT_FALSE(s.input.pointerLocked());
  EXPECT_TRUE(s.input.pointerVisible());
  // Released, the view stays where it was turned; moving the mouse no longer turns it.
  s.frames(5, [](Input& in) { in.addMouseDelta(Vec2(30, 30)); });
  EXPECT_NEAR(s.view->transform().localEulerAngles().y, 2.5f, 1e-3f);

  // invertY: the mouse moved up raises the pitch.
  s.look->invertY = true;
  s.drag(Vec2(0, 4));
  EXPECT_NEAR(s.look->targetState().pitch, 6, 1e-4f);
}

TEST(LookAround, YawPassesThreeSixtyWithoutWrapping) {
  FreeLookScene s;
  s.view->transform().setLocalEulerAngles(Vec3(0, 350, 0));
  s.look->onEnable();   // records from the object, as when the camera is switched on
  s.drag(Vec2(80, 0));  // axis 8: factor 2.5, 20 degrees
  EXPECT_NEAR(s.look->targetState().yaw, 370, 1e-3f);
  // The interpolation follows the raw numbers: up through 360, never back down through 180.
  EXPECT_GT(s.look->interpolatingState().yaw, 350);
  s.frames(30, [](Input& in) { in.setMouseButton(1, true); });
  EXPECT_NEAR(s.look->interpolatingState().yaw, 370, 1e-2f);
  EXPECT_NEAR(s.view->transform().localEulerAngles().y, 10, 1e-2f);
}

TEST(LookAround, NeverWritesOnMobileInSlewModeOrWhileItsCameraIsOff) {
  struct Case {
    const char* what;
    bool mobile, slew, cameraOff;
  };
  for (Case c : {Case{"mobile", true, false, false}, Case{"slew mode", false, true, false},
                 Case{"camera off", false, false, true}}) {
    FreeLookScene s;
    s.controls->platform_IsMobile = c.mobile;
    s.hub->isSlewMode = c.slew;
    s.cam->setEnabled(!c.cameraOff);
    s.view->transform().setLocalEulerAngles(Vec3(6, 33, 0));  // where another component left it
    for (int i = 0; i < 10; ++i) s.drag(Vec2(20, 10));
    const Vec3 e = s.view->transform().localEulerAngles();
    EXPECT_NEAR(e.x, 6, 1e-4f) << c.what;
    EXPECT_NEAR(e.y, 33, 1e-4f) << c.what;
    EXPECT_EQ(s.look->targetState().yaw, 0) << c.what;
  }
}

TEST(SimpleCameraController, SlewSpeedsFollowTheKeysShiftAndWheel) {
  const float base = std::pow(2.0f, 3.5f);  // about 11.3 m/s
  struct Case {
    const char* what;
    Key a, b;
    bool shift;
    float speed;
  };
  const Case cases[] = {
      {"W", Key::W, Key::None, false, base}, {"W and Shift", Key::W, Key::None, true, base * 10},
      {"W and S", Key::W, Key::S, false, 0}, {"W and D", Key::W, Key::D, false, base * std::sqrt(2.0f)},
      {"Q", Key::Q, Key::None, false, base}, {"A and E", Key::A, Key::E, false, base * std::sqrt(2.0f)},
  };
  for (const Case& c : cases) {
    FreeLookScene s;
    s.hub->isSlewMode = true;
    if (c.shift) s.input.setKey(Key::LeftShift, true);
    const Vec3 from(100, 500, 200);
    s.hold(c.a, c.b, 50);  // one second
    EXPECT_NEAR(s.travelled(from), c.speed, c.speed * 1e-4f + 1e-4f) << c.what;
  }
  EXPECT_NEAR(base, 11.31f, 0.01f);
}

TEST(SimpleCameraController, FliesAlongItsOwnAxesAndEasesItsObjectAfterTheTarget) {
  FreeLookScene s;
  s.slew->transform().setEulerAngles(Vec3(0, 90, 0));  // facing +x
  s.frame();
  s.hub->isSlewMode = true;
  s.hold(Key::W, Key::None, 50);
  const CameraState& t = s.fly->targetState();
  EXPECT_NEAR(t.x, 100 + std::pow(2.0f, 3.5f), 1e-3f);
  EXPECT_NEAR(t.z, 200, 1e-3f);
  // The object lags the target (positionLerpTime 0.2 s) and closes 99% of the gap 0.2 s after the keys stop.
  EXPECT_LT(s.slew->transform().position().x, t.x);
  const float gap = t.x - s.slew->transform().position().x;
  s.frames(10);
  EXPECT_NEAR(t.x - s.slew->transform().position().x, gap * 0.01f, gap * 2e-3f);
}

TEST(SimpleCameraController, WheelStepsMultiplyTheSpeedAndTheBoostLastsTheFlight) {
  FreeLookScene s;
  s.hub->isSlewMode = true;
  s.frame([](Input& in) { in.addScroll(2); });
  EXPECT_NEAR(s.fly->boost, 3.9f, 1e-5f);
  Vec3 from(s.fly->targetState().x, s.fly->targetState().y, s.fly->targetState().z);
  s.hold(Key::W, Key::None, 50);
  EXPECT_NEAR(s.travelled(from), std::pow(2.0f, 3.9f), 1e-3f);  // each step x 2^0.2

  // Slew off: the records follow the object wherever others put it, and the boost stays.
  s.hub->isSlewMode = false;
  s.slew->transform().setPosition(Vec3(-5, 50, 7));
  s.frame();
  expectVec(Vec3(s.fly->targetState().x, s.fly->targetState().y, s.fly->targetState().z), Vec3(-5, 50, 7));
  s.frame([](Input& in) { in.addScroll(-30); });  // no bounds, and no effect while slew mode is off
  EXPECT_NEAR(s.fly->boost, 3.9f, 1e-5f);
  s.hub->isSlewMode = true;
  s.frame([](Input& in) { in.addScroll(-30); });
  EXPECT_NEAR(s.fly->boost, -2.1f, 1e-5f);
}

TEST(SimpleCameraController, InSlewModeItLooksWithTheMouseWhileLookAroundRests) {
  FreeLookScene s;
  s.hub->isSlewMode = true;
  s.drag(Vec2(10, 0));
  EXPECT_NEAR(s.fly->targetState().yaw, 2.5f, 1e-4f);
  EXPECT_EQ(s.look->targetState().yaw, 0);
  EXPECT_TRUE(s.input.pointerLocked());
  s.release();
  EXPECT_FALSE(s.input.pointerLocked());
}

namespace {

// Products worked by hand with (w, x, y, z) quaternions; rot = (0, 0, 0, 1), adjustRot = (sqrt.5, sqrt.5, 0, 0):
//   rot * adjustRot = (0, 0, sqrt.5, sqrt.5)
//   identity attitude: q = (0, 0, sqrt.5, sqrt.5), a half turn about (0, 1, 1)/sqrt2: forward (0, 1, 0)
//   90 degrees about x, a = (sqrt.5, sqrt.5, 0, 0): q = (0, 0, 0, 1), a half turn about z; Euler (0, 0, 180),
//     written as (0, 180, 0): the object faces -z with its up along +y
//   30 degrees about x, a = (cos 15, sin 15, 0, 0): q = (0, 0, 1/2, sqrt3/2), Euler (300, 0, 180), written as
//     (300, 180, 0): forward (0, sqrt3/2, -1/2), up (0, 1/2, sqrt3/2)
struct GyroCase {
  const char* what;
  Quat attitude;
  Quat q;
  Vec3 forward, up;
};

float quatDistance(Quat a, Quat b) { return 1 - std::fabs(glm::dot(a, b)); }  // 0 for the same rotation

}  // namespace

TEST(GyroController, AttitudeConversionMatchesHandWorkedProducts) {
  const float h = std::sqrt(0.5f), c15 = std::cos(glm::radians(15.0f)), s15 = std::sin(glm::radians(15.0f));
  const float r3 = std::sqrt(3.0f) / 2;
  const GyroCase cases[] = {
      {"identity", Quat(1, 0, 0, 0), Quat(0, 0, h, h), Vec3(0, 1, 0), Vec3(0)},
      {"90 about x", Quat(h, h, 0, 0), Quat(0, 0, 0, 1), Vec3(0, 0, -1), Vec3(0, 1, 0)},
      {"30 about x", Quat(c15, s15, 0, 0), Quat(0, 0, 0.5f, r3), Vec3(0, r3, -0.5f), Vec3(0, 0.5f, r3)},
  };
  for (const GyroCase& c : cases) {
    CameraTestScene s;
    s.input.gyroEnabled = true;
    s.input.setGyroAttitude(c.attitude);
    Object* o = s.world.createObject("FirstPerson");
    auto* g = o->addComponent<GyroController>();
    s.frame();
    ASSERT_TRUE(g->gyroEnabled) << c.what;
    EXPECT_LT(quatDistance(g->adjustRot, Quat(h, h, 0, 0)), 1e-6f);
    EXPECT_LT(quatDistance(g->rot, Quat(0, 0, 0, 1)), 1e-6f);
    EXPECT_LT(quatDistance(g->gyroAttitudeQuat, c.q), 1e-5f) << c.what;
    expectVec(o->transform().forward(), c.forward, 1e-4f);
    if (c.up != Vec3(0)) expectVec(o->transform().up(), c.up, 1e-4f);
    // Rewritten from the attitude each frame: nothing accumulates.
    const Quat before = o->transform().localRotation();
    s.frames(3);
    EXPECT_LT(quatDistance(o->transform().localRotation(), before), 1e-6f) << c.what;
  }
}

TEST(GyroController, WithoutAGyroscopeItLeavesTheObjectAlone) {
  CameraTestScene s;
  s.input.setGyroAttitude(Quat(std::sqrt(0.5f), std::sqrt(0.5f), 0, 0));  // a reading, but no gyroscope on
  Object* o = s.world.createObject("FirstPerson");
  o->transform().setLocalEulerAngles(Vec3(6, 0, 0));
  auto* g = o->addComponent<GyroController>();
  s.frames(3);
  EXPECT_FALSE(g->gyroEnabled);
  EXPECT_NEAR(o->transform().localEulerAngles().x, 6, 1e-4f);
  // Decided once at start: a gyroscope that appears later is not used.
  s.input.gyroEnabled = true;
  s.frames(2);
  EXPECT_FALSE(g->gyroEnabled);
  EXPECT_NEAR(o->transform().localEulerAngles().x, 6, 1e-4f);
}
