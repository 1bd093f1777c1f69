// The flight model: bank folding, extra pitch in a bank, the sampling window, airspeed terms, pause,
// ground step, stall ratio, paint, the hub feed and the touch-down decision.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/loop/Log.hpp"
#include "engine/math/Rotation.hpp"
#include "engine/physics/PhysicsTypes.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/scene/World.hpp"
#include "glider/GliderTypes.hpp"
#include "glider/Paraglider2.hpp"
#include "glider/RayCastGround.hpp"
#include "session/MainMenuController.hpp"

using namespace zephlan;

namespace {

constexpr double kDt = 0.02;

// A glider with a hub, a rig of plain objects moved by the test, and a ray whose height the test sets.
struct GliderScene {
  World world;
  MainMenuController* hub = nullptr;
  Paraglider2* p = nullptr;
  Object* base = nullptr;
  Object* hinge = nullptr;
  Object* heading = nullptr;
  RayCastGround* ray = nullptr;

  GliderScene() {
    Object* h = world.createObject("Hub");
    h->setTag("mainMenu");
    hub = h->addComponent<MainMenuController>();
    hub->timeToActivateMenu = 1e9f;  // the menu timer stays out of these tests

    Object* holder = world.createObject("HingeHolder");
    base = world.createObject("Base", holder);
    hinge = world.createObject("Hinge", holder);
    heading = world.createObject("Rotation");

    Object* g = world.createObject("Glider");
    g->setTag("mainPlayer");
    g->transform().setPosition(Vec3(0, 100, 0));
    ray = world.createObject("Ray", g)->addComponent<RayCastGround>();
    p = g->addComponent<Paraglider2>();
    p->hingeHolder = holder->ref();
    p->hinge1_Base = base->ref();
    p->hinge1 = hinge->ref();
    p->hinge2 = hinge->ref();
    p->rotation = heading->ref();
    p->rayCastGroundScript = ray->ref<RayCastGround>();
    p->maxSpeed = 10;
  }
  Transform& tr() { return p->transform(); }
  void frame(double dt = kDt) { world.frame(dt); }
  void frames(int n, double dt = kDt) {
    for (int i = 0; i < n; ++i) frame(dt);
  }
};

template <class Scene>
struct FlightModelWith : ::testing::Test, Scene {
  static void SetUpTestSuite() {
    Log::setQuiet(true);
    registerGliderTypes();
    registerPhysicsTypes();
  }
};
using FlightModel = FlightModelWith<GliderScene>;

TEST_F(FlightModel, BankFoldsTheRollIntoPlusMinus90) {
  const std::pair<float, float> cases[] = {{30, 30}, {330, -30}, {135, 45},  {225, -45},
                                           {180, 0}, {90, 90},   {270, -90}, {0, 0}};
  for (auto [roll, want] : cases) {
    tr().setLocalEulerAngles(Vec3(0, 0, roll));
    EXPECT_NEAR(p->getBank(), want, 1e-3) << "roll " << roll;
    EXPECT_NEAR(p->currentWorldBank, want, 1e-3);
    EXPECT_NEAR(p->eulerAnglesZ, wrapDegrees360(roll), 1e-3);
  }
}

// The nose goes down by |bank| * min(|bank| / 45, 1) in every bank, whichever side.
TEST_F(FlightModel, BankAddsPitch) {
  const std::pair<float, float> cases[] = {{30, 20}, {-45, 45}, {60, 60}, {-15, 5}, {0, 0}};
  for (auto [b, pitch] : cases) {
    GliderScene f;
    f.base->transform().setLocalEulerAngles(Vec3(0, 0, b));
    f.frame();
    EXPECT_NEAR(f.p->bank, b, 1e-3) << "bank " << b;
    EXPECT_NEAR(f.p->pitchToAdd, pitch, 1e-3) << "bank " << b;
    Vec3 e = f.tr().localEulerAngles();
    EXPECT_NEAR(deltaAngle(0, e.x), pitch, 1e-2) << "bank " << b;
    EXPECT_NEAR(deltaAngle(0, e.z), b, 1e-2) << "bank " << b;
  }
}

TEST_F(FlightModel, AttitudeIsBasePlusHeadingAndTheHeadingTurnsAgainstTheTurnRate) {
  base->transform().setLocalEulerAngles(Vec3(5, 0, 0));
  heading->transform().setLocalEulerAngles(Vec3(0, 90, 0));
  hinge->transform().setLocalPosition(Vec3(0.5f, 0, 0));
  p->yaw_Strength = 20;  // 10 degrees per second
  frame();
  EXPECT_FLOAT_EQ(p->distance_X_FromCenter, 0.5f);
  EXPECT_FLOAT_EQ(p->rotationSpeed_Y, 10);
  Vec3 e = tr().localEulerAngles();
  EXPECT_NEAR(e.x, 5, 1e-3);
  EXPECT_NEAR(e.y, 90, 1e-3);  // this frame's heading, before the heading object turned
  EXPECT_NEAR(heading->transform().localEulerAngles().y, 90 - 10 * kDt, 1e-3);
}

TEST_F(FlightModel, SamplingWindowLength) {
  // Sinking at 1 m/s: gravity -1 at the default gravity curve's ratio 1 for airspeed 0.
  struct Case {
    int framesToCount, frames;
    bool sampled;
  };
  const Case cases[] = {{1, 3, true}, {3, 6, true}, {0, 20, false}, {-2, 20, false}};
  for (const auto& c : cases) {
    GliderScene f;
    f.p->gravity = -1;
    f.p->framesToCount = c.framesToCount;
    f.frames(c.frames);
    if (c.sampled) {
      EXPECT_NEAR(f.p->verticalSpeed, -1, 1e-3) << c.framesToCount;
      EXPECT_NEAR(f.p->verticalSpeedWorldSpace, -1, 1e-3);
      EXPECT_NEAR(f.hub->liftOnGlider, -1, 1e-3);
      EXPECT_NEAR(f.p->speed_Ground, 1, 1e-3);
      EXPECT_NEAR(f.p->glideRatio, 0, 1e-6);
    } else {
      EXPECT_EQ(f.p->verticalSpeed, 0) << c.framesToCount;
      EXPECT_EQ(f.p->speed_Ground, 0);
      EXPECT_EQ(f.p->altitude_Last, 0);
      EXPECT_EQ(f.p->framesToCount_Current, c.frames);
    }
  }
}

// framesToCount_MinTime keeps a window open until that much time has passed, so with a few frames and a
// floor the window spans the same time at every frame rate; 0 is the plain count of frames.
TEST_F(FlightModel, SamplingWindowLastsAtLeastItsMinimumTime) {
  struct Case {
    int framesToCount;
    float minTime;
    double fps;
    int framesPerWindow;  // 0: never samples
  };
  const Case cases[] = {{10, 0, 60, 10},    {1, 0.2f, 15, 3},  {1, 0.2f, 30, 6}, {1, 0.2f, 60, 12},
                        {1, 0.2f, 144, 29}, {5, 0.05f, 60, 5}, {0, 0.2f, 60, 0}};
  for (const auto& c : cases) {
    GliderScene f;
    f.p->gravity = -1;
    f.p->framesToCount = c.framesToCount;
    f.p->framesToCount_MinTime = c.minTime;
    std::vector<int> sampledAt;
    for (int i = 1; i <= 100; ++i) {
      f.frame(1.0 / c.fps);
      if (f.p->framesToCount_Current == 0) sampledAt.push_back(i);
    }
    SCOPED_TRACE(::testing::Message() << c.framesToCount << " frames, " << c.minTime << " s, " << c.fps << " fps");
    if (c.framesPerWindow == 0) {
      EXPECT_TRUE(sampledAt.empty());
      continue;
    }
    ASSERT_GE(sampledAt.size(), 3u);
    for (size_t k = 0; k < sampledAt.size(); ++k) EXPECT_EQ(sampledAt[k], int(k + 1) * c.framesPerWindow);
    EXPECT_NEAR(f.p->verticalSpeed, -1, 1e-3);  // the rate is over the window's own duration
  }
}

TEST_F(FlightModel, FirstSampleAfterStartAndAfterPauseReadsZero) {
  p->gravity = -1;
  p->framesToCount = 1;
  frame();
  EXPECT_EQ(p->altitude_Change, 0);
  EXPECT_EQ(p->verticalSpeed, 0);
  EXPECT_EQ(p->verticalSpeed_Air, 0);
  EXPECT_EQ(p->speed_Ground, 0);
  EXPECT_EQ(p->verticalSpeedWorldSpace, 0);
  frames(2);
  EXPECT_NEAR(p->verticalSpeed, -1, 1e-3);

  hub->isSlewMode = true;
  frame();
  tr().setPosition(tr().position() + Vec3(0, -50, 30));  // moved while in slew mode
  frame();
  hub->isSlewMode = false;
  frame();
  EXPECT_EQ(p->altitude_Change, 0);
  EXPECT_EQ(p->verticalSpeed_Air, 0);
  EXPECT_EQ(p->speed_Ground, 0);
  EXPECT_EQ(p->verticalSpeedWorldSpace, 0);
}

TEST_F(FlightModel, PausedGliderStandsStillButFeedsTheHub) {
  p->speed = 8;
  p->gravity = -1;
  frames(5);
  const float time = p->flight_Time;
  hub->isPaused = true;
  frame();  // the flag is copied in this frame
  const Vec3 at = tr().position();
  frames(10);
  EXPECT_EQ(tr().position(), at);
  EXPECT_FLOAT_EQ(p->flight_Time, time);  // the flag is seen in the same frame
  tr().setPosition(Vec3(0, 77, 0));
  frame();
  EXPECT_FLOAT_EQ(hub->altitudeMSL, 77);
  EXPECT_EQ(hub->flight_Status, "Flying");
}

TEST_F(FlightModel, HubGetsThePreviousStepsValues) {
  p->speed = 5;
  tr().setLocalEulerAngles(Vec3(0, 0, 0));
  heading->transform().setLocalEulerAngles(Vec3(0, 30, 0));
  frames(3);
  EXPECT_NEAR(hub->flight_Time, p->flight_Time - kDt, 1e-5);
  EXPECT_NEAR(hub->mainPlayer_Direction, 30, 1e-3);
  EXPECT_FALSE(hub->mainPlayer_IsOnGround);
  EXPECT_EQ(hub->flight_Status, "Flying");
  // The rig is kept 5000 m above the glider.
  EXPECT_NEAR(p->hingeHolder->transform().position().y - tr().position().y, 5000, 0.5f);
}

// Airspeed terms: the brake only slows, descending trades height for speed, climbing adds nothing.
TEST_F(FlightModel, BrakeAndHeightTermsOnlyEverAddTheirOwnSign) {
  struct Case {
    float dz, verticalSpeed, wantBrake, wantGain;
  };
  const Case cases[] = {
      {0.5f, 0, -1, 0}, {-0.5f, 0, 0, 0}, {0, -2, 0, 1}, {0, 2, 0, 0}, {0.25f, -1, -0.5f, 0.5f},
  };
  for (const auto& c : cases) {
    GliderScene f;
    f.p->speed = 10;  // speed ratio 1: the default curve gives k = 1
    f.p->speedBrake_Multiplier = 2;
    f.p->speed_BasedOnAltChange_Multiplier = 0.5f;
    f.p->framesToCount = 0;  // keep the vertical speed given here
    f.p->verticalSpeed_Air = c.verticalSpeed;
    f.hinge->transform().setLocalPosition(Vec3(0, 0, c.dz));
    f.frame();
    EXPECT_FLOAT_EQ(f.p->speedBrake, c.wantBrake) << c.dz << " " << c.verticalSpeed;
    EXPECT_FLOAT_EQ(f.p->speed_BasedOnAltChange, c.wantGain) << c.dz << " " << c.verticalSpeed;
    EXPECT_NEAR(f.p->speed, 10 + (c.wantBrake + c.wantGain) * kDt, 1e-4);
  }
}

// Rising air moves the glider from outside, as the lift components do: the measured climb over the
// ground shows it, but the airspeed gain follows the glider's own descent through the air, so a wing in
// lift keeps the airspeed it has in still air.
TEST_F(FlightModel, LiftShowsInTheClimbButNotInTheAirspeedGain) {
  GliderScene still, lifted;
  for (GliderScene* f : {&still, &lifted}) {
    f->p->speed = 5;
    f->p->gravity = -1.5f;
    f->p->speed_BasedOnAltChange_Multiplier = 1;
    f->p->framesToCount = 2;
  }
  for (int i = 0; i < 20; ++i) {
    still.frame();
    lifted.frame();
    lifted.tr().setPosition(lifted.tr().position() + Vec3(0, 4 * kDt, 0));
  }
  ASSERT_LT(still.p->verticalSpeed, 0);
  // The climb over the ground, as the instruments read it, carries the lift; the descent through the air
  // does not.
  EXPECT_NEAR(lifted.p->verticalSpeed, still.p->verticalSpeed + 4, 1e-3);
  EXPECT_NEAR(lifted.p->verticalSpeed_Air, still.p->verticalSpeed, 1e-3);
  EXPECT_GT(lifted.p->speed_BasedOnAltChange, 0);
  EXPECT_FLOAT_EQ(lifted.p->speed_BasedOnAltChange, still.p->speed_BasedOnAltChange);
  EXPECT_FLOAT_EQ(lifted.p->speed, still.p->speed);
}

TEST_F(FlightModel, CurvesAndRatesFollowTheSpeedRatio) {
  p->speed = 5;
  p->gravity = -2;
  p->drag_Max = -1;
  p->verticalSpeed_BasedOnSpeed_Multiplier = -0.1f;
  frame();
  EXPECT_FLOAT_EQ(p->speedRatio, 0.5f);
  EXPECT_FLOAT_EQ(p->speedRatio_Adjusted, 0.5f);  // 1 - (3t^2 - 2t^3) at 0.5
  EXPECT_FLOAT_EQ(p->dragRatio, 0.5f);
  EXPECT_FLOAT_EQ(p->gravity_Current, -1);
  EXPECT_NEAR(p->speed, 5 - 0.5f * kDt, 1e-5);
  EXPECT_NEAR(p->verticalSpeed_BasedOnSpeed, -0.1f * p->speed, 1e-6);
  // Travel along the forward axis and sink by gravity plus the speed term.
  EXPECT_NEAR(tr().position().z, p->speed * kDt, 1e-4);
  EXPECT_NEAR(tr().position().y, 100 + (-1 + p->verticalSpeed_BasedOnSpeed) * kDt, 1e-4);
}

// No division is guarded: a zero maxSpeed gives a non-finite speed ratio, and the frame still runs.
TEST_F(FlightModel, ZeroMaxSpeedGivesNonFiniteRatiosWithoutFailing) {
  p->maxSpeed = 0;
  p->speed = 0;
  frames(2);
  EXPECT_TRUE(std::isnan(p->speedRatio));
  EXPECT_TRUE(std::isnan(p->speedRatio_Adjusted));
  GliderScene g;
  g.p->maxSpeed = 0;
  g.p->speed = 3;
  g.frame();
  EXPECT_TRUE(std::isinf(g.p->speedRatio));
  EXPECT_FLOAT_EQ(g.p->speedRatio_Adjusted, 0);  // held at the last key's value
}

TEST_F(FlightModel, LandedGliderSlidesToAStopAndSettlesOntoTheTerrain) {
  p->onGround = true;
  p->speed = 5;
  p->landing_Multiplier = 2;
  p->hightAdjustMultiplier = 1;
  p->heightOfRayCastObject = 1;
  ray->heightAboveGround = 3;  // no physics here: the ray keeps this value
  frames(125);                 // 2.5 s
  EXPECT_LE(p->speed, 1e-3);
  EXPECT_NEAR(tr().position().z, 6.25f, 0.1f);
  EXPECT_NEAR(tr().position().y, 97.5f, 0.05f);
  frames(5);
  EXPECT_EQ(p->speed, 0);
  EXPECT_NEAR(hub->timeToActivateMenu_Current, 2.6f, 1e-3);
  EXPECT_TRUE(hub->mainPlayer_IsOnGround);

  // Close above the terrain (within 0.2 m of the ray origin's rest height) it no longer sinks.
  ray->heightAboveGround = 1;
  float y = tr().position().y;
  frames(10);
  EXPECT_FLOAT_EQ(tr().position().y, y);
}

TEST_F(FlightModel, MenuTimerRunsOnTheGroundInSlewModeButNotWhilePaused) {
  p->onGround = true;
  hub->isSlewMode = true;
  frames(10);
  EXPECT_NEAR(hub->timeToActivateMenu_Current, 10 * kDt, 1e-5);
  hub->isPaused = true;
  frames(10);
  EXPECT_NEAR(hub->timeToActivateMenu_Current, 10 * kDt, 1e-5);
}

TEST_F(FlightModel, FlightTimeKeepsCountingOnTheGroundAndAfterACrash) {
  p->onGround = true;
  frames(10);
  EXPECT_NEAR(p->flight_Time, 10 * kDt, 1e-5);
  p->isCrashed = true;
  frames(10);
  EXPECT_NEAR(p->flight_Time, 20 * kDt, 1e-5);
  hub->isPaused = true;
  frames(10);
  EXPECT_NEAR(p->flight_Time, 20 * kDt, 1e-5);
}

TEST_F(FlightModel, StallRatioBelowTheStallSpeedOnly) {
  p->minStallSpeed = 7;
  p->fullOnStallSpeed = 4;
  hub->isPaused = true;  // the speeds set here stay as they are
  const std::pair<float, float> steps[] = {
      {5.5f, 0.5f}, {3, 4.0f / 3}, {8, 4.0f / 3}, {6.9f, 0.1f / 3}, {10, 0.1f / 3}};
  for (auto [speed, want] : steps) {
    p->speed = speed;
    frame();
    EXPECT_NEAR(p->stallRatio, want, 1e-5) << "speed " << speed;
  }
  p->minStallSpeed = 4;  // above the stall speed is not clamped to 0 either: the ratio is kept
  p->speed = 9;
  frame();
  EXPECT_NEAR(p->stallRatio, 0.1f / 3, 1e-5);
}

TEST_F(FlightModel, ClimbRateSmoothingStopsOneStepShortOrBelow) {
  hub->isPaused = true;
  p->verticalSpeedWorldSpaceSmoothMultiplier = 15;  // 0.3 per frame
  const float d = 0.3f;
  p->verticalSpeedWorldSpace = 1;
  frames(10);
  EXPECT_LE(p->verticalSpeedWorldSpaceSmooth, 1.0f);  // a step past the target is taken back
  EXPECT_GT(p->verticalSpeedWorldSpaceSmooth, 1.0f - d);
  p->verticalSpeedWorldSpace = 0;
  frames(10);
  EXPECT_LE(p->verticalSpeedWorldSpaceSmooth, 1e-5f);  // from above it may end a step below
  EXPECT_GE(p->verticalSpeedWorldSpaceSmooth, -d - 1e-5f);
}

TEST_F(FlightModel, PaintSelectionShowsOneOfSix) {
  Object* paints[6];
  ObjectRef* fields[6] = {&p->paint1, &p->paint2, &p->paint3, &p->paint4, &p->paint5, &p->paint6};
  for (int i = 0; i < 6; ++i) {
    paints[i] = world.createObject("Paint" + std::to_string(i + 1), p->object().parent());
    *fields[i] = paints[i]->ref();
  }
  hub->paintSelected = 3;
  frame();
  for (int i = 0; i < 6; ++i) EXPECT_EQ(paints[i]->activeSelf(), i == 2) << i;
  for (int n : {0, 7, -1}) {
    hub->paintSelected = n;
    frame();
    for (int i = 0; i < 6; ++i) EXPECT_EQ(paints[i]->activeSelf(), i == 2) << n;
  }
}

// ---------------------------------------------------------------- touch-down decision

struct TouchDownScene : GliderScene {
  PhysicsWorld& physics = PhysicsWorld::install(world);
  Rigidbody* body = nullptr;
  TouchDownScene() {
    body = p->object().addComponent<Rigidbody>();
    body->isKinematic = true;
    body->useGravity = false;
  }
};
using TouchDown = FlightModelWith<TouchDownScene>;

TEST_F(TouchDown, HeightAndGroundSpeedDecide) {
  struct Case {
    float height, groundSpeed;
    const char* status;
    bool crashed;
  };
  const Case cases[] = {
      {1.5f, 10, "Landed!", false},
      {2.5f, 3, "Crashed! Hit a tree!", true},
      {2.5f, 20, "Crashed! Hit a tree!", true},
      {2, 15, "Crashed! Too hard a landing!", true},  // the speed limit includes 15
      {2, 14.9f, "Landed!", false},                   // the height limit excludes 2
      {-0.5f, 16, "Crashed! Too hard a landing!", true},
  };
  for (const auto& c : cases) {
    TouchDownScene f;
    f.frame();  // start: the rigid body is found
    f.p->heightAboveGround = c.height;
    f.p->speed_Ground = c.groundSpeed;
    f.p->speed = 11;
    f.p->altitude = 42;
    f.p->touchDown("Terrain");
    EXPECT_EQ(f.p->flight_Status, c.status) << c.height << " " << c.groundSpeed;
    EXPECT_TRUE(f.p->onGround);
    EXPECT_EQ(f.p->isCrashed, c.crashed);
    EXPECT_EQ(f.body->isKinematic, !c.crashed);
    EXPECT_EQ(f.p->altitudeOnCrash, 42);
    if (c.crashed) {
      EXPECT_EQ(f.p->speed, 0);
      EXPECT_NEAR(glm::length(f.body->velocity() - f.tr().forward() * 11.0f), 0, 1e-4);
    } else {
      EXPECT_EQ(f.p->speed, 11);
    }
  }
}

TEST_F(TouchDown, OnlyTheFirstTerrainContactCounts) {
  frame();
  p->heightAboveGround = 5;
  p->touchDown("terrain");  // the tag is compared with letter case
  p->touchDown("Tree");
  EXPECT_FALSE(p->onGround);
  EXPECT_EQ(p->flight_Status, "Flying");
  p->heightAboveGround = 1;
  p->touchDown("Terrain");
  EXPECT_EQ(p->flight_Status, "Landed!");
  p->heightAboveGround = 5;
  p->touchDown("Terrain");
  EXPECT_EQ(p->flight_Status, "Landed!");
  EXPECT_FALSE(p->isCrashed);
  EXPECT_TRUE(body->isKinematic);
}

TEST_F(TouchDown, ASimulatedBodyMeansCrashed) {
  frame();
  body->setKinematic(false);
  frame();
  EXPECT_TRUE(p->isCrashed);
  p->speed = 10;
  frame();  // the flight step no longer runs; physics moves the glider
  EXPECT_EQ(p->speed, 10);
  EXPECT_EQ(p->flight_Status, "Flying");
}

}  // namespace
