// The touch-down decision of one scripted flight does not depend on the frame rate: a fast downwind
// touch-down while the glider still gathers speed crashes, a flared one lands, at 144, 60, 30 and 15
// frames per second alike. (With a sampling window counted in frames alone, the ground speed it
// measured lagged a surge by up to two thirds of a second at 15 frames per second, and the crash landed.)
#include <gtest/gtest.h>

#include <string>

#include "atmosphere/WindController.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"
#include "tests/scenarios/SunValleyHarness.hpp"

using namespace zephlan;
using namespace zephlan::testing;

namespace {

// A steady wind that carries the glider while it flies, standing in for the lift components' drift.
class SteadyDrift : public Component {
 public:
  Vec3 wind{0};
  void onUpdate() override {
    Object* glider = world().findWithTag("mainPlayer");
    if (glider->getComponent<Paraglider2>()->onGround) return;
    glider->transform().setPosition(glider->transform().position() + wind * world().time.dt());
  }
  static void reflect(TypeBuilder<SteadyDrift>&) {}
};

struct Flight {
  const char* name;
  nlohmann::json script;
  float tailwind, height;  // m/s along the landing field, m above its upwind end
  const char* status;
};

struct Outcome {
  std::string status;
  float groundSpeed = 0;
  double time = 0;
};

Outcome fly(const Flight& flight, double fps) {
  SunValleyFlight f(writeInputScript(::testing::TempDir(), flight.name, flight.script));
  f.hub->object().getComponent<WindController>()->settings_WindSpeed_MPH = 0;
  const Vec3 field = f.valley->landingFieldCenter;
  f.moveGlider(field + Vec3(-f.valley->landingFieldSize.x / 2 + 20, flight.height, 0), 90);
  f.world.createObject("Drift")->addComponent<SteadyDrift>()->wind = Vec3(flight.tailwind, 0, 0);
  Outcome o;
  while (!f.glider->onGround && o.time < 60) {
    f.world.frame(1.0 / fps);
    o.time += 1.0 / fps;
  }
  o.status = f.glider->flight_Status;
  o.groundSpeed = f.glider->speed_Ground;
  return o;
}

TEST(TouchDownFrameRate, TheSameScriptedFlightGetsTheSameVerdictAtEveryFrameRate) {
  static const bool registered = [] {
    TypeRegistry::instance().add<SteadyDrift>("SteadyDrift");
    return true;
  }();
  (void)registered;
  const Flight flights[] = {
      // Full brakes down the field with the wind behind, released onto full bar 9 s in: the wing surges
      // and touches down at about 16 m/s over the ground, still accelerating.
      {"surge_crash",
       {{{"t", 0}, {"axis", "Left_Brake"}, {"value", 1}, {"duration", 9.0}},
        {{"t", 0}, {"axis", "Right_Brake"}, {"value", 1}, {"duration", 9.0}},
        {{"t", 9.0}, {"axis", "Vertical"}, {"value", 1}}},
       4.5f,
       20,
       "Crashed! Too hard a landing!"},
      // Full bar with a lighter wind behind (over 16 m/s over the ground), flared with both brakes 10.5 s in:
      // it touches down at under 10 m/s.
      {"flared_landing",
       {{{"t", 0}, {"axis", "Vertical"}, {"value", 1}, {"duration", 10.5}},
        {{"t", 10.5}, {"axis", "Left_Brake"}, {"value", 1}},
        {{"t", 10.5}, {"axis", "Right_Brake"}, {"value", 1}}},
       2.0f,
       25,
       "Landed!"},
  };
  for (const Flight& flight : flights) {
    const Outcome at60 = fly(flight, 60);
    EXPECT_EQ(at60.status, flight.status) << flight.name;
    for (double fps : {144.0, 30.0, 15.0}) {
      SCOPED_TRACE(::testing::Message() << flight.name << " at " << fps << " frames per second");
      const Outcome o = fly(flight, fps);
      EXPECT_EQ(o.status, flight.status);
      // The flight itself and the ground speed the decision used agree closely too.
      EXPECT_NEAR(o.groundSpeed, at60.groundSpeed, 0.3f);
      EXPECT_NEAR(o.time, at60.time, 0.25);
      RecordProperty(std::string(flight.name) + "_" + std::to_string(int(fps)), std::to_string(o.groundSpeed));
    }
  }
}

}  // namespace
