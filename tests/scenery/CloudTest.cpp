// Clouds in small scenes: growth, shrink and removal, the free-cloud spawner's range and timer, the
// thermal cloud that waits for its bubble, and facing the pilot.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "atmosphere/AtmosphereTypes.hpp"
#include "atmosphere/WindController.hpp"
#include "atmosphere/thermalBubble.hpp"
#include "engine/loop/Log.hpp"
#include "engine/render/QualitySettings.hpp"
#include "engine/scene/SceneLoader.hpp"
#include "engine/scene/World.hpp"
#include "scenery/Cloud.hpp"
#include "scenery/CloudGrower.hpp"
#include "scenery/CloudSpawner.hpp"
#include "scenery/Cloud_FaceUser.hpp"
#include "scenery/SceneryTypes.hpp"

using namespace zephlan;

namespace {

// Ten frames make one second, so the frame counts below read as tenths of a second: 50 frames are
// 5 s, 200 frames are 20 s.
constexpr double kDt = 0.1;

// The least a cloud needs around it: a hub tagged "mainMenu" that carries the weather, and a
// glider tagged "mainPlayer", which stays where it was created until a test moves it. Each test or
// case builds its own, so no timers or sizes carry over.
struct CloudScene {
  World world;
  WindController* weather = nullptr;
  Object* glider = nullptr;
  CloudScene() {
    Log::setQuiet(true);
    registerAtmosphereTypes();
    registerSceneryTypes();
    Object* hub = world.createObject("Hub");
    hub->setTag("mainMenu");
    weather = hub->addComponent<WindController>();
    weather->settings_WindSpeed_MPH = 10;
    weather->cloudBaseHight = 2500;
    weather->cloudSpawnDistance = 1000;
    // Equal bounds take the chance out of the spawn interval, so the spawner test can expect
    // exactly 3 s.
    weather->cloudTimeToSpawn_Min = weather->cloudTimeToSpawn_Max = 3;
    glider = world.createObject("Glider");
    glider->setTag("mainPlayer");
  }
  void frame() { world.frame(kDt); }
};

TEST(Cloud, GrowsToItsSizeThenShrinksAndGoes) {
  CloudScene s;
  Object* o = s.world.createObject("Cloud");
  auto* c = o->addComponent<Cloud>();
  c->growTimeMultiplier = 0.5f;
  c->shrinkTimeMultiplier = 1;
  c->growSizeMin = c->growSizeMax = 1;  // equal bounds: exactly that size
  s.frame();
  EXPECT_EQ(c->growSize, 1);
  float most = 0;
  int frames = 0;
  // At 0.5 per second a frame adds 0.05, so size 1 is at most about 20 frames away. The cap of 100
  // turns a cloud that never finishes growing into a failed assertion instead of an endless loop.
  while (!c->hasGrown && frames < 100) {
    s.frame();
    ++frames;
    most = std::max(most, c->growSizeCurrent);
  }
  ASSERT_TRUE(c->hasGrown);
  EXPECT_LE(most, 1 + 0.5f * kDt + 1e-4f) << "overshoots by one frame's growth at most";
  EXPECT_EQ(o->transform().localScale(), Vec3(c->growSizeCurrent));
  // The reference is taken while the cloud still exists, because the raw pointer must not be used
  // once the object is destroyed. Shrinking by 1 per second takes 0.1 a frame, so a size of at
  // most 1.05 drops below 0 in about 11 frames; 15 leave some slack.
  ObjectRef ref = o->ref();
  for (int i = 0; i < 15 && ref; ++i) s.frame();
  EXPECT_FALSE(ref) << "destroyed once the size fell below 0";
}

TEST(Cloud, WithoutGrowthItKeepsItsSizeForEver) {
  CloudScene s;
  auto* c = s.world.createObject("Cloud")->addComponent<Cloud>();
  c->growSizeCurrent = 0.3f;
  c->growSizeMin = c->growSizeMax = 1;
  // 20 s at 10 mph, or 4.47 m/s, is a drift of about 89.4 m. The tolerance of 0.5 m on it is just
  // over one frame's movement.
  for (int i = 0; i < 200; ++i) s.frame();
  EXPECT_EQ(c->growSizeCurrent, 0.3f);
  EXPECT_FALSE(c->hasGrown);
  // It moved downwind (direction 0: +z) at the wind speed.
  EXPECT_NEAR(c->transform().position().z, 200 * kDt * 10 / 2.23694, 0.5);
}

TEST(CloudSpawner, WorksOnlyStrictlyInsideItsRangeAndSpawnsAtTheCloudBase) {
  struct Case {
    const char* name;
    float gliderDistance;
    bool spawns;
  } cases[] = {{"inside", 999, true}, {"exactly at the range", 1000, false}, {"beyond", 5000, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CloudScene s;
    Object* sp = s.world.createObject("Spawner");
    // Placed away from the origin, so that only a distance measured between spawner and glider
    // gives the expected results. Both share the same z, which makes the offset in x the whole
    // distance.
    sp->transform().setPosition(Vec3(200, 0, -300));
    auto* spawner = sp->addComponent<CloudSpawner>();
    spawner->cloudTemplate = s.world.loader().templateFromJson(
        "cloud", {{"name", "Cloud"}, {"components", {{{"type", "Cloud"}, {"growSizeCurrent", 0.1}}}}});
    s.glider->transform().setPosition(Vec3(200 + k.gliderDistance, 0, -300));
    for (int i = 0; i < 50; ++i) s.frame();  // 5 s: one interval of 3 s
    if (k.spawns) {
      ASSERT_TRUE(spawner->cloudScript);
      Vec3 p = spawner->cloudScript->transform().position();
      EXPECT_EQ(p.y, 2500);
      EXPECT_EQ(spawner->timeToSpawn_Selected, 3);
    } else {
      // The countdown starts at 3 and loses a single step of 0.1, so it must still read 2.9 after
      // all 50 frames.
      EXPECT_FALSE(spawner->cloudScript);
      // Only the frame that first finds the glider counts as in range (its distance is still 0).
      EXPECT_NEAR(spawner->timeToSpawn_Current, 3 - kDt, 1e-5) << "frozen out of range";
    }
  }
}

TEST(CloudGrower, StaysHiddenUntilItsBubbleRisesAboveTheBaseAndStaysHiddenIfItNeverDoes) {
  for (bool rises : {true, false}) {
    SCOPED_TRACE(rises ? "the bubble rises" : "the bubble dies low");
    CloudScene s;
    Object* thermal = s.world.createObject("Thermal");
    Object* b = s.world.createObject("Bubble", thermal);
    auto* bubble = b->addComponent<thermalBubble>();
    bubble->setEnabled(false);  // moved by hand
    bubble->cloudBaseHeight = 2500;
    // Grower and bubble are children of the same thermal, so their local heights can be compared
    // directly.
    Object* g = s.world.createObject("Grower", thermal);
    Object* visual = s.world.createObject("Cloud", g);
    auto* grower = g->addComponent<CloudGrower>();
    grower->thermalBubble = b->ref();
    grower->cloud = visual->ref();
    grower->growTimeMultiplier = 0.2f;
    grower->shrinkTimeMultiplier = 0.2f;
    grower->growSizeMin = grower->growSizeMax = 1;
    b->transform().setLocalPosition(Vec3(0, 2000, 0));
    for (int i = 0; i < 20; ++i) s.frame();
    EXPECT_FALSE(visual->activeSelf());
    EXPECT_EQ(g->transform().localScale(), Vec3(0));
    EXPECT_EQ(g->transform().localPosition(), Vec3(0, 2500, 0));
    if (rises) {
      b->transform().setLocalPosition(Vec3(0, 2501, 0));
    } else {
      // The other way a wait can end: the grower's reference to its bubble goes empty while the
      // bubble was still 500 m below the base.
      s.world.destroy(b);
    }
    // 2 s at 0.2 per second give a size of about 0.4. Checking for more than 0.3 leaves a few
    // frames for the grower to notice the bubble, and the target of 1 is still far off, so
    // shrinking has not begun.
    for (int i = 0; i < 20; ++i) s.frame();
    EXPECT_EQ(visual->activeSelf(), rises);
    EXPECT_EQ(grower->hasReachedHeight, rises);
    if (rises) {
      EXPECT_GT(grower->growSizeCurrent, 0.3f);
    }
  }
}

TEST(Cloud_FaceUser, TurnsToThePilotOnlyBeyondAHundredMetres) {
  for (float d : {100.0f, 150.0f}) {
    CloudScene s;
    Object* o = s.world.createObject("Visual");
    o->addComponent<Cloud_FaceUser>();
    s.glider->transform().setPosition(Vec3(d, 0, 0));
    s.frame();  // finds the glider
    s.frame();
    float yaw = o->transform().eulerAngles().y;
    // The glider lies along +x and yaw 0 looks along +z, so facing it means a yaw of 90. At
    // exactly 100 m the visual must keep its initial rotation.
    if (d > 100)
      EXPECT_NEAR(yaw, 90, 1e-3f);
    else
      EXPECT_NEAR(yaw, 0, 1e-3f);
  }
}

// A run whose frames are not drawn puts the turn off until the world is read out: what it reads out
// then must be the very rotation a drawn run left, also when the parent turned after the last turn
// (the glider had come within 100 m, so no turn followed).
TEST(Cloud_FaceUser, AnUndrawnRunReadsOutTheDrawnRunsRotation) {
  // One scripted flight, run with or without drawing. The parent is turned and scaled, so the
  // child's local rotation differs from its world rotation and depends on the parent's at the
  // moment of the turn.
  struct Run {
    CloudScene s;
    QualitySettings quality;
    Object* facing = nullptr;
    explicit Run(bool drawn) {
      quality.framesDrawn = drawn;
      s.world.setService<QualitySettings>(&quality);
      Object* cloud = s.world.createObject("Cloud");
      cloud->transform().setPosition(Vec3(0, 2000, 0));
      cloud->transform().setEulerAngles(Vec3(0, 30, 0));
      cloud->transform().setLocalScale(Vec3(1.3f));
      facing = s.world.createObject("Facing", cloud);
      facing->addComponent<Cloud_FaceUser>();
      s.glider->transform().setPosition(Vec3(500, 900, 0));
      for (int i = 0; i < 30; ++i) {
        cloud->transform().setPosition(cloud->transform().position() + Vec3(1.7f, 0, 0.3f));
        s.glider->transform().setPosition(s.glider->transform().position() + Vec3(0, 0, 2.9f));
        // From here the glider stays close: 50 m below the cloud now, and about 57 m away by the
        // last frame as the two drift apart.
        if (i == 20) s.glider->transform().setPosition(cloud->transform().position() + Vec3(0, -50, 0));
        // Turning the parent inside that close stretch is the hard case: the postponed turn has to
        // be worked out with the parent's earlier yaw of 30, not the 75 it has at readout.
        if (i == 24) cloud->transform().setEulerAngles(Vec3(0, 75, 0));
        s.frame();
      }
    }
  };
  Run drawn(true), undrawn(false);
  const Quat kept = drawn.facing->transform().localRotation();
  EXPECT_GT(std::abs(drawn.facing->transform().eulerAngles().x), 1.0f);          // it did turn toward the glider
  EXPECT_TRUE(undrawn.facing->transform().localRotation() == Quat(1, 0, 0, 0));  // not yet
  // Settling carries out the postponed turn, so the rotation must be read after it.
  undrawn.s.world.settle();
  const Quat read = undrawn.facing->transform().localRotation();
  // Compares the bytes, which is stricter than comparing values: even 0 and -0 would count as
  // different.
  EXPECT_EQ(std::memcmp(&kept, &read, sizeof kept), 0);
  EXPECT_EQ(undrawn.facing->getComponent<Cloud_FaceUser>()->distanceFromUser,
            drawn.facing->getComponent<Cloud_FaceUser>()->distanceFromUser);
}

TEST(CloudRegistration, FieldsByExactName) {
  registerSceneryTypes();
  const std::vector<std::pair<const char*, std::vector<std::string>>> all = {
      {"Cloud",
       {"cloud", "growTimeMultiplier", "shrinkTimeMultiplier", "growSizeMin", "growSizeMax", "growSize",
        "growSizeCurrent", "hasGrown", "windspeed"}},
      {"CloudGrower",
       {"thermalBubble", "thermalWindSpeed", "cloudBaseHeight", "thermalBubbleHeight", "hasReachedHeight",
        "growTimeMultiplier", "shrinkTimeMultiplier", "growSizeMin", "growSizeMax", "growSize", "growSizeCurrent",
        "hasGrown", "cloud"}},
      {"CloudSpawner",
       {"cloudTemplate", "cloudHeight", "timeToSpawn_Selected", "timeToSpawn_Current", "distance_FromMainPlayer"}},
      {"Cloud_FaceUser", {"mainPlayer", "distanceFromUser"}},
  };
  for (const auto& [type, fields] : all) {
    const TypeInfo* info = TypeRegistry::instance().find(type);
    ASSERT_NE(info, nullptr) << type;
    // The count catches a field registered but not listed here, and the lookups catch a listed one
    // that is missing or renamed. Adding a field to one of these types therefore means extending
    // its list.
    EXPECT_EQ(info->fields.size(), fields.size()) << type;
    for (const auto& f : fields) EXPECT_NE(info->field(f), nullptr) << type << "." << f;
  }
}

}  // namespace
