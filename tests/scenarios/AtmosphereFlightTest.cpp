// The atmosphere in the real flight scene, headless: a wind or direction change from the menu leaves
// no old holder or bubble behind, and new ones follow the new direction; the wind blows high above the
// valley too, whichever way the glider flies.
#include <gtest/gtest.h>

#include <vector>

#include "atmosphere/InteractionManager.hpp"
#include "atmosphere/WindController.hpp"
#include "atmosphere/WindHolder.hpp"
#include "atmosphere/WindHolder2.hpp"
#include "tests/scenarios/SunValleyHarness.hpp"

using namespace zephlan;
using namespace zephlan::testing;

namespace {

TEST(AtmosphereFlight, NoHolderOrBubbleOutlivesAWindChange) {
  struct Case {
    const char* op;
    float direction;  // the direction new holders take
  } cases[] = {{"increaseWind", 0}, {"decreaseWind", 0}, {"increaseDirection", 45}, {"decreaseDirection", 315}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    SunValleyFlight f;
    auto* weather = f.hub->object().getComponent<WindController>();
    weather->thermalSpawnDistance = 0;
    f.hub->isPaused = true;  // the glider hangs still over the launch while the wind fills the air
    f.run(40);
    std::vector<ObjectRef> old;
    for (const char* tag : {"windHolder", "windBubble"})
      for (Object* o : f.world.findAllWithTag(tag)) old.push_back(o->ref());
    ASSERT_GT(old.size(), 20u) << "the wind area makes holders";
    TypeRegistry::instance().find("WindController")->operation(c.op)->call(*weather, {});
    f.frame();
    for (const ObjectRef& r : old) EXPECT_FALSE(r) << "an old holder or bubble is still there";
    f.run(20);
    auto holders = f.world.findAllWithTag("windHolder");
    ASSERT_FALSE(holders.empty()) << "new holders come from the spawners";
    for (Object* h : holders) {
      auto* terrainFollowing = h->getComponent<WindHolder2>();
      auto* straight = h->getComponent<WindHolder>();
      ASSERT_TRUE(terrainFollowing || straight);
      EXPECT_EQ(terrainFollowing ? terrainFollowing->windDirection : straight->windDirection, c.direction);
    }
  }
}

// The default southerly reaches the glider and the wind instrument whichever way it flies: into the
// wind, with it (outrunning the holders that come from upwind) and across it; 800 m over the valley
// floor, far above the holders that skim the ground, and low over the landing field among them.
TEST(AtmosphereFlight, TheWindReachesTheGliderHighAndLowWhicheverWayItFlies) {
  struct Case {
    float above;            // metres over the valley floor at the start
    float seconds;          // flown before the wind is read
    bool aboveGroundLayer;  // where it is read: over the terrain-following holders' reach
  } cases[] = {{800, 60, true}, {150, 20, false}};
  for (const Case& c : cases)
    for (float heading : {180.0f, 0.0f, 90.0f}) {
      SCOPED_TRACE(::testing::Message() << c.above << " m, heading " << heading);
      SunValleyFlight f;
      auto* weather = f.hub->object().getComponent<WindController>();
      weather->thermalSpawnDistance = 0;  // no thermal drift to mistake for the wind
      const Vec3 field = f.valley->landingFieldCenter;
      f.moveGlider(Vec3(field.x, f.valley->floorHeight + c.above, field.z - 400), heading);
      f.run(c.seconds);
      ASSERT_FALSE(f.glider->onGround);
      EXPECT_EQ(f.glider->heightAboveGround > 450, c.aboveGroundLayer);
      EXPECT_GT(weather->currentWindSpeed, 1.5f);
      EXPECT_LT(weather->currentWindSpeed, 1.5f * weather->windSpeed);
      const Vec3 wind = f.gliderObject->getComponent<InteractionManager>()->windVelocity;
      EXPECT_GT(wind.z, 0.9f * glm::length(wind)) << "a southerly blows toward +z";
    }
}

}  // namespace
