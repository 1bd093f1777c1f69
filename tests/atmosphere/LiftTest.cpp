// The lift components and the bubbles that feed them, each in a small scene built here: the axis
// combination, the distance weighting, the nearest-bubble rule, the bubbles' velocity windows and
// colours, and bad scene data that must not put NaN or infinity into any field.
#include <gtest/gtest.h>

#include <cmath>

#include "atmosphere/AtmosphereTypes.hpp"
#include "atmosphere/InteractionManager.hpp"
#include "atmosphere/ThermalHolder.hpp"
#include "atmosphere/ThermalInteraction.hpp"
#include "atmosphere/WindBubble.hpp"
#include "atmosphere/WindController.hpp"
#include "atmosphere/WindHolder.hpp"
#include "atmosphere/WindInteraction.hpp"
#include "atmosphere/thermalBubble.hpp"
#include "engine/loop/Log.hpp"
#include "engine/render/ParticleSystem.hpp"
#include "engine/scene/World.hpp"
#include "glider/Paraglider2.hpp"

using namespace zephlan;

namespace {

constexpr double kDt = 1.0 / 50;

bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A hub with the weather controller and a glider with the three lift components.
struct LiftScene {
  World world;
  WindController* weather = nullptr;
  Object* glider = nullptr;
  Paraglider2* flight = nullptr;
  WindInteraction* wind = nullptr;
  ThermalInteraction* thermal = nullptr;
  InteractionManager* manager = nullptr;

  LiftScene() {
    Log::setQuiet(true);
    registerAtmosphereTypes();
    Object* hub = world.createObject("Hub");
    hub->setTag("mainMenu");
    weather = hub->addComponent<WindController>();
    glider = world.createObject("Glider");
    glider->setTag("mainPlayer");
    flight = glider->addComponent<Paraglider2>();
    flight->setEnabled(false);  // its flags only; nothing here flies
    wind = glider->addComponent<WindInteraction>();
    thermal = glider->addComponent<ThermalInteraction>();
    manager = glider->addComponent<InteractionManager>();
    wind->paragliderScript = thermal->paragliderScript = manager->paragliderScript = flight->ref<Paraglider2>();
    manager->windInteractionScript = wind->ref<WindInteraction>();
    manager->thermalInteractionScript = thermal->ref<ThermalInteraction>();
    wind->interactionDistance = 100;
    wind->framesToCount = thermal->framesToCount = 0;  // search every frame
    wind->velocity_Multiplier = thermal->velocity_Multiplier = manager->velocity_Multiplier = 0.5f;
    manager->interactionStrength = 1;
  }
  void frame() { world.frame(kDt); }
  // A wind bubble at `at` that reports `velocity`, at `distance` from the glider.
  WindBubble* windBubble(Vec3 at, Vec3 velocity, float distance, float speed = 5) {
    Object* o = world.createObject("WindBubble");
    o->setTag("windBubble");
    o->transform().setPosition(at);
    auto* b = o->addComponent<WindBubble>();
    b->setEnabled(false);  // holds the values given
    b->windVector = velocity;
    b->distance_FromMainPlayer = distance;
    b->windSpeed = speed;
    return b;
  }
  thermalBubble* bubble(Vec3 at, bool active, float scale, float radius, Vec3 velocity) {
    Object* o = world.createObject("ThermalBubble");
    o->setTag("thermalBubble");
    o->transform().setPosition(at);
    auto* b = o->addComponent<thermalBubble>();
    b->setEnabled(false);
    b->active = active;
    b->scaleOfBubble = scale;
    b->radiusOfBubble = radius;
    b->windVector = velocity;
    return b;
  }
};

TEST(InteractionManager, StrongerLiftWinsAndLiftAndSinkOffset) {
  struct Case {
    float wind, thermal, expected;
  } cases[] = {{2, 3, 3}, {3, 2, 3}, {-1, 3, 2}, {-1, -2, -2}, {-2, -1, -2}, {0, 3, 3}, {-1, 0, -1}, {0, 0, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(InteractionManager::combine(c.wind, c.thermal), c.expected) << c.wind << " and " << c.thermal;
}

TEST(InteractionManager, SmoothsWithoutRestMovesTheGliderAndReportsWindAndLift) {
  LiftScene s;
  s.wind->setEnabled(false);
  s.thermal->setEnabled(false);
  s.wind->windVector = Vec3(4, -1, 0);
  s.thermal->thermalWindVector = Vec3(0, 3, 0);
  const Vec3 start = s.glider->transform().position();
  for (int i = 0; i < 400; ++i) s.frame();
  const float step = 0.5f * static_cast<float>(kDt);
  // Reached the combined target (4, 2, 0) and alternates around it within one step.
  EXPECT_NEAR(s.manager->velocityX_Current, 4, step * 1.01f);
  EXPECT_NEAR(s.manager->velocityY_Current, 2, step * 1.01f);
  EXPECT_NEAR(s.manager->velocityZ_Current, 0, step * 1.01f);
  const float z = s.manager->velocityZ_Current;
  s.frame();
  EXPECT_NE(s.manager->velocityZ_Current, z) << "the smoothing never rests";
  EXPECT_NEAR(s.weather->currentWindSpeed, std::hypot(s.manager->velocityX_Current, s.manager->velocityZ_Current),
              1e-5f);
  EXPECT_NEAR(s.weather->currentTotalLift, std::fabs(s.manager->velocityY_Current), 1e-6f);
  EXPECT_GT(s.glider->transform().position().x - start.x, 12.0f);

  // On the ground the glider stays put while the numbers keep coming.
  s.flight->onGround = true;
  const Vec3 held = s.glider->transform().position();
  s.wind->windVector = Vec3(0, -3, 0);
  for (int i = 0; i < 10; ++i) s.frame();
  EXPECT_EQ(s.glider->transform().position(), held);
  EXPECT_GT(s.weather->currentTotalLift, 0);
}

TEST(WindInteraction, WeighsTheMeanByTheMeanDistanceShare) {
  struct Case {
    const char* name;
    float distance;  // of the one bubble, in units of interactionDistance
    float speed;
    float expectedShare;
  } cases[] = {{"at 0.9 of the reach", 0.9f, 5, 0.9f},
               {"at the glider's own place", 0, 5, 0},
               {"just outside", 1.0f, 5, 0},
               {"no wind in it", 0.5f, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LiftScene s;
    s.windBubble(Vec3(0), Vec3(2, 1, 4), c.distance * s.wind->interactionDistance, c.speed);
    s.frame();
    EXPECT_NEAR(s.wind->velocityX, 2 * c.expectedShare, 1e-5f);
    EXPECT_NEAR(s.wind->velocityY, 1 * c.expectedShare, 1e-5f);
    EXPECT_NEAR(s.wind->velocityZ, 4 * c.expectedShare, 1e-5f);
    EXPECT_TRUE(std::isfinite(s.wind->averageDistance));
    EXPECT_TRUE(std::isfinite(s.wind->distanceRatio));
    EXPECT_TRUE(finite(s.wind->allVectorsAverage));
  }
  // Two bubbles: their mean velocity times their mean distance's share.
  LiftScene s;
  s.windBubble(Vec3(0), Vec3(2, 0, 0), 20);
  s.windBubble(Vec3(0), Vec3(4, 2, 0), 60);
  s.frame();
  EXPECT_EQ(s.wind->totalBubblesInteracting, 2);
  EXPECT_NEAR(s.wind->velocityX, 3 * 0.4f, 1e-5f);
  EXPECT_NEAR(s.wind->velocityY, 1 * 0.4f, 1e-5f);
}

TEST(WindInteraction, WaitsOutItsTimeAndFreezesOnTheGround) {
  LiftScene s;
  s.windBubble(Vec3(0), Vec3(0, 2, 0), 50);
  s.wind->waitTime = 0.1f;
  for (int i = 0; i < 5; ++i) s.frame();
  EXPECT_EQ(s.wind->velocityY, 0) << "still waiting";
  s.frame();
  EXPECT_NEAR(s.wind->velocityY, 1, 1e-5f);
  s.flight->onGround = true;
  const float held = s.wind->velocityY_Current;
  for (int i = 0; i < 5; ++i) s.frame();
  EXPECT_EQ(s.wind->velocityY_Current, held);
}

TEST(ThermalInteraction, OnlyTheNearestBubbleCountsAndItsRadiusIsInside) {
  struct Case {
    const char* name;
    bool nearActive;
    float nearDistance, radius;  // the nearer bubble; a released one further out always contains the glider
    float expectedY;
  } cases[] = {{"inside the nearest", true, 30, 40, 3},
               {"exactly on its radius", true, 40, 40, 3},
               {"outside the nearest", true, 41, 40, 0},
               {"the nearest still waits", false, 30, 40, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LiftScene s;
    s.bubble(Vec3(c.nearDistance, 0, 0), c.nearActive, 1, c.radius, Vec3(0, 3, 0));
    s.bubble(Vec3(0, 0, 60), true, 1, 500, Vec3(0, 5, 0));
    s.frame();
    EXPECT_EQ(s.thermal->velocityY, c.expectedY);
    EXPECT_EQ(s.thermal->totalBubblesInteracting, c.expectedY > 0 ? 1 : 0);
  }
  LiftScene none;
  none.frame();
  EXPECT_EQ(none.thermal->velocityY, 0) << "no bubble at all";
}

TEST(ThermalInteraction, ReportsTheSizeOfTheVerticalPartAndRestsOnItsTarget) {
  LiftScene s;
  s.bubble(Vec3(0), true, 1, 50, Vec3(0, -2, 1));
  for (int i = 0; i < 300; ++i) s.frame();
  const float step = 0.5f * static_cast<float>(kDt);
  EXPECT_NEAR(s.thermal->velocityY_Current, -2, step * 1.01f);
  EXPECT_NEAR(s.thermal->liftSpeed, 2, step * 1.01f);
  EXPECT_EQ(s.weather->currentThermalLift, s.thermal->liftSpeed) << "sink reads positive";
  EXPECT_NEAR(s.thermal->windVelociy.z, 1, step * 1.01f);
  EXPECT_EQ(s.thermal->windVelociy.y, 0);
  // A component on its target stays there: zero wanted, zero kept.
  EXPECT_EQ(s.thermal->velocityX_Current, 0);
}

// A thermal column made by hand: a holder with five bubbles on a parent at height 0.
struct Column {
  World world;
  WindController* weather = nullptr;
  ThermalHolder* holder = nullptr;
  thermalBubble* bubbles[5] = {};

  explicit Column(float climbMin = 3, float climbMax = 3, int framesToCount = 4) {
    Log::setQuiet(true);
    registerAtmosphereTypes();
    Object* hub = world.createObject("Hub");
    hub->setTag("mainMenu");
    weather = hub->addComponent<WindController>();
    weather->thermal_VerticalVelocityMin = climbMin;
    weather->thermal_VerticalVelocityMax = climbMax;
    weather->thermalScale_Min = weather->thermalScale_Max = 50;
    weather->cloudBaseHight = 2500;
    weather->settings_WindSpeed_MPH = 9;  // 4.02 m/s once the controller starts
    weather->thermal_WindSpeedRatio = 1;
    Object* h = world.createObject("Thermal");
    h->transform().setPosition(Vec3(100, 0, 200));
    holder = h->addComponent<ThermalHolder>();
    holder->radiusOfThermal = 1;
    Ref<thermalBubble>* slots[5] = {&holder->thermalBubble1, &holder->thermalBubble2, &holder->thermalBubble3,
                                    &holder->thermalBubble4, &holder->thermalBubble5};
    for (int i = 0; i < 5; ++i) {
      Object* b = world.createObject("Bubble" + std::to_string(i + 1), h);
      b->setTag("thermalBubble");
      bubbles[i] = b->addComponent<thermalBubble>();
      bubbles[i]->thermalHolderScript = holder->ref<ThermalHolder>();
      bubbles[i]->verticalVelocityMultiplier_Increase = 1;
      bubbles[i]->verticalVelocityMultiplier_Decrease = 1;
      bubbles[i]->framesToCount = framesToCount;
      *slots[i] = bubbles[i]->ref<thermalBubble>();
    }
    holder->terrainHeight = 0;
  }
  // The holder's ground ray, stood in for: the terrain under the column.
  void terrain(float height) {
    holder->rayCastGround_Script = {};
    groundHeight = height;
  }
  void frame() {
    world.frame(kDt);
    holder->terrainHeight = groundHeight;  // read by the bubbles in the next frame, as from the ray
  }
  float groundHeight = 0;
};

TEST(ThermalBubble, FirstVelocityIsItsRealVelocityNotTheJumpOntoTheTerrain) {
  Column c;
  c.groundHeight = 600;  // far above the template's origin
  std::vector<float> climbs;
  for (int i = 0; i < 60; ++i) {
    c.frame();
    if (c.bubbles[0]->framesToCount_Current == 0 && i > 0) climbs.push_back(c.bubbles[0]->windVector.y);
  }
  ASSERT_FALSE(climbs.empty());
  // A window's distance covers one frame more than its time (framesToCount 4: 5/4 of the speed).
  const float window = 5.0f / 4;
  for (float v : climbs) {
    EXPECT_LT(v, 3 * window + 0.1f) << "a climb faster than the thermal's own";
    EXPECT_GE(v, 0.0f);
  }
  // The drift is half the wind times the ratio, along the holder's forward axis (+z here).
  EXPECT_NEAR(c.bubbles[0]->windVector.z, 9 / 2.23694f * 0.5f * window, 0.05f);
  EXPECT_NEAR(c.bubbles[0]->windVector.x, 0, 1e-3f);
}

TEST(ThermalBubble, BadClimbSpeedsOrFramesGiveNoNaNAndNoLift) {
  struct Case {
    const char* name;
    float climbMin, climbMax;
    int frames;
  } cases[] = {{"climb speeds of 0", 0, 0, 4}, {"negative climb", -2, -1, 4}, {"framesToCount 0", 3, 3, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Column c(k.climbMin, k.climbMax, k.frames);
    c.groundHeight = 300;
    for (int i = 0; i < 200; ++i) c.frame();
    for (thermalBubble* b : c.bubbles) {
      EXPECT_TRUE(std::isfinite(b->scaleOfBubble));
      EXPECT_TRUE(finite(b->windVector));
      EXPECT_TRUE(finite(b->transform().localScale()));
      EXPECT_TRUE(finite(b->transform().position()));
    }
  }
}

TEST(ThermalHolder, ReleasesEachBubbleOnceTheOneBeforeIsARadiusUpAndGoesWithTheLast) {
  Column c;
  c.groundHeight = 300;
  int released = 1;
  for (int i = 0; i < 20000; ++i) {
    c.frame();
    if (c.bubbles[1]->active && released == 1) {
      EXPECT_GT(c.bubbles[0]->currentHeight - 300, 50.0f - 0.5f);
      released = 2;
    }
    if (!c.holder->isThermalActive) break;
  }
  EXPECT_FALSE(c.holder->isThermalActive);
  for (thermalBubble* b : c.bubbles) EXPECT_TRUE(b->active);
}

TEST(WindBubble, PitchColoursItsParticlesGreenRisingRedSinking) {
  struct Case {
    float pitchNoseDown;  // degrees about x: positive tilts the nose down
    float rotationX;
    Color expected;
  };
  const Color y = WindBubble::kYellow;
  auto mix = [&](Color to, float t) {
    return Color{y.r + (to.r - y.r) * t, y.g + (to.g - y.g) * t, y.b + (to.b - y.b) * t, 1};
  };
  const Case cases[] = {{-10, 10, mix(WindBubble::kGreen, 4.0f / 9)},
                        {10, -10, mix(WindBubble::kRed, 4.0f / 9)},
                        {-30, 30, WindBubble::kGreen},
                        {0, 0, Color{1, 1, 1, 1}}};  // level: the colour is left as it was
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pitchNoseDown);
    World world;
    Log::setQuiet(true);
    Object* hub = world.createObject("Hub");
    hub->setTag("mainMenu");
    hub->addComponent<WindController>()->windParticles = true;
    Object* holder = world.createObject("Holder");
    holder->transform().setLocalEulerAngles(Vec3(c.pitchNoseDown, 45, 0));
    Object* b = world.createObject("Bubble", holder);
    Object* p = world.createObject("Particles", b);
    auto* ps = p->addComponent<ParticleSystem>();
    auto* bubble = b->addComponent<WindBubble>();
    bubble->windHolder = holder->ref();
    bubble->particles = p->ref();
    bubble->framesToCount = 2;
    world.frame(kDt);
    EXPECT_NEAR(bubble->rotationX, c.rotationX, 1e-3f);
    EXPECT_NEAR(ps->startColor.r, c.expected.r, 1e-4f);
    EXPECT_NEAR(ps->startColor.g, c.expected.g, 1e-4f);
    EXPECT_NEAR(ps->startColor.b, c.expected.b, 1e-4f);
  }
}

TEST(WindBubble, FirstVelocityIsTheHoldersAndAZeroWindowIsNoNaN) {
  for (int frames : {3, 0}) {
    SCOPED_TRACE(frames);
    World world;
    Log::setQuiet(true);
    registerAtmosphereTypes();
    Object* hub = world.createObject("Hub");
    hub->setTag("mainMenu");
    auto* weather = hub->addComponent<WindController>();
    weather->settings_WindSpeed_MPH = 11;  // 4.92 m/s
    // Created far from the origin, as a spawner makes them.
    Object* h = world.createObject("Holder");
    h->transform().setPosition(Vec3(3000, 800, -2000));
    h->addComponent<WindHolder>();
    Object* b = world.createObject("Bubble", h);
    auto* bubble = b->addComponent<WindBubble>();
    bubble->windHolder = h->ref();
    bubble->framesToCount = frames;
    // A window's distance covers one frame more than its time: (n + 1) / n of the speed, n at least 1.
    const float speed = 11 / 2.23694f * (frames < 1 ? 2.0f : (frames + 1.0f) / frames);
    for (int i = 0; i < 20; ++i) {
      world.frame(kDt);
      ASSERT_TRUE(finite(bubble->windVector));
      EXPECT_LT(glm::length(bubble->windVector), speed + 0.05f) << "frame " << i;
    }
    EXPECT_NEAR(bubble->windVector.z, speed, 0.05f);
  }
}

}  // namespace
