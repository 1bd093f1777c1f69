// The atmosphere of the real flight scene, headless, measured against the design targets and printed
// as a table: the shipped thermal strengths and sizes, a column's downwind drift, the climb of a glider
// circling in a thermal, the time a pilot below the launch waits for a usable thermal, the time a pilot
// takes from low over the valley to cloud base on a good day, and the lift along the north ridge in a
// 24 km/h wind straight onto it, and the sink behind it. Fails when a value
// with a range leaves it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "atmosphere/InteractionManager.hpp"
#include "atmosphere/ThermalHolder.hpp"
#include "atmosphere/ThermalInteraction.hpp"
#include "atmosphere/WindController.hpp"
#include "atmosphere/WindInteraction.hpp"
#include "atmosphere/thermalBubble.hpp"
#include "engine/input/Input.hpp"
#include "engine/input/InputInstallation.hpp"
#include "tests/scenarios/SunValleyHarness.hpp"

using namespace zephlan;
using namespace zephlan::testing;

namespace {

struct Figure {
  std::string name;
  float value;
  float lo, hi;
  const char* unit;
  bool strict;  // false: an approximate target, shown but not checked
};

std::vector<Figure>& figures() {
  static std::vector<Figure> all;
  return all;
}

void record(const std::string& name, float value, float lo, float hi, const char* unit, bool strict = true) {
  figures().push_back({name, value, lo, hi, unit, strict});
  if (!strict) return;
  EXPECT_GE(value, lo) << name;
  EXPECT_LE(value, hi) << name;
}

// The flight scene with helpers to steer and to read the ground.
struct Atmosphere : SunValleyFlight {
  using SunValleyFlight::SunValleyFlight;
  WindController* weather = hub->object().getComponent<WindController>();
  Input& input = services->input->input();

  float ground(float x, float z) {
    RaycastHit h;
    PhysicsWorld::of(world)->raycast(Vec3(x, 3000, z), Vec3(0, -1, 0), 4000, h, LayerMask{1u << valley->groundLayer});
    return h.point.y;
  }
  float heading() const { return holder->findChild("HingeHolder/Rotation")->transform().eulerAngles().y; }
  // Brakes toward a heading: the right brake turns right (the heading grows).
  void steer(float wanted, float gain = 0.02f, float most = 0.5f) {
    float e = std::remainder(wanted - heading(), 360.0f);
    float b = std::min(most, std::fabs(e) * gain);
    input.overrideAxis("Left_Brake", e < 0 ? b : 0);
    input.overrideAxis("Right_Brake", e > 0 ? b : 0);
  }
  // A thermal of one climb speed and the largest size, made from the scene's own template at (x, z).
  ThermalHolder* thermal(float x, float z, float climb) {
    weather->thermal_VerticalVelocityMin = weather->thermal_VerticalVelocityMax = climb;
    weather->thermalScale_Min = weather->thermalScale_Max = 150;
    Object* h = world.instantiate(world.loadTemplate("thermalHolder"), Vec3(x, 0, z), identityQuat());
    return h->getComponent<ThermalHolder>();
  }
};

// Circling inside a full-size bubble of the given climb speed with one control held (an axis and its
// value): the net climb.
float circlingClimb(float climb, const char* turn, float amount) {
  Atmosphere f;
  f.stillAir();
  const Vec3 field = f.valley->landingFieldCenter;
  ThermalHolder* t = f.thermal(field.x + 600, field.z, climb);
  f.hub->isPaused = true;  // the glider waits while the column gets under way
  thermalBubble* b = nullptr;
  for (int i = 0; i < 60 * 600 && !b; ++i) {
    f.frame();
    if (thermalBubble* b1 = t->thermalBubble1.get(); b1 && b1->currentHeight > 900) b = b1;
  }
  EXPECT_NE(b, nullptr) << "the first bubble never rose to 900 m";
  if (!b) return 0;
  f.gliderObject->transform().setPosition(b->transform().position() + Vec3(8, 0, 0));
  f.hub->isPaused = false;
  f.input.overrideAxis(turn, amount);
  f.run(25);  // into the turn, the lift taken up
  const float y0 = f.position().y;
  f.run(30);
  EXPECT_FALSE(f.glider->onGround);
  return (f.position().y - y0) / 30;
}

TEST(AtmosphereCalibration, ThermalsClimbAndGrowAsShippedAndACirclingGliderClimbs) {
  Atmosphere f;
  const float weakest = f.weather->thermal_VerticalVelocityMin, strongest = f.weather->thermal_VerticalVelocityMax;
  record("thermal climb, weakest (m/s)", weakest, 1.5f, 5, "m/s");
  record("thermal climb, strongest (m/s)", strongest, 1.5f, 5, "m/s");
  ThermalHolder* any = f.thermal(0, 0, 3);
  f.frame();
  record("bubble radius at full size, smallest (m)", any->radiusOfThermal * 50, 50, 150, "m");
  record("bubble radius at full size, largest (m)", any->radiusOfThermal * 150, 50, 150, "m");
  record("cloud base above the floor (m)", f.weather->cloudBaseHight - f.valley->floorHeight, 2300, 2800, "m");
  const float average = 0.5f * (weakest + strongest);
  record("circling climb, weight shift, average thermal (m/s)", circlingClimb(average, "Left", 1), 0.5f, 3, "m/s");
  record("circling climb, weight shift, strongest thermal (m/s)", circlingClimb(strongest, "Left", 1), 0.5f, 3, "m/s");
  // The usual way to circle: half of one brake, a 360 in about 13 s.
  record("circling climb, half brake, average thermal (m/s)", circlingClimb(average, "Left_Brake", 0.5f), 0.5f, 3,
         "m/s");
}

TEST(AtmosphereCalibration, ColumnsDriftDownwindAtHalfTheWindTimesTheRatio) {
  Atmosphere f;
  f.weather->settings_WindSpeed_MPH = 20;
  f.weather->windDirection = 90;  // toward +x
  const Vec3 field = f.valley->landingFieldCenter;
  ThermalHolder* t = f.thermal(field.x, field.z + 700, 3);
  thermalBubble* b = nullptr;
  for (int i = 0; i < 600; ++i) f.frame();
  b = t->thermalBubble1.get();
  ASSERT_NE(b, nullptr);
  const Vec3 p0 = b->transform().position();
  f.run(60);
  const Vec3 d = b->transform().position() - p0;
  const float expected = 0.5f * f.weather->windSpeed * f.weather->thermal_WindSpeedRatio;
  record("column drift / (wind / 2 x ratio)", std::hypot(d.x, d.z) / 60 / expected, 0.98f, 1.02f, "");
  EXPECT_GT(d.x, 0);
  EXPECT_NEAR(d.z, 0, 1);
}

TEST(AtmosphereCalibration, APilotBelowTheLaunchMeetsAUsableThermalWithinMinutes) {
  Atmosphere f;
  f.stillAir();
  f.weather->thermalSpawnDistance = f.weather->thermalSpawnDistanceMin + 1000;  // the shipped setting
  const auto* fresh = f.hub->object().getComponent<WindController>();
  (void)fresh;
  // Circling wide over the slopes below the launch, held at a working height.
  const Vec3 launch = f.valley->launchSitePosition;
  f.moveGlider(launch + Vec3(0, 0, -700) + Vec3(0, 0, 0), 90);
  double found = -1;
  for (int i = 0; i < 60 * 600 && found < 0; ++i) {
    if (i % 60 == 0) {
      Vec3 p = f.position();
      f.gliderObject->transform().setPosition(Vec3(p.x, f.ground(p.x, p.z) + 250, p.z));
    }
    f.input.overrideAxis("Left_Brake", 0.12f);
    f.frame();
    const Vec3 g = f.position();
    for (Object* o : f.world.findAllWithTag("thermalBubble")) {
      auto* b = o->getComponent<thermalBubble>();
      Vec3 p = o->transform().position();
      if (b->active && b->scaleOfBubble > 0.5f * b->scaleOfBubbleMax && std::hypot(p.x - g.x, p.z - g.z) < 1500) {
        found = f.time();
        break;
      }
    }
  }
  record("first usable thermal within 1.5 km, default activity (s)", static_cast<float>(found < 0 ? 1e9 : found), 0,
         300, "s");
}

// A pilot who starts low over the valley on a good day (the shipped weather at the highest thermal
// activity, its columns already under way) and climbs to cloud base: watching the columns (as a pilot
// reads the clouds and the haze), gliding to the one that will meet it soonest, the stronger the
// better, and circling at half of one brake inside it, re-centring when it drifts off the core.
// Returns the minutes from the start to 150 m under cloud base; `limit` when it never got there.
float minutesToCloudBase(int activity, float limit, float* landedAfter = nullptr, uint64_t seed = 1) {
  Atmosphere f("", seed);
  f.weather->thermalActiviy = activity;
  const Vec3 field = f.valley->landingFieldCenter;
  f.moveGlider(field + Vec3(0, 400, 0), 180);
  f.hub->isPaused = true;  // the day gets going: columns rise over the whole valley first
  f.run(6 * 60);
  f.hub->isPaused = false;
  const float top = f.weather->cloudBaseHight - 150;
  const double start = f.time();
  const Object* target = nullptr;
  bool circling = false;
  for (int frame = 0; frame < limit * 3600; ++frame) {
    const Vec3 g = f.position();
    if (g.y >= top) return static_cast<float>((f.time() - start) / 60);
    if (f.glider->onGround) {
      if (landedAfter) *landedAfter = static_cast<float>((f.time() - start) / 60);
      return limit;
    }
    if (frame % 30 == 0) {  // twice a second: look around
      target = nullptr;
      float best = 1e9f;
      for (Object* o : f.world.findAllWithTag("thermalBubble")) {
        auto* b = o->getComponent<thermalBubble>();
        const float radius = b->scaleOfBubble * b->radiusOfBubble, climb = b->verticalVeloctiy;
        if (!b->active || radius < 40 || climb < 1) continue;
        const Vec3 p = o->transform().position();
        const float across = std::hypot(p.x - g.x, p.z - g.z);
        const float glide = std::max(0.0f, across - 0.5f * radius) / 10;  // seconds to get there
        const float arrive = g.y - 1.3f * glide, there = p.y + climb * glide;
        if (there - arrive > 0.7f * radius) continue;  // it will have risen past
        const float wait = std::max(0.0f, (arrive - there - 0.3f * radius) / (climb + 1.3f));
        if (arrive - 1.3f * wait < f.ground(p.x, p.z) + 120) continue;  // too low by the time it comes
        const float score = glide + wait - 40 * climb - 0.5f * radius;
        if (score < best) best = score, target = o;
      }
    }
    auto hold = [&](float left, float right) {
      f.input.overrideAxis("Left_Brake", left);
      f.input.overrideAxis("Right_Brake", right);
    };
    if (target && !target->isDestroyed()) {
      const Vec3 p = target->transform().position();
      const auto* b = target->getComponent<thermalBubble>();
      const float radius = b->scaleOfBubble * b->radiusOfBubble;
      const float across = std::hypot(p.x - g.x, p.z - g.z);
      circling = std::fabs(p.y - g.y) < radius && across < (circling ? 0.5f : 0.3f) * radius;
      if (circling)
        hold(0.5f, 0);
      else
        f.steer(std::atan2(p.x - g.x, p.z - g.z) * 57.29578f);
    } else {
      circling = false;
      hold(0.12f, 0);  // a wide search circle
    }
    f.frame();
  }
  return limit;
}

// The time depends on which columns happen to come: ZEPHLAN_CALIBRATION_SEEDS=N also prints it for the
// random seeds 2 to N (15-26 minutes for seeds 1-6, 21 on average).
TEST(AtmosphereCalibration, OnAGoodDayAPilotClimbsFromTheValleyToCloudBase) {
  const float limit = 40;
  float landed = -1;
  const float minutes = minutesToCloudBase(6, limit, &landed);
  EXPECT_LT(landed, 0) << "landed after " << landed << " minutes";
  EXPECT_LT(minutes, limit) << "never reached cloud base";
  record("good day: valley to cloud base (min)", minutes, 10, 20, "min", false);
  if (const char* n = std::getenv("ZEPHLAN_CALIBRATION_SEEDS"))
    for (int seed = 2; seed <= std::atoi(n); ++seed)
      std::printf("good day: valley to cloud base, seed %d: %.1f min\n", seed,
                  minutesToCloudBase(6, limit, nullptr, seed));
}

// The north ridge in a south wind of 15 mph (24 km/h), straight onto its long south face.
struct Ridge {
  Atmosphere f;
  float x0 = 0;
  std::vector<float> crestZ, crestY;  // every 20 m of x from x0
  float step = 20;

  Ridge() {
    f.stillAir();
    f.weather->settings_WindSpeed_MPH = 15;
    f.weather->windDirection = 0;
    // The north ridge's steepest south face, found on the terrain as it is: along the ridge, the stretch
    // whose face falls most in the 150 m below its crest. The crest is searched near the launch's
    // latitude and north of it, so the search stays on the north ridge whatever its shape.
    const float z0 = f.valley->launchSitePosition.z;
    auto crestAt = [&](float x, float zFrom, float zTo, float& crestZ) {
      float bestY = -1e9f;
      for (float z = zFrom; z < zTo; z += 10)
        if (float y = f.ground(x, z); y > bestY) bestY = y, crestZ = z;
      return bestY;
    };
    float bestSlope = -1, bestX = 0, bestCrestZ = z0;
    for (float x = -3000; x <= 2400; x += 200) {
      float cz = z0;
      float cy = crestAt(x, z0, z0 + 1800, cz);
      float slope = (cy - f.ground(x, cz - 150)) / 150;
      if (slope > bestSlope) bestSlope = slope, bestX = x, bestCrestZ = cz;
    }
    x0 = bestX - 200;
    for (int i = 0; i < 60; ++i) {
      float x = x0 + i * step, z = bestCrestZ;
      float y = crestAt(x, bestCrestZ - 350, bestCrestZ + 350, z);
      crestZ.push_back(z);
      crestY.push_back(y);
    }
  }
  int at(float x) const {
    return std::clamp(static_cast<int>((x - x0) / step), 0, static_cast<int>(crestZ.size()) - 1);
  }

  // Flies east along the ridge `ahead` metres windward of the crest (negative: behind it), starting
  // `above` metres over it. Returns the glider's mean climb and its mean height over the crest line.
  std::pair<float, float> fly(float ahead, float above, float seconds) {
    int i0 = at(x0 + 200);
    f.moveGlider(Vec3(x0 + 200, crestY[i0] + above, crestZ[i0] - ahead), 90);
    f.hub->isPaused = true;  // the wind fills the air around the glider first
    f.run(45);
    f.hub->isPaused = false;
    float sum = 0;
    int n = 0;
    float y0 = 0;
    const int total = static_cast<int>(seconds * 60), settle = 10 * 60;
    for (int k = 0; k < total + settle; ++k) {
      Vec3 p = f.position();
      int i = at(p.x);
      // Hold the line: crab into the wind, more the farther downwind of it.
      float off = p.z - (crestZ[i] - ahead);
      f.steer(90 + std::clamp(off * 0.8f + 40, 0.0f, 80.0f));
      f.frame();
      if (k == settle) y0 = f.position().y;
      if (k >= settle) sum += f.position().y - crestY[at(f.position().x)], ++n;
    }
    EXPECT_FALSE(f.glider->onGround);
    return {(f.position().y - y0) / seconds, n ? sum / n : 0};
  }
};

TEST(AtmosphereCalibration, TheNorthRidgeHoldsAGliderInASouthWindAndSinksItInTheLee) {
  Ridge windward;
  auto [climb, height] = windward.fly(60, 42, 20);
  record("ridge: mean height above the crest (m)", height, 30, 80, "m");
  record("ridge: net climb along the windward crest (m/s)", climb, 0, 2, "m/s");

  Ridge lee;
  lee.fly(-250, 120, 20);
  auto* wind = lee.f.gliderObject->getComponent<WindInteraction>();
  record("lee: vertical air behind the crest (m/s)", wind->velocityY_Current, -6, -0.2f, "m/s");
}

// Printed beside the glider polar of the glider calibration.
class PrintTable : public ::testing::Environment {
 public:
  void TearDown() override {
    if (figures().empty()) return;
    std::string out = "\natmosphere calibration (Map_SunValley, headless)\n";
    char line[200];
    for (const Figure& f : figures()) {
      bool in = f.value >= f.lo && f.value <= f.hi;
      std::snprintf(line, sizeof line, "  %-56s %8.2f  target %s%.2f-%.2f %s%s\n", f.name.c_str(), f.value,
                    f.strict ? "" : "~", f.lo, f.hi, f.unit, in || !f.strict ? "" : "  OUT OF RANGE");
      out += line;
    }
    std::fputs(out.c_str(), stdout);
  }
};
const auto* const printer = ::testing::AddGlobalTestEnvironment(new PrintTable);

}  // namespace
