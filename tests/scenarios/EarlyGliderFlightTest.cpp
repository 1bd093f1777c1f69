// The earlier flight model flown in the real flight scene, chosen the way the run option chooses it:
// it trims like a paraglider, glides from the launch to a landing in the valley, slides to a stop,
// shows "Landed!" and opens the menu after the ground time. Also: the markers stand over their points.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/PhysicsWorld.hpp"
#include "engine/scene/World.hpp"
#include "glider/Paraglider.hpp"
#include "scenery/POI.hpp"
#include "session/MainMenuController.hpp"
#include "src/Bootstrap.hpp"
#include "tests/scenarios/SunValleyHarness.hpp"

using namespace zephlan;
using namespace zephlan::testing;

namespace {

constexpr double kFrame = 1.0 / 60;

struct EarlyFlight {
  World world;
  std::unique_ptr<Services> services;
  Paraglider* glider = nullptr;
  MainMenuController* hub = nullptr;
  double time = 0;
  explicit EarlyFlight(const std::string& template_ = "glider_early") {
    prepareRuntime();
    RunOptions opt;
    opt.headless = true;
    opt.glider = template_;
    services = installServices(world, opt, true);
    world.loadSceneNow("Map_SunValley");
    glider = world.findWithTag("mainPlayer")->getComponent<Paraglider>();
    hub = world.findWithTag("mainMenu")->getComponent<MainMenuController>();
  }
  Vec3 position() const { return glider->transform().position(); }
  void run(double seconds) {
    for (double end = time + seconds - kFrame / 2; time < end; time += kFrame) world.frame(kFrame);
  }
};

TEST(EarlyGliderFlight, TrimsLikeAParagliderAndGlidesFromTheLaunchToALanding) {
  EarlyFlight f;
  ASSERT_NE(f.glider, nullptr) << "the run option did not put the earlier model in the scene";
  EXPECT_EQ(f.world.findWithTag("mainPlayer")->getComponent<Paraglider2>(), nullptr);
  const Vec3 start = f.position();
  f.run(20);
  const Vec3 a = f.position();
  f.run(5);
  const Vec3 b = f.position();
  const float airspeed = std::hypot(b.x - a.x, b.z - a.z) / 5, sink = (a.y - b.y) / 5;
  RecordProperty("trim_speed", std::to_string(airspeed));
  RecordProperty("trim_sink", std::to_string(sink));
  EXPECT_GE(airspeed, 10);
  EXPECT_LE(airspeed, 11);
  EXPECT_GE(sink, 1);
  EXPECT_LE(sink, 1.5);
  EXPECT_LT(b.z, start.z - 200);  // away from the ridge, down the valley (the launch faces south)
  EXPECT_NEAR(f.hub->mainPlayer_Speed, f.glider->speed, 1e-4);

  while (!f.glider->onGround && f.time < 600) f.run(kFrame);
  ASSERT_TRUE(f.glider->onGround) << "still flying at " << f.position().y;
  EXPECT_FALSE(f.glider->isCrashed);
  EXPECT_LT(f.position().y, 30);  // on the valley floor
  Object* landed = f.world.find("Glider/StatusTexts/TextLanded");
  Object* crashed = f.world.find("Glider/StatusTexts/TextCrashed");
  ASSERT_NE(landed, nullptr);
  EXPECT_FALSE(landed->activeSelf());  // still sliding
  f.run(4.5);                          // about 10.7 m/s at 3 m/s² comes to a stop in 3.6 s
  EXPECT_LE(f.glider->speed, 0);
  EXPECT_TRUE(landed->activeSelf());
  EXPECT_FALSE(crashed->activeSelf());
  EXPECT_GT(f.hub->timeToActivateMenu_Current, 0);
  f.run(f.hub->timeToActivateMenu + 0.5);
  EXPECT_TRUE(f.hub->isPaused);  // the menu opened after the ground time
}

TEST(EarlyGliderFlight, AnUnknownGliderTemplateStopsBeforeAnySceneLoads) {
  prepareRuntime();
  World world;
  RunOptions opt;
  opt.headless = true;
  opt.glider = "no_such_glider";
  EXPECT_THROW(installServices(world, opt, true), std::exception);
}

TEST(SunValleyMarkers, EachMarkerFloatsAboveItsPointAndFacesTheGlider) {
  SunValleyFlight f;
  f.frame();
  const auto markers = f.world.find("Markers")->transform().children();
  ASSERT_GE(markers.size(), 5u);
  for (Transform* m : markers) {
    RaycastHit hit;
    ASSERT_TRUE(PhysicsWorld::of(f.world)->raycast(m->position(), Vec3(0, -1, 0), 500, hit,
                                                   LayerMask{1u << f.valley->groundLayer}))
        << m->object().name;
    EXPECT_GT(hit.distance, 15) << m->object().name;
    EXPECT_LT(hit.distance, 60) << m->object().name;
    auto* poi = m->object().getComponent<POI>();
    ASSERT_NE(poi, nullptr);
    const Vec3 to = glm::normalize(f.position() - m->position());
    EXPECT_NEAR(glm::dot(m->forward(), to), 1, 1e-3) << m->object().name;
    EXPECT_NEAR(poi->scale_Current, glm::length(f.position() - m->position()) / poi->distance_Max * poi->scale_Max,
                1e-2);
  }
}

}  // namespace
