// Thermal spawners and wind-bubble spawners in small scenes: when the wait runs and when it is frozen,
// the spawn at the place below the spawner, the trigger volume's switch, the spawner's blocked
// attempts, and the layer of wind spawners that rides at the glider's height.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "atmosphere/AtmosphereTypes.hpp"
#include "atmosphere/ThermalHolder.hpp"
#include "atmosphere/ThermalSpawner.hpp"
#include "atmosphere/ThermalSpawnerController.hpp"
#include "atmosphere/WindAloft.hpp"
#include "atmosphere/WindBubbleSpawner.hpp"
#include "atmosphere/WindController.hpp"
#include "engine/loop/Log.hpp"
#include "engine/physics/PhysicsTypes.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/physics/SphereCollider.hpp"
#include "engine/scene/SceneLoader.hpp"
#include "engine/scene/World.hpp"
#include "glider/GliderTypes.hpp"
#include "glider/Paraglider2.hpp"

using namespace zephlan;

namespace {

constexpr double kDt = 1.0 / 50;

// A hub, a glider and one thermal spawner whose holder template is an empty ThermalHolder.
struct SpawnerScene {
  World world;
  WindController* weather = nullptr;
  Object* glider = nullptr;
  ThermalSpawner* spawner = nullptr;

  SpawnerScene() {
    Log::setQuiet(true);
    registerAtmosphereTypes();
    Object* hub = world.createObject("Hub");
    hub->setTag("mainMenu");
    weather = hub->addComponent<WindController>();
    weather->thermalSpawnDistance = 1000;
    weather->thermalTimeToSpawn_Min = 2;
    weather->thermalActiviy = 6;  // longest wait 0: each wait lies in [0, 2]
    weather->windDirection = 90;
    glider = world.createObject("Glider");
    glider->setTag("mainPlayer");
    glider->transform().setPosition(Vec3(0, 900, 0));
    Object* s = world.createObject("Spawner");
    s->transform().setPosition(Vec3(300, 400, 0));
    spawner = s->addComponent<ThermalSpawner>();
    spawner->thermalHolderTemplate =
        world.loader().templateFromJson("holder", {{"name", "Holder"}, {"components", {{{"type", "ThermalHolder"}}}}});
  }
  void frame() { world.frame(kDt); }
  size_t holders() const {
    size_t n = 0;
    for (auto& o : world.objects())
      if (!o->isDestroyed() && o->getComponent<ThermalHolder>()) ++n;
    return n;
  }
};

TEST(ThermalSpawner, AtActivitySixEachWaitLiesBetweenZeroAndTheLowerBound) {
  SpawnerScene s;
  s.frame();
  for (int i = 0; i < 200; ++i) {
    EXPECT_GE(s.spawner->thermalTimeToSpawn_Selected, 0);
    EXPECT_LE(s.spawner->thermalTimeToSpawn_Selected, 2);
    s.spawner->thermalHolderScript.reset();  // let the next wait run at once
    s.spawner->thermalTimeToSpawn_Current = 0;
    s.frame();
  }
}

TEST(ThermalSpawner, CreatesAHolderOnTheGroundBelowItTurnedToTheWind) {
  SpawnerScene s;
  s.frame();
  s.spawner->thermalTimeToSpawn_Current = 0;
  s.frame();
  ASSERT_TRUE(s.spawner->thermalHolderScript);
  Object& h = s.spawner->thermalHolderScript->object();
  EXPECT_EQ(h.transform().position(), Vec3(300, 0, 0));
  EXPECT_NEAR(h.transform().eulerAngles().y, 90, 1e-3f);
}

// The spawner faces the wind every frame: a new heading turns it, and so does the same heading after
// something else turned it (or its parent) away.
TEST(ThermalSpawner, FacesTheWindWhateverTurnedItSince) {
  SpawnerScene s;
  Object* parent = s.world.createObject("Spawners");
  s.spawner->object().setParent(parent, true);
  s.frame();
  Transform& t = s.spawner->transform();
  EXPECT_NEAR(t.eulerAngles().y, 90, 1e-3f);
  s.weather->windDirection = 200;
  s.frame();
  EXPECT_NEAR(t.eulerAngles().y, 200, 1e-3f);
  t.setEulerAngles(Vec3(0, 10, 0));
  s.frame();
  EXPECT_NEAR(t.eulerAngles().y, 200, 1e-3f) << "turned back after a turn of its own";
  parent->transform().setEulerAngles(Vec3(0, 30, 0));
  s.frame();
  EXPECT_NEAR(t.eulerAngles().y, 200, 1e-3f) << "turned back after its parent turned";
}

TEST(ThermalSpawner, TheWaitIsFrozenWhileOffTooFarOrReleasing) {
  struct Case {
    const char* name;
    float gliderX;       // the spawner stands at x 300, 400 m up: its own height counts
    bool switchedOff;    // its trigger volume has it off
    bool holderRunning;  // its last thermal still releases bubbles
    bool runs;
  } cases[] = {{"near and free", 0, false, false, true},
               // sqrt(916.5^2 + 400^2) = 1000: the glider's ground point at the spawn distance
               {"at the spawn distance", 300 + 916.5152f, false, false, false},
               {"beyond it", 3000, false, false, false},
               {"switched off", 0, true, false, false},
               {"last thermal still releasing", 0, false, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpawnerScene s;
    s.frame();
    s.spawner->thermalTimeToSpawn_Current = 50;
    s.glider->transform().setPosition(Vec3(c.gliderX, 900, 0));
    if (c.switchedOff) s.spawner->object().setActive(false);
    if (c.holderRunning) {
      auto* h = s.world.createObject("Running")->addComponent<ThermalHolder>();
      h->setEnabled(false);
      h->isThermalActive = true;
      s.spawner->thermalHolderScript = h->ref<ThermalHolder>();
    }
    for (int i = 0; i < 10; ++i) s.frame();
    if (c.runs)
      EXPECT_NEAR(s.spawner->thermalTimeToSpawn_Current, 50 - 10 * kDt, 1e-4);
    else
      EXPECT_EQ(s.spawner->thermalTimeToSpawn_Current, 50);
  }
}

TEST(ThermalSpawnerController, SwitchesItsSpawnerOnlyForThePilotsOwnTrigger) {
  World world;
  Log::setQuiet(true);
  registerAtmosphereTypes();
  registerPhysicsTypes();
  PhysicsWorld::install(world);
  Object* volume = world.createObject("Volume");
  volume->addComponent<SphereCollider>()->setRadius(100);
  volume->getComponent<SphereCollider>()->setTrigger(true);
  auto* controller = volume->addComponent<ThermalSpawnerController>();
  Object* spawner = world.createObject("Spawner", volume);
  controller->thermalSpawner = spawner->ref();
  // The glider ("mainPlayer") and the pilot's trigger ("MainPlayer") on one kinematic body.
  Object* glider = world.createObject("Glider");
  glider->setTag("mainPlayer");
  glider->transform().setPosition(Vec3(0, 0, 500));
  glider->addComponent<Rigidbody>()->isKinematic = true;
  glider->addComponent<SphereCollider>()->setTrigger(true);
  Object* pilot = world.createObject("PilotTrigger", glider);
  pilot->setTag("MainPlayer");
  auto* pilotCollider = pilot->addComponent<SphereCollider>();
  pilotCollider->setTrigger(true);
  world.frame(kDt);
  EXPECT_FALSE(spawner->activeSelf()) << "off at start";
  glider->transform().setPosition(Vec3(0, 0, 50));
  pilotCollider->setEnabled(false);
  for (int i = 0; i < 3; ++i) world.frame(kDt);
  EXPECT_FALSE(spawner->activeSelf()) << "the glider's own collider does not count";
  pilotCollider->setEnabled(true);
  for (int i = 0; i < 3; ++i) world.frame(kDt);
  EXPECT_TRUE(spawner->activeSelf());
  glider->transform().setPosition(Vec3(0, 0, 500));
  for (int i = 0; i < 3; ++i) world.frame(kDt);
  EXPECT_FALSE(spawner->activeSelf());
}

TEST(WindBubbleSpawner, TriesEveryFramesToCountAndSkipsWhileABubbleIsInItsWay) {
  World world;
  Log::setQuiet(true);
  registerAtmosphereTypes();
  Object* slot = world.createObject("Slot");
  slot->transform().setPosition(Vec3(100, 0, 0));
  Object* o = world.createObject("Spawner", slot);
  auto* sp = o->addComponent<WindBubbleSpawner>();
  sp->hightOffSet = 30;
  sp->framesToCount = 5;
  sp->windHolderTemplate = world.loader().templateFromJson("wh", {{"name", "H"}, {"tag", "windHolder"}});
  auto holders = [&] { return world.findAllWithTag("windHolder").size(); };
  for (int i = 0; i < 4; ++i) world.frame(kDt);
  EXPECT_EQ(holders(), 0u);
  world.frame(kDt);
  ASSERT_EQ(holders(), 1u);
  EXPECT_EQ(world.findWithTag("windHolder")->transform().position(), Vec3(100, 30, 0));
  // A bubble in the volume during the next count: that attempt makes nothing.
  for (int i = 0; i < 3; ++i) world.frame(kDt);
  sp->isColliding = true;
  for (int i = 0; i < 2; ++i) world.frame(kDt);
  EXPECT_EQ(holders(), 1u);
  EXPECT_FALSE(sp->isColliding) << "cleared at the attempt";
  for (int i = 0; i < 5; ++i) world.frame(kDt);
  EXPECT_EQ(holders(), 2u);
}

}  // namespace

// The wind above the ground layer: its spawners ride at the glider's height inside the wind area, run
// only once the glider is clear of the ground layer, and the ground layer rests while the glider is far
// above it; each switch has a band either side so a glider hovering at the height does not flip it.
TEST(WindAloft, RidesAtTheGlidersHeightAndSwitchesTheLayersByItsHeightAboveGround) {
  Log::setQuiet(true);
  registerAtmosphereTypes();
  registerGliderTypes();
  World world;
  Object* g = world.createObject("Glider");
  g->setTag("mainPlayer");
  g->transform().setPosition(Vec3(5, 1200, 7));
  auto* model = g->addComponent<Paraglider2>();
  model->maxSpeed = 10;  // standing still: only its height above the ground is read
  Object* area = world.createObject("WindArea");
  area->transform().setPosition(Vec3(100, 0, 50));
  area->transform().setEulerAngles(Vec3(0, 90, 0));
  Object* aloftObject = world.createObject("Aloft", area);
  Object* lanes = world.createObject("Lanes", aloftObject);
  Object* ground = world.createObject("Ground", area);
  lanes->setActive(false);
  auto* aloft = aloftObject->addComponent<WindAloft>();
  aloft->lanes = lanes->ref();
  aloft->groundLanes = ground->ref();
  aloft->heightOffset = 40;
  aloft->minHeightAboveGround = 150;
  aloft->maxHeightAboveGround_Ground = 450;
  aloft->hysteresis = 15;

  struct Step {
    float height;
    bool lanesOn, groundOn;
  } steps[] = {{100, false, true}, {160, false, true}, {170, true, true},  {140, true, true},
               {130, false, true}, {500, true, false}, {440, true, false}, {430, true, true}};
  for (const Step& s : steps) {
    model->heightAboveGround = s.height;
    world.frame(kDt);
    EXPECT_EQ(lanes->activeSelf(), s.lanesOn) << s.height;
    EXPECT_EQ(ground->activeSelf(), s.groundOn) << s.height;
  }
  const Vec3 at = aloftObject->transform().position();
  EXPECT_NEAR(at.x, 100, 1e-3);
  EXPECT_NEAR(at.y, g->transform().position().y + 40, 1e-3);
  EXPECT_NEAR(at.z, 50, 1e-3);
}
