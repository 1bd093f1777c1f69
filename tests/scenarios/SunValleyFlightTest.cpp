// The real flight scene "Map_SunValley", headless, flown with input scripts: a glide from the launch
// lands, a dive into a tree and a fast downwind touch-down crash, the menu opens after the ground
// time, pausing freezes the flight, and two runs with the same seed are identical.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

#include "atmosphere/WindController.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"
#include "tests/scenarios/SunValleyHarness.hpp"

using namespace zephlan;
using namespace zephlan::testing;

namespace {

std::string tempDir() { return ::testing::TempDir(); }

float horizontalDistance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

TEST(SunValleyFlight, HandsUpFromTheLaunchLandsInTheValleyAndSlidesToAStop) {
  SunValleyFlight f;
  f.stillAir();
  const Vec3 start = f.position();
  const Vec3 launch = f.valley->launchSitePosition;
  EXPECT_LT(horizontalDistance(start, launch), 1.0f);
  EXPECT_NEAR(start.y - launch.y, 40, 1);

  ASSERT_TRUE(f.flyUntilDown(900)) << "still flying at " << f.position().y;
  const double touchDown = f.time();
  EXPECT_EQ(f.glider->flight_Status, "Landed!");
  EXPECT_FALSE(f.glider->isCrashed);
  EXPECT_TRUE(f.body()->isKinematic);
  EXPECT_LT(f.glider->heightAboveGround, 2);
  EXPECT_LT(f.lastFlyingGroundSpeed, 15);
  // Straight down the valley: about 550 m of height at a glide near 9 lands on the floor, far out.
  EXPECT_NEAR(f.position().y, f.valley->floorHeight, 20);
  EXPECT_GT(f.glider->flight_Distance, 4000);
  EXPECT_NEAR(f.position().x, start.x, 5);  // hands up flies straight
  RecordProperty("touchdown_time_s", std::to_string(touchDown));
  RecordProperty("touchdown_ground_speed", std::to_string(f.lastFlyingGroundSpeed));

  // landing_Multiplier 3 m/s² takes a trim airspeed of about 10.6 m/s to 0 in about 3.5 s.
  f.run(3.8);
  EXPECT_EQ(f.glider->speed, 0);
  const Vec3 rest = f.position();
  f.run(0.2);
  EXPECT_LT(horizontalDistance(f.position(), rest), 0.01f);
  EXPECT_EQ(f.glider->flight_Status, "Landed!");
}

// Picks a tree on gentle ground with a clear run-in toward it, and puts the glider there.
struct TreeApproach {
  Vec3 start{0, 0, 0};
  float heading = 0;
  Vec3 tree{0, 0, 0};  // foot of the trunk
  float height = 0;
  bool found = false;
};

TreeApproach findTreeApproach(SunValleyFlight& f, float runIn) {
  PhysicsWorld& physics = *PhysicsWorld::of(f.world);
  auto groundAt = [&](float x, float z) {
    RaycastHit h;
    physics.raycast(Vec3(x, 3000, z), Vec3(0, -1, 0), 4000, h, LayerMask{1u << f.valley->groundLayer});
    return h.point.y;
  };
  for (float z = -4800; z < 4800; z += 50)
    for (float x = -4800; x < 4800; x += 50) {
      if (f.treeHeightAt(x, z) < 8) continue;
      // The crown's tip stands over the trunk: the tallest reading nearby.
      Vec3 best(x, 0, z);
      float top = 0;
      for (float dz = -6; dz <= 6; dz += 0.5f)
        for (float dx = -6; dx <= 6; dx += 0.5f)
          if (float h = f.treeHeightAt(x + dx, z + dz); h > top) top = h, best = Vec3(x + dx, 0, z + dz);
      if (top < 14) continue;
      const float foot = groundAt(best.x, best.z);
      for (float heading = 0; heading < 360; heading += 45) {
        const float rad = heading * 3.14159265f / 180;
        const Vec3 d(std::sin(rad), 0, std::cos(rad));
        // Aim at 40 % of the tree's height, allowing a drop of a sixth of the run-in (glide at full bar).
        const float aim = foot + 0.4f * top;
        bool clear = true;
        for (float s = 0; s <= runIn - 8 && clear; s += 2) {
          const float lineY = aim + (runIn - s) / 6;
          for (float side : {-3.0f, 0.0f, 3.0f}) {
            const Vec3 p = best - d * (runIn - s) + Vec3(d.z, 0, -d.x) * side;
            if (groundAt(p.x, p.z) + f.treeHeightAt(p.x, p.z) > lineY - 4) clear = false;
          }
        }
        if (!clear) continue;
        TreeApproach a;
        a.start = best - d * runIn;
        a.start.y = aim + runIn / 6;
        a.heading = heading;
        a.tree = Vec3(best.x, foot, best.z);
        a.height = top;
        a.found = true;
        return a;
      }
    }
  return {};
}

TEST(SunValleyFlight, FullBarDiveIntoATreeCrashesAndReleasesTheBody) {
  SunValleyFlight f(writeInputScript(tempDir(), "tree_dive", {{{"t", 0}, {"axis", "Vertical"}, {"value", 1}}}));
  const TreeApproach a = findTreeApproach(f, 45);
  ASSERT_TRUE(a.found) << "no tree with a clear run-in in the generated valley";
  RecordProperty("tree",
                 std::to_string(a.tree.x) + " " + std::to_string(a.tree.z) + " height " + std::to_string(a.height));
  f.moveGlider(a.start, a.heading);

  ASSERT_TRUE(f.flyUntilDown(30));
  EXPECT_EQ(f.glider->flight_Status, "Crashed! Hit a tree!")
      << "tree at " << a.tree.x << ", " << a.tree.z << " height " << a.height << "; stopped at " << f.position().y;
  EXPECT_TRUE(f.glider->isCrashed);
  EXPECT_GT(f.glider->heightAboveGround, 2);
  EXPECT_LT(horizontalDistance(f.position(), a.tree), 8.0f);
  EXPECT_FALSE(f.body()->isKinematic);
  EXPECT_EQ(f.glider->speed, 0);

  const float crashHeight = f.position().y;
  // The physics engine has the body now: it glances off the crown and falls under gravity.
  f.run(2.0);
  EXPECT_LT(f.position().y, crashHeight - 3);
  EXPECT_EQ(f.glider->flight_Status, "Crashed! Hit a tree!");
  EXPECT_EQ(f.hub->flight_Status, "Crashed! Hit a tree!");
}

TEST(SunValleyFlight, FullBarTouchDownIsHardOnlyWithTheWindBehind) {
  struct Case {
    bool tailwind;
    const char* status;
  };
  for (const Case c : {Case{false, "Landed!"}, Case{true, "Crashed! Too hard a landing!"}}) {
    SCOPED_TRACE(c.tailwind ? "downwind" : "no wind");
    SunValleyFlight f(writeInputScript(tempDir(), "bar_dive", {{{"t", 0}, {"axis", "Vertical"}, {"value", 1}}}));
    auto* wind = f.hub->object().getComponent<WindController>();
    // Along the field's long side (x), from its upwind edge, 35 m up: the bar has taken hold (about
    // 13.5 m/s) before the touch-down, which comes inside the field.
    const Vec3 field = f.valley->landingFieldCenter;
    f.moveGlider(field + Vec3(-f.valley->landingFieldSize.x / 2 + 20, 35, 0), 90);
    wind->thermalSpawnDistance = 0;  // no thermal under the approach
    if (c.tailwind) {
      // 6.7 m/s toward +x, the way the glider flies; near the ground the wind bubbles give the glider
      // a good part of it.
      wind->settings_WindSpeed_MPH = 15;
      wind->windDirection = 90;
      // Held still while the wind fills the air around it (the holders come from upwind).
      f.hub->isPaused = true;
      f.run(60);
      f.hub->isPaused = false;
    } else {
      wind->settings_WindSpeed_MPH = 0;
    }

    ASSERT_TRUE(f.flyUntilDown(60));
    EXPECT_EQ(f.glider->flight_Status, c.status) << "ground speed " << f.glider->speed_Ground;
    EXPECT_LT(std::abs(f.position().x - field.x), f.valley->landingFieldSize.x / 2) << "touched down off the field";
    EXPECT_LT(f.glider->heightAboveGround, 2);
    EXPECT_EQ(f.glider->isCrashed, c.tailwind);
    EXPECT_EQ(f.body()->isKinematic, !c.tailwind);
    // Full bar alone stays under the limit; the wind behind carries it over.
    if (c.tailwind)
      EXPECT_GE(f.glider->speed_Ground, 15);
    else
      EXPECT_LT(f.glider->speed_Ground, 15);
    RecordProperty(c.tailwind ? "downwind_ground_speed" : "still_air_ground_speed",
                   std::to_string(f.glider->speed_Ground));
  }
}

TEST(SunValleyFlight, MenuOpensByItselfAfterTheGroundTime) {
  SunValleyFlight f;
  // Straight down onto the field from 15 m, to keep the flight short.
  f.moveGlider(f.valley->landingFieldCenter + Vec3(0, 15, 100), 180);
  ASSERT_TRUE(f.flyUntilDown(60));
  ASSERT_EQ(f.glider->flight_Status, "Landed!");
  const double touchDown = f.time();
  EXPECT_FALSE(f.hub->isPaused);
  while (!f.hub->isPaused && f.time() < touchDown + 10) f.frame();
  ASSERT_TRUE(f.hub->isPaused);
  EXPECT_NEAR(f.time() - touchDown, f.hub->timeToActivateMenu, 3 * SunValleyFlight::kFrame);
  EXPECT_EQ(f.hub->timeToActivateMenu_Current, 0);
  f.frame();  // the canvases follow the flag in the next frame
  EXPECT_TRUE(f.menu->activeSelf());
  EXPECT_FALSE(f.hub->canvas_InFlightUI.get()->activeSelf());
  // While the menu is open the ground time does not count on.
  f.run(f.hub->timeToActivateMenu + 1);
  EXPECT_TRUE(f.hub->isPaused);
  EXPECT_EQ(f.hub->timeToActivateMenu_Current, 0);
}

TEST(SunValleyFlight, EscapeFreezesTheGliderAndTheFlightTimeUntilPressedAgain) {
  // Escape at 20 s opens the menu, again at 25 s closes it.
  SunValleyFlight f(
      writeInputScript(tempDir(), "pause", {{{"t", 20.0}, {"key", "escape"}}, {{"t", 25.0}, {"key", "escape"}}}));
  f.stillAir();
  f.run(19.9);
  ASSERT_FALSE(f.hub->isPaused);
  f.run(0.3);
  ASSERT_TRUE(f.hub->isPaused);
  f.frame();
  EXPECT_TRUE(f.menu->activeSelf());
  const Vec3 held = f.position();
  const float flightTime = f.glider->flight_Time;
  const float distance = f.glider->flight_Distance;
  EXPECT_NEAR(flightTime, 20, 0.1);
  f.run(4.0);
  EXPECT_TRUE(f.hub->isPaused);
  EXPECT_EQ(f.position(), held);
  EXPECT_EQ(f.glider->flight_Time, flightTime);
  EXPECT_EQ(f.glider->flight_Distance, distance);
  EXPECT_FALSE(f.glider->onGround);

  f.run(1.5);  // past the second Escape
  ASSERT_FALSE(f.hub->isPaused);
  EXPECT_FALSE(f.menu->activeSelf());
  const Vec3 resumed = f.position();
  const float resumedTime = f.glider->flight_Time;
  f.run(2.0);
  EXPECT_NEAR(f.glider->flight_Time - resumedTime, 2.0, 0.02);
  EXPECT_NEAR(horizontalDistance(f.position(), resumed), 2.0 * f.glider->speed, 3);
  EXPECT_LT(f.position().y, resumed.y);
  // 5 s paused: the flight time is the unpaused time.
  EXPECT_NEAR(f.glider->flight_Time, f.time() - 5.0, 0.1);
}

// A steering key held down pulls one brake fully: a spiral dive. The descent along the banked nose feeds
// the speed, so the drag curve must rise steeply past maxSpeed or the airspeed grows without bound.
TEST(SunValleyFlight, HeldSteeringKeyGivesASpiralThatSettles) {
  SunValleyFlight f(writeInputScript(tempDir(), "spiral", {{{"t", 0}, {"axis", "Horizontal"}, {"value", -1}}}));
  f.moveGlider(f.valley->landingFieldCenter + Vec3(0, 2500, 0), 180);
  f.run(30);
  ASSERT_FALSE(f.glider->onGround);
  EXPECT_LT(f.glider->speed, 25);
  EXPECT_GT(f.glider->speed, 8);
}

// The dump of a fixed scripted headless flight: seed 7, 600 frames of 1/60 s, a turn with a brake and then
// the speed bar, so the rig and the flight model both have work to do.
std::string scriptedFlightDump(const std::string& name) {
  prepareRuntime();
  const std::string script = writeInputScript(tempDir(), "determinism",
                                              {{{"t", 1.0}, {"axis", "Left_Brake"}, {"value", 0.4}, {"duration", 3.0}},
                                               {{"t", 4.0}, {"axis", "Vertical"}, {"value", 1.0}}});
  zephlan::RunOptions opt;
  opt.scene = "Map_SunValley";
  opt.headless = true;
  opt.seed = 7;
  opt.frames = 600;
  opt.frameTime = 1.0 / 60;
  opt.inputScript = script;
  opt.dumpPath = tempDir() + "/" + name + ".json";
  EXPECT_EQ(zephlan::run(opt), 0);
  std::ifstream in(opt.dumpPath, std::ios::binary);
  std::string dump(std::istreambuf_iterator<char>(in), {});
  std::remove(opt.dumpPath.c_str());
  return dump;
}

// 64-bit FNV-1a: short, stable across runs and machines for the same bytes.
uint64_t fnv1a(const std::string& s) {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h;
}

TEST(SunValleyFlight, SameSeedAndFrameTimeGiveIdenticalDumps) {
  const std::string a = scriptedFlightDump("sunvalley_a"), b = scriptedFlightDump("sunvalley_b");
  ASSERT_GT(a.size(), 1000u);
  EXPECT_TRUE(a == b) << "the dumps differ (" << a.size() << " and " << b.size() << " bytes)";
  EXPECT_NE(a.find("\"Paraglider2\""), std::string::npos);
}

// Two runs that agree with each other can still both have changed: the scripted flight's dump is pinned.
// When a change is meant to alter the flight (a tuning value, a new registered field, a scene edit), run
// this test, check that the change in behaviour is the intended one (compare dumps of
// `zephlan --headless --scene Map_SunValley --seed 7 --frames 600 --input <script> --dump out.json` before
// and after), then set kGolden to the printed value and say so in the commit message.
TEST(SunValleyFlight, ScriptedFlightMatchesItsGoldenDump) {
  constexpr uint64_t kGolden = 0x713664c0d30e877bull;
  const std::string dump = scriptedFlightDump("sunvalley_golden");
  ASSERT_GT(dump.size(), 1000u);
  EXPECT_EQ(fnv1a(dump), kGolden) << "the scripted flight changed: its dump hashes to 0x" << std::hex << fnv1a(dump)
                                  << " (" << std::dec << dump.size() << " bytes)";
}

}  // namespace
