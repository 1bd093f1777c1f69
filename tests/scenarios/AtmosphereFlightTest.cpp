// The atmosphere in the real flight scene, headless: a wind or direction change from the menu leaves
// no old holder or bubble behind, and new ones follow the new direction; the wind blows high above the
// valley too, whichever way the glider flies.
#include <gtest/gtest.h>

#include <vector>

#include "atmosphere/InteractionManager.hpp"
#include "atmosphere/WindBubbleSpawner.hpp"
#include "atmosphere/WindController.hpp"
#include "atmosphere/WindHolder.hpp"
#include "atmosphere/WindHolder2.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/scene/Transform.hpp"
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

// The wind area's volumes meet only what they act on, each physics step: the killers the holders and the
// spawners the bubbles, never a bubble in a killer or a holder in a spawner. And they still act: a
// holder taken into a killer goes, and its bubbles hold up the spawner it is put on.
TEST(AtmosphereFlight, TheWindVolumesMeetOnlyWhatTheyActOn) {
  SunValleyFlight f;
  f.hub->isPaused = true;
  f.run(20);
  const PhysicsWorld* physics = PhysicsWorld::of(f.world);
  Transform& area = f.world.find("WindArea")->transform();
  std::vector<Object*> killers, spawners;
  for (const char* k : {"KillerDownwind", "KillerUpwind", "KillerLeft", "KillerRight"})
    killers.push_back(&area.find(k)->object());
  for (int i = 0; i < 6; ++i) spawners.push_back(&area.find("Ground/Lane" + std::to_string(i) + "/Spawner")->object());
  for (int r = 0; r < 2; ++r)
    for (int i = 0; i < 3; ++i)
      spawners.push_back(&area.find("Aloft/Lanes/Spawner" + std::to_string(r) + "_" + std::to_string(i))->object());
  const auto holders = f.world.findAllWithTag("windHolder");
  const auto bubbles = f.world.findAllWithTag("windBubble");
  ASSERT_GT(holders.size(), 4u);
  ASSERT_GE(bubbles.size(), 2 * holders.size());
  // Pairs of kinds whose layers meet, counted over every holder, bubble and volume.
  auto meeting = [&](const std::vector<Object*>& parcels, const std::vector<Object*>& volumes) {
    size_t n = 0;
    for (const Object* p : parcels)
      for (const Object* v : volumes) n += physics->layersCollide(p->layer, v->layer);
    return n;
  };
  EXPECT_EQ(meeting(holders, killers), holders.size() * killers.size());
  EXPECT_EQ(meeting(bubbles, spawners), bubbles.size() * spawners.size());
  EXPECT_EQ(meeting(bubbles, killers), 0u);
  EXPECT_EQ(meeting(holders, spawners), 0u);

  // A holder put on a ground spawner: its bubbles, 45 m to each side, reach into the volume.
  Object* onSpawner = holders[0];
  auto* spawner = spawners[0]->getComponent<WindBubbleSpawner>();
  bool held = false;
  for (int i = 0; i < 12; ++i) {
    onSpawner->transform().setPosition(spawners[0]->transform().position());
    f.frame();
    held = held || spawner->isColliding;
  }
  EXPECT_TRUE(held) << "the bubbles hold up the spawner";
  // Another one put in the downwind killer goes at the end of a frame with a physics step.
  ObjectRef killed = holders[1]->ref();
  holders[1]->transform().setPosition(killers[0]->transform().position());
  for (int i = 0; i < 3 && killed; ++i) f.frame();
  EXPECT_FALSE(killed) << "a holder in a killer is removed";
}

}  // namespace
