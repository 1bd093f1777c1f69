#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "atmosphere/WindController.hpp"
#include "cameras/Bounce.hpp"
#include "engine/loop/Log.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/physics/SphereCollider.hpp"
#include "engine/scene/World.hpp"

using namespace zephlan;

namespace {

// The hub with its weather, a free-floating hinge body, and the bouncer turned a quarter right so its
// forward is +x and its right is -z.
struct BounceScene {
  World world;
  Object* hub = world.createObject("Hub");
  WindController* wind = nullptr;
  Object* hinge = world.createObject("hinge1");
  Rigidbody* body = nullptr;
  Object* bouncer = world.createObject("Bouncer");
  Bounce* bounce = nullptr;

  BounceScene(int windMph, float currentWind) {
    Log::setQuiet(true);  // the weather's missing widgets are no concern here
    PhysicsWorld::install(world).setGravity(Vec3(0));
    hub->setTag("mainMenu");
    wind = hub->addComponent<WindController>();
    wind->settings_WindSpeed_MPH = windMph;
    wind->settings_MaxWindSpeed_MPH = 30;
    wind->currentWindSpeed = currentWind;
    hinge->transform().setPosition(Vec3(0, 5000, 0));
    hinge->addComponent<SphereCollider>();
    body = hinge->addComponent<Rigidbody>();
    body->mass = 2;
    body->useGravity = false;
    bouncer->transform().setEulerAngles(Vec3(0, 90, 0));
    bounce = bouncer->addComponent<Bounce>();
    bounce->rb_Hinge = body->ref<Rigidbody>();
    bounce->forceForwardMultiplier = 100;
    bounce->forceRightMultiplier = 50;
  }
};

constexpr double kFrame = 0.02;  // one physics step per frame

}  // namespace

TEST(Bounce, NoWindSetNoPushWhateverTheCurrentWind) {
  BounceScene s(0, 12);
  s.bounce->bounceTime_Min = 0.2f;
  s.bounce->bounceTime_Max = 0.4f;
  for (int i = 0; i < 100; ++i) {
    s.wind->currentWindSpeed = 12;  // the weather's own frame must not matter here
    s.world.frame(kFrame);
  }
  EXPECT_EQ(s.body->velocity(), Vec3(0));
  EXPECT_FLOAT_EQ(s.bounce->bounceRatio, 0);
}

TEST(Bounce, PushesAlongItsOwnAxesWithThePulseAndTheWindRatio) {
  // 10 mph set, 5 mph blowing: half strength.
  BounceScene s(10, 5 / 2.23694f);
  s.bounce->bounceTime_Min = s.bounce->bounceTime_Max = 0.3f;
  Vec3 expected(0);  // velocity the pushes so far give, once the physics has stepped them in
  Vec3 pending(0);   // the push of the last frame, applied at the next step
  bool sawUp = false, sawDown = false;
  for (int i = 0; i < 60; ++i) {
    s.world.frame(kFrame);
    expected += pending;
    ASSERT_NEAR(glm::length(s.body->velocity() - expected), 0, 1e-4f) << "frame " << i;
    pending = Vec3(0);
    float t = s.bounce->bounceTime_Current;
    if (i >= 1 && t > 0) {
      float u = t / s.bounce->bounceTime;
      float pulse = 1 - 3 * u * u + 2 * u * u * u;  // the default curve at the fraction still to run
      EXPECT_NEAR(s.bounce->bounceRatio, pulse, 1e-4f);
      EXPECT_NEAR(s.bounce->windSpeedRatio, 0.5f, 1e-5f);
      float sign = s.bounce->isUp ? 1.0f : -1.0f;
      (s.bounce->isUp ? sawUp : sawDown) = true;
      Vec3 force =
          Vec3(1, 0, 0) * pulse * 100.0f * 0.02f * 0.5f * sign + Vec3(0, 0, -1) * pulse * 50.0f * 0.02f * 0.5f * sign;
      pending = force / 2.0f * 0.02f;  // a continuous force over one step on 2 kg
    }
  }
  EXPECT_TRUE(sawUp);
  EXPECT_TRUE(sawDown);
  EXPECT_GT(glm::length(expected), 0);
}

TEST(Bounce, EqualHalfPeriodsReverseEveryPeriodPlusOneFrame) {
  BounceScene s(10, 4);
  const float T = 0.31f;
  s.bounce->bounceTime_Min = s.bounce->bounceTime_Max = T;
  std::vector<int> flips;
  bool last = s.bounce->isUp;
  for (int i = 0; i < 120; ++i) {
    s.world.frame(kFrame);
    if (s.bounce->isUp != last) flips.push_back(i);
    last = s.bounce->isUp;
  }
  ASSERT_GE(flips.size(), 4u);
  EXPECT_EQ(flips[0], 1);  // the first frame only runs the timer below zero
  EXPECT_TRUE(s.bounce->isUp == (flips.size() % 2 == 1));
  // 0.31 s lasts 16 frames of 0.02 s (the last pushes nothing), and the next frame starts the next one.
  for (size_t k = 1; k < flips.size(); ++k) EXPECT_EQ(flips[k] - flips[k - 1], 17);
}
