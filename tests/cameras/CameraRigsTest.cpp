#include <gtest/gtest.h>

#include <cmath>

#include "cameras/CameraRotator.hpp"
#include "cameras/CameraSmooth.hpp"
#include "cameras/PerspectiveCamController.hpp"
#include "engine/math/Rotation.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/render/Camera.hpp"
#include "glider/AddForce.hpp"
#include "glider/Paraglider2.hpp"
#include "tests/cameras/CameraTestScene.hpp"

using namespace zephlan;
using zephlan::testing::CameraTestScene;

namespace {

void expectVec(Vec3 a, Vec3 b, float eps = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

float signedYaw(float y) { return y > 180 ? y - 360 : y; }

// The chase rig: a heading parent (as CopyRotation leaves it), the swing under it, the glider and the
// control rig whose brakes the swing reads (its own forces off).
struct SwingScene : CameraTestScene {
  Object* glider = world.createObject("Paraglider");
  Object* heading = world.createObject("ChaseRig");
  Object* rig = world.createObject("Swing", heading);
  AddForce* brakes = nullptr;
  CameraSmooth* swing = nullptr;

  SwingScene() {
    Object* holder = world.createObject("HingeHolder");
    brakes = holder->addComponent<AddForce>();
    brakes->setEnabled(false);
    heading->transform().setEulerAngles(Vec3(0, 200, 0));
    swing = rig->addComponent<CameraSmooth>();
    swing->speedCamera = 30;
    swing->max_yRotation = 30;
    swing->time = 1;
    swing->addForceScript = brakes->ref<AddForce>();
    swing->paraglider = glider->ref();
    frame();  // at start the ramp is cleared
  }
  // Puts the swing at `yaw` degrees and the ramp at `rampSeconds`, then runs one frame with the brakes.
  void frameWith(float yaw, float ramp, float left, float right) {
    rig->transform().setLocalEulerAngles(Vec3(0, yaw, 0));
    swing->time_Current = ramp;
    brakes->input_BrakeLeft = left;
    brakes->input_BrakeRight = right;
    frame();
  }
};

}  // namespace

TEST(CameraSmooth, UnevenBrakesSwingTheRigEvenBrakesRecentreIt) {
  // dt 0.02 and speedCamera 30: a full-rate frame turns 0.6 degrees. Ramp at 0.5 s of 1 s: ratio 0.5.
  struct Case {
    float yaw, left, right;
    float expectYaw;
    float expectRamp;  // after the frame
  };
  const Case cases[] = {
      // 0.06 apart: turns toward the harder-pulled side by ratio * d * (1 - |yaw| / max) * 0.6; the ramp grows.
      {10, 0.06f, 0, 10 + 0.5f * 0.06f * (2.0f / 3) * 0.6f, 0.52f},
      {-10, 0, 0.06f, -10 - 0.5f * 0.06f * (2.0f / 3) * 0.6f, 0.52f},
      // Past max_yRotation the factor is negative and pushes the rig back.
      {40, 0.06f, 0, 40 - 0.5f * 0.06f * (1.0f / 3) * 0.6f, 0.52f},
      // Exactly 0.05 in single precision is a hair above 0.05 in double: still uneven.
      {10, 0.05f, 0, 10 + 0.5f * 0.05f * (2.0f / 3) * 0.6f, 0.52f},
      // 0.04 apart counts as even: the ramp restarts and the rig turns back at the full rate.
      {10, 0.04f, 0, 9.4f, 0},
      {-10, 0.5f, 0.46f, -9.4f, 0},
      // Within a degree of the centre nothing turns.
      {0.5f, 0, 0, 0.5f, 0},
      {-0.9f, 0.3f, 0.3f, -0.9f, 0},
  };
  for (const Case& c : cases) {
    SwingScene s;
    s.frameWith(c.yaw, 0.5f, c.left, c.right);
    EXPECT_NEAR(signedYaw(s.rig->transform().localEulerAngles().y), c.expectYaw, 1e-4f)
        << "yaw " << c.yaw << " brakes " << c.left << "/" << c.right;
    EXPECT_NEAR(s.swing->time_Current, c.expectRamp, 1e-6f)
        << "yaw " << c.yaw << " brakes " << c.left << "/" << c.right;
    EXPECT_NEAR(s.swing->time_Ratio, 0.5f, 1e-6f);
  }
}

TEST(CameraSmooth, TheRampGrowsFromZeroAndStopsAtItsTime) {
  SwingScene s;
  s.brakes->input_BrakeLeft = 0.5f;
  EXPECT_EQ(s.swing->time_Current, 0);
  s.frame();
  EXPECT_EQ(s.swing->time_Ratio, 0);  // taken before the increment: the first frame does not turn
  EXPECT_NEAR(signedYaw(s.rig->transform().localEulerAngles().y), 0, 1e-5f);
  s.frames(60);
  EXPECT_GE(s.swing->time_Current, 1);
  EXPECT_LT(s.swing->time_Current, 1.02f + 1e-5f);  // at most one frame past
  EXPECT_GT(signedYaw(s.rig->transform().localEulerAngles().y), 0);
}

TEST(CameraSmooth, HoldsAgainstTheGlidersPitchAndStaysFreeOfRoll) {
  SwingScene s;
  s.glider->transform().setEulerAngles(Vec3(8, 30, 12));
  s.heading->transform().setEulerAngles(Vec3(0, 200, 25));  // a rolled parent: the rig still ends level
  s.frame();
  EXPECT_NEAR(s.swing->paraglider_XRotation, 8, 1e-3f);
  EXPECT_NEAR(s.swing->XRotation, 352, 1e-3f);
  const Vec3 w = s.rig->transform().eulerAngles();
  EXPECT_NEAR(std::fmod(w.z + 180.0f, 360.0f) - 180, 0, 1e-3f);
  // Nose up (read back as 350) gives the rig +10.
  s.glider->transform().setEulerAngles(Vec3(-10, 0, 0));
  s.frame();
  EXPECT_NEAR(s.swing->XRotation, 10, 1e-3f);
}

namespace {

struct PanScene : CameraTestScene {
  Object* rig = world.createObject("Pan");
  Camera* cam = nullptr;
  CameraRotator* pan = nullptr;
  explicit PanScene(Vec3 start = Vec3(0, 20, 0)) {
    rig->transform().setLocalEulerAngles(start);
    cam = world.createObject("View", rig)->addComponent<Camera>();
    pan = rig->addComponent<CameraRotator>();
    pan->rotationSpeed = 50;  // 1 degree a frame
    pan->cameraToRotate = cam->ref<Camera>();
    frame();
  }
};

}  // namespace

TEST(CameraRotator, PanButtonsOrbitTheRigAndResetRestoresIt) {
  struct Case {
    bool left, right, up, down;
    Vec3 expect;  // local Euler angles after one frame from (0, 20, 0)
  };
  const Case cases[] = {
      {false, true, false, false, {0, 21, 0}}, {true, false, false, false, {0, 19, 0}},
      {true, true, false, false, {0, 20, 0}},  // both held: the turns cancel
      {false, false, false, true, {1, 20, 0}}, {false, false, true, false, {-1, 20, 0}},
      {false, false, true, true, {0, 20, 0}},
  };
  for (const Case& c : cases) {
    PanScene s;
    EXPECT_EQ(s.pan->initialCamRotation, Vec3(0, 20, 0));
    s.controls->panLeft = c.left;
    s.controls->panRight = c.right;
    s.controls->panUp = c.up;
    s.controls->panDown = c.down;
    s.frame();
    const Vec3 e = s.rig->transform().localEulerAngles();
    EXPECT_NEAR(deltaAngle(c.expect.x, e.x), 0, 1e-3f);
    EXPECT_NEAR(deltaAngle(c.expect.y, e.y), 0, 1e-3f);
    EXPECT_NEAR(deltaAngle(0, e.z), 0, 1e-3f);
  }

  PanScene s(Vec3(10, 20, 0));
  s.controls->panRight = true;
  s.frames(30);
  s.controls->panRight = false;
  s.controls->resetCam = true;
  s.frame();
  const Vec3 e = s.rig->transform().localEulerAngles();
  EXPECT_NEAR(e.x, 10, 1e-3f);
  EXPECT_NEAR(e.y, 20, 1e-3f);
}

TEST(CameraRotator, IdleWhileItsCameraIsOffButStillClearsRoll) {
  PanScene s;
  s.cam->setEnabled(false);
  s.rig->transform().setLocalEulerAngles(Vec3(10, 20, 15));
  s.controls->panRight = true;
  s.frame();
  const Vec3 e = s.rig->transform().localEulerAngles();
  EXPECT_NEAR(e.y, 20, 1e-3f);
  EXPECT_NEAR(std::fmod(e.z + 180.0f, 360.0f) - 180, 0, 1e-3f);
}

namespace {

// Ground (tagged "Terrain") at height 100 over x < 500, a "Tree" block on it at x in [190, 210],
// nothing beyond x = 500. The probe rides 400 m up and looks straight down.
struct PerspectiveScene : CameraTestScene {
  Object* probe = world.createObject("PerspectiveProbe");
  Object* fallback = world.createObject("Fallback");
  Camera* cam = nullptr;
  Paraglider2* flight = nullptr;
  PerspectiveCamController* pc = nullptr;

  PerspectiveScene() {
    PhysicsWorld::install(world);
    Object* ground = world.createObject("Ground");
    ground->setTag("Terrain");
    ground->transform().setPosition(Vec3(0, 50, 0));
    ground->addComponent<BoxCollider>()->setSize(Vec3(1000, 100, 1000));
    Object* tree = world.createObject("Tree");
    tree->setTag("Tree");
    tree->transform().setPosition(Vec3(200, 110, 0));
    tree->addComponent<BoxCollider>()->setSize(Vec3(20, 20, 20));
    fallback->transform().setPosition(Vec3(-7, 300, 9));
    cam = world.createObject("PerspectiveCamera")->addComponent<Camera>();
    flight = world.createObject("Paraglider")->addComponent<Paraglider2>();
    flight->setEnabled(false);
    flight->heightAboveGround = 35;
    pc = probe->addComponent<PerspectiveCamController>();
    pc->perspectiveCam = cam->ref<Camera>();
    pc->timeToSwitch_Min = 1;
    pc->timeToSwitch_Max = 2;
    pc->mask = LayerMask{~0u};
    pc->camPositionDistance = 1000;
    pc->paragliderScript = flight->ref<Paraglider2>();
    pc->camPosition = fallback->ref();
  }
  void probeAt(float x) { probe->transform().setPosition(Vec3(x, 500, 0)); }
};

}  // namespace

TEST(PerspectiveCamController, NewViewpointOnTheGroundRaisedByTheGlidersHeight) {
  PerspectiveScene s;
  s.probeAt(-100);
  s.frame();
  expectVec(s.cam->transform().position(), Vec3(-100, 135, 0));
  expectVec(s.pc->hitPoint, Vec3(-100, 100, 0));
  EXPECT_EQ(s.pc->camHeightAboveGround, 35);
  EXPECT_GE(s.pc->timeToSwitchViews, 1);
  EXPECT_LE(s.pc->timeToSwitchViews, 2);
  EXPECT_EQ(s.pc->timeToSwitchViewsCurrent, s.pc->timeToSwitchViews);
  EXPECT_EQ(s.pc->rayDirection(), Vec3(0, -1, 0));

  // The camera stays put for the interval, however the probe moves.
  s.probeAt(-300);
  const float interval = s.pc->timeToSwitchViews;
  int frames = 0;
  while (s.cam->transform().position().x > -200 && frames < 200) {
    s.frame();
    ++frames;
  }
  expectVec(s.cam->transform().position(), Vec3(-300, 135, 0));
  // Counted down a frame at a time; the frame after it runs out draws the next viewpoint.
  EXPECT_GE(frames * CameraTestScene::kFrame, interval);
  EXPECT_LE(frames * CameraTestScene::kFrame, interval + 2 * CameraTestScene::kFrame);
}

TEST(PerspectiveCamController, ANonTerrainHitKeepsTheViewpointButStartsANewInterval) {
  PerspectiveScene s;
  s.probeAt(-100);
  s.frame();
  s.pc->timeToSwitchViewsCurrent = 0;  // due now
  s.probeAt(200);                      // above the tree
  s.frame();
  expectVec(s.cam->transform().position(), Vec3(-100, 135, 0));
  expectVec(s.pc->hitPoint, Vec3(-100, 100, 0));
  EXPECT_GE(s.pc->timeToSwitchViewsCurrent, 1);
  EXPECT_TRUE(s.pc->hit().hit);
  EXPECT_EQ(s.pc->hit().object->tag(), "Tree");
}

TEST(PerspectiveCamController, NoHitFallsBackAndASwitchedOffCameraGetsANewViewAtOnce) {
  PerspectiveScene s;
  s.probeAt(800);
  s.frame();
  expectVec(s.cam->transform().position(), Vec3(-7, 300, 9));

  s.probeAt(-50);
  s.cam->setEnabled(false);
  s.frame();
  EXPECT_EQ(s.pc->timeToSwitchViewsCurrent, 0);
  expectVec(s.cam->transform().position(), Vec3(-7, 300, 9));
  s.cam->setEnabled(true);
  s.frame();
  expectVec(s.cam->transform().position(), Vec3(-50, 135, 0));
}
