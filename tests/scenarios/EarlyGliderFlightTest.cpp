// The earlier flight model flown in the real flight scene, chosen the way the run option chooses it:
// it trims like a paraglider, glides from the launch to a landing in the valley, slides to a stop,
// shows "Landed!" and opens the menu after the ground time. Also, in the shipped scene: the markers
// stand over their points, and the pilot's state machine and poses (scene data) answer the controls,
// a landing and a crash.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/Animator.hpp"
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
  f.world.settle();  // a headless run turns and scales the markers when the world is read out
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

TEST(SunValleyPilot, PosesFollowTheBrakesAndStandOnLandingAndSlumpInACrash) {
  SunValleyFlight f;
  f.run(1);
  Object* pilot = f.world.find("Glider/Paraglider/Visuals/Pilot");
  ASSERT_NE(pilot, nullptr);
  auto* anim = pilot->getComponent<Animator>();
  ASSERT_NE(anim, nullptr);
  ASSERT_NE(f.world.find("Glider/Paraglider/Visuals/Pilot/Body/neck"), nullptr);  // the first-person view hides it
  EXPECT_EQ(anim->currentState(), "Flying");
  const float restY = pilot->transform().localPosition().y;
  auto handHeight = [&](const char* side) {
    const std::string arm = std::string("Body/Shoulder") + side + "/Elbow" + side + "/Hand" + side;
    return pilot->transform().inverseTransformPoint(pilot->findChild(arm)->transform().position()).y;
  };
  const float handUp = handHeight("L");
  EXPECT_NEAR(handHeight("R"), handUp, 1e-3);  // hands up, level, at the risers

  f.glider->onGround = true;  // as a landing sets it
  f.run(1);
  EXPECT_EQ(anim->currentState(), "Landed");
  EXPECT_NEAR(pilot->transform().localPosition().y, restY - 0.55f, 0.02f);  // stood up out of the seat
  Object* thigh = pilot->findChild("HipL");
  EXPECT_GT(thigh->transform().localEulerAngles().x, 70);  // legs down

  f.glider->isCrashed = true;
  f.run(1);
  EXPECT_EQ(anim->currentState(), "Crashed");
  EXPECT_LT(handHeight("L"), handUp - 0.4f);                                       // arms hanging
  EXPECT_GT(pilot->findChild("Body/neck")->transform().localEulerAngles().x, 30);  // head down
}

}  // namespace
