// The earlier flight model: the stopped-glider restart, slow-flight sink, the airspeed crash limit, the
// landed glider's stop and its hover over the ground, the compare-then-count sampling window, pause,
// and the guards that keep bad scene data from filling the glider with NaN.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/loop/Log.hpp"
#include "engine/physics/HingeJoint.hpp"
#include "engine/physics/PhysicsTypes.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/scene/World.hpp"
#include "glider/GliderTypes.hpp"
#include "glider/Paraglider.hpp"
#include "glider/RayCastGround.hpp"
#include "session/MainMenuController.hpp"

using namespace zephlan;

namespace {

constexpr double kDt = 0.02;

struct EarlyModel : ::testing::Test {
  static void SetUpTestSuite() {
    Log::setQuiet(true);
    registerGliderTypes();
    registerPhysicsTypes();
  }

  World world;
  PhysicsWorld& physics = PhysicsWorld::install(world);
  MainMenuController* hub = nullptr;
  Paraglider* p = nullptr;
  Object *centre = nullptr, *side = nullptr, *fore = nullptr, *wing = nullptr;
  Object *crashed = nullptr, *landed = nullptr;
  RayCastGround* ray = nullptr;

  EarlyModel() {
    Object* h = world.createObject("Hub");
    h->setTag("mainMenu");
    hub = h->addComponent<MainMenuController>();
    hub->timeToActivateMenu = 1e9f;
    Object* rig = world.createObject("Rig");
    centre = world.createObject("Centre", rig);
    side = world.createObject("Side", rig);
    fore = world.createObject("Fore", rig);
    crashed = world.createObject("TextCrashed");
    landed = world.createObject("TextLanded");

    Object* g = world.createObject("Glider");
    g->transform().setPosition(Vec3(0, 100, 0));
    g->addComponent<Rigidbody>()->isKinematic = true;
    ray = world.createObject("Ray", g)->addComponent<RayCastGround>();
    ray->setEnabled(false);  // the tests set its height
    wing = world.createObject("Wing", g);
    wing->transform().setLocalPosition(Vec3(0, 7, 0));
    wing->addComponent<Rigidbody>()->isKinematic = true;
    auto* joint = wing->addComponent<HingeJoint>();
    joint->connectedBody = g->getComponent<Rigidbody>()->ref<Rigidbody>();
    joint->axis = Vec3(0, 0, 1);

    // Built inactive so its on-creation sees every field, as the scene loader gives them.
    g->setActive(false);
    p = g->addComponent<Paraglider>();
    p->hing1 = wing->ref();
    p->Hinge1_Position = side->ref();
    p->hinge1_b = side->ref();
    p->Hinge2_Position = fore->ref();
    p->centerPoint = centre->ref();
    p->rayCastGroundScript = ray->ref<RayCastGround>();
    p->text_Crashed = crashed->ref();
    p->text_landed = landed->ref();
    p->maxSpeed = 20;
    p->speed_GlideSlope = 8;
    p->framesToCount = 5;
    g->setActive(true);
  }
  Transform& tr() { return p->transform(); }
  void frame() { world.frame(kDt); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
};

TEST_F(EarlyModel, TextsStartHidden) {
  EXPECT_FALSE(crashed->activeSelf());
  EXPECT_FALSE(landed->activeSelf());
}

TEST_F(EarlyModel, AStoppedGliderRestartsAtATenthOfAMetrePerSecond) {
  p->speed = 0;  // no drag, brake or thrust: only the restart moves it
  frame();
  EXPECT_FLOAT_EQ(p->speed, 0.1f);
  EXPECT_FLOAT_EQ(hub->mainPlayer_Speed, 0.1f);
  EXPECT_NEAR(tr().position().z, 0.1 * kDt, 1e-5);  // flies along its forward axis
}

TEST_F(EarlyModel, SlowFlightSinkActsBelowTheGlideSlopeSpeed) {
  p->gravity_Slow = -3;
  const std::pair<float, float> cases[] = {{10, 0}, {8, 0}, {4, -1.5f}, {2, -2.25f}};
  for (auto [speed, sink] : cases) {
    p->speed = speed;
    const float y = tr().position().y;
    frame();
    EXPECT_NEAR(p->gravity_SlowCurrent, sink, 1e-5) << "speed " << speed;
    EXPECT_NEAR(tr().position().y - y, sink * kDt, 1e-5) << "speed " << speed;
  }
}

TEST_F(EarlyModel, CrashesOnAirspeedAboveFifteenOnly) {
  p->speed = 15;
  p->touchDown("Terrain");
  EXPECT_TRUE(p->onGround);
  EXPECT_FALSE(p->isCrashed);
  EXPECT_TRUE(wing->getComponent<Rigidbody>()->isKinematic);

  p->onGround = false;
  p->speed = 15.1f;
  p->touchDown("terrain");  // letter case counts
  EXPECT_FALSE(p->onGround);
  p->touchDown("Terrain");
  EXPECT_TRUE(p->isCrashed);
  EXPECT_EQ(p->speed, 0);
  auto* body = wing->getComponent<Rigidbody>();
  EXPECT_FALSE(body->isKinematic);
  EXPECT_NEAR(body->velocity().z, 15.1f, 1e-3);
  EXPECT_EQ(wing->getComponent<HingeJoint>()->axis, Vec3(1, 0, 0));
  frame();
  EXPECT_TRUE(crashed->activeSelf());
  EXPECT_FALSE(landed->activeSelf());
  EXPECT_GT(hub->timeToActivateMenu_Current, 0);
}

TEST_F(EarlyModel, LandedGliderSlidesToAStopThenShowsLandedAndRunsTheMenuTimer) {
  p->landing_Multiplier = 2;
  p->speed = 1;
  p->touchDown("Terrain");
  ray->heightAboveGround = 0.15f;
  frames(20);  // 0.4 s: still sliding
  EXPECT_FALSE(landed->activeSelf());
  EXPECT_EQ(hub->timeToActivateMenu_Current, 0);
  frames(10);  // past 0.5 s the speed is at or below 0
  frame();
  EXPECT_TRUE(landed->activeSelf());
  EXPECT_GT(hub->timeToActivateMenu_Current, 0);
}

TEST_F(EarlyModel, OnTheGroundItHoversAboutARayHeightOfFifteenCentimetres) {
  p->hightAdjustMultiplier = 1;
  p->touchDown("Terrain");
  for (auto [height, direction] : {std::pair{0.1f, 1.0f}, {0.2f, -1.0f}}) {
    ray->heightAboveGround = height;
    const float y = tr().position().y;
    frame();
    EXPECT_NEAR(tr().position().y - y, direction * kDt, 1e-5) << "ray " << height;
  }
}

TEST_F(EarlyModel, WithTwoFramesToCountEveryThirdFrameIsSampled) {
  p->framesToCount = 2;
  p->gravity = -1;  // sinks 2 cm a frame
  std::vector<int> sampled;
  float last = p->altitude;
  for (int f = 1; f <= 9; ++f) {
    side->transform().setPosition(tr().position());  // the rig object's height is the altitude
    frame();
    if (p->altitude != last) sampled.push_back(f);
    last = p->altitude;
  }
  EXPECT_EQ(sampled, (std::vector<int>{3, 6, 9}));
  // A window spans three frames of sinking over the time of two of them.
  EXPECT_NEAR(p->verticalSpeed, -1.5, 1e-3);
}

TEST_F(EarlyModel, FeedsTheInstrumentsBesidesTheAirspeed) {
  p->gravity = -1;
  p->speed = 10;
  hub->terrainAltitude = 1750;
  for (int i = 0; i < 12; ++i) {
    side->transform().setPosition(tr().position());
    frame();
  }
  EXPECT_NEAR(hub->liftOnGlider, -1.2, 1e-3);  // a window of six frames over the time of five
  // Written at the start of each frame (last frame's place), paused or not: one paused frame shows
  // where the glider stands. The height is fresh every frame, so the refresh adds the terrain altitude
  // to a current value.
  hub->isPaused = true;
  frame();
  EXPECT_FLOAT_EQ(hub->altitudeMSL, tr().position().y);
  EXPECT_NEAR(hub->flight_Distance, glm::length(tr().position() - Vec3(0, 100, 0)), 1e-3);
  EXPECT_NEAR(hub->mainPlayer_Direction, 0, 1e-3);
  EXPECT_NEAR(hub->flight_Time, 12 * kDt, 1e-5);
  frames(3);
  EXPECT_NEAR(hub->flight_Time, 12 * kDt, 1e-5);  // time stands still while paused
  EXPECT_FALSE(hub->mainPlayer_IsOnGround);
}

TEST_F(EarlyModel, PausedOrInSlewModeNothingMoves) {
  p->speed = 10;
  for (bool* flag : {&hub->isPaused, &hub->isSlewMode}) {
    *flag = true;
    const Vec3 at = tr().position();
    frames(5);
    EXPECT_EQ(tr().position(), at);
    EXPECT_EQ(p->speed, 10);
    *flag = false;
  }
  p->touchDown("Terrain");
  hub->isPaused = true;
  frames(5);
  EXPECT_EQ(hub->timeToActivateMenu_Current, 0);  // the ground step stands still too
}

// ---------------------------------------------------------------- guarded divisions

struct GuardedModel : EarlyModel {
  std::string logPath = ::testing::TempDir() + "/zephlan_early_" + std::to_string(::getpid()) + ".log";
  GuardedModel() { std::filesystem::remove(logPath); }
  ~GuardedModel() override {
    Log::setFile("");
    std::filesystem::remove(logPath);
  }
  int warningsAbout(const std::string& field) {
    std::ifstream f(logPath);
    std::string line;
    int n = 0;
    while (std::getline(f, line))
      if (line.find("[warning]") != std::string::npos && line.find(field) != std::string::npos) ++n;
    return n;
  }
};

TEST_F(GuardedModel, ZeroDivisorsGiveOneWarningAndNoNaN) {
  struct Case {
    const char* field;
    void (*spoil)(Paraglider&);
  };
  const Case cases[] = {
      {"maxSpeed", [](Paraglider& m) { m.maxSpeed = 0; }},
      {"speed_GlideSlope", [](Paraglider& m) { m.speed_GlideSlope = 0; }},
      {"framesToCount", [](Paraglider& m) { m.framesToCount = 0; }},
  };
  for (const Case& c : cases) {
    World w;
    Log::setFile(logPath);
    Object* g = w.createObject("Glider");
    Object* side = w.createObject("Side");
    g->setActive(false);
    auto* m = g->addComponent<Paraglider>();
    m->maxSpeed = 20;
    m->speed_GlideSlope = 8;
    m->framesToCount = 3;
    m->drag_Multiplier = -2;
    m->gravity_Slow = -2;
    m->speed_BasedOnAltChange_Multiplier = -1;
    m->gravity = -1;
    m->speed = 0;  // the restart and slow flight both divide by the spoiled values at once
    m->Hinge1_Position = side->ref();
    c.spoil(*m);
    g->setActive(true);
    for (int i = 0; i < 50; ++i) {
      side->transform().setPosition(g->transform().position());
      w.frame(kDt);
    }
    Log::setFile("");
    const Vec3 at = g->transform().position();
    EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z)) << c.field;
    EXPECT_TRUE(std::isfinite(m->speed) && std::isfinite(m->verticalSpeed) && std::isfinite(m->gravity_SlowCurrent))
        << c.field;
    EXPECT_GT(m->speed, 0) << c.field;
    EXPECT_EQ(warningsAbout(c.field), 1) << c.field;
    std::filesystem::remove(logPath);
  }
}

}  // namespace
