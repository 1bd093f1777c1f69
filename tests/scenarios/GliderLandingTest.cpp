// A glider from the test template glides down onto a height field: the hub shows "Landed!" in green,
// and the menu opens by itself once the glider has been on the ground for timeToActivateMenu.
// A tall obstacle tagged "Terrain" in the way ends the flight as a crash instead.
#include <gtest/gtest.h>

#include <memory>

#include "engine/math/HeightField.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/physics/TerrainCollider.hpp"
#include "engine/scene/SceneLoader.hpp"
#include "engine/scene/TerrainData.hpp"
#include "engine/ui/Text.hpp"
#include "glider/RayCastGround.hpp"
#include "session/FlightInstruments.hpp"
#include "tests/scenarios/GliderHarness.hpp"

using namespace zephlan;
using namespace zephlan::testing;

namespace {

// Ground falling gently toward +z (the glider's direction of flight), 1 km square around the start.
Object* addTerrain(World& world) {
  Object* t = world.createObject("Terrain");
  t->setTag("Terrain");
  t->transform().setPosition(Vec3(-500, 0, -200));
  auto field = std::make_shared<HeightField>(65, 65, 1000.0f, 1000.0f);
  for (int iz = 0; iz < 65; ++iz)
    for (int ix = 0; ix < 65; ++ix) field->set(ix, iz, 20.0f - 0.02f * iz * field->spacingZ());
  t->addComponent<TerrainData>()->field = field;
  t->addComponent<TerrainCollider>();
  return t;
}

struct Landing : ::testing::Test {
  GliderFlight f{false};
  Text* status = nullptr;
  Object* menu = nullptr;
  Landing() {
    f.world.loadSceneNow("test_glider_landing");
    f.findHub();
    addTerrain(f.world);
    f.gliderObject = f.world.findWithTag("mainPlayer");
    f.glider = f.gliderObject->getComponent<Paraglider2>();
    status = f.world.find("FlightUI/Status")->getComponent<Text>();
    menu = f.world.find("Menu");
    f.set({});
  }
  double flyUntilDown(double limit) { return f.flyUntilDown(limit); }
};

TEST_F(Landing, StraightGlideLandsAndTheMenuOpensAfterTheGroundTime) {
  const double t = flyUntilDown(120);
  ASSERT_TRUE(f.glider->onGround) << "still flying after " << t << " s at height " << f.position().y;
  EXPECT_EQ(f.glider->flight_Status, "Landed!");
  EXPECT_FALSE(f.glider->isCrashed);
  EXPECT_TRUE(f.gliderObject->getComponent<Rigidbody>()->isKinematic);
  EXPECT_GT(t, 20);  // about 60 m of height at a glide near 9
  EXPECT_GT(f.glider->flight_Distance, 300);

  // The hub sees it one frame later; the label is rewritten at the next refresh window.
  f.sim.steps(12);
  EXPECT_EQ(f.hub->flight_Status, "Landed!");
  EXPECT_TRUE(f.hub->mainPlayer_IsOnGround);
  EXPECT_EQ(status->text, "Landed!");
  EXPECT_EQ(status->color, FlightInstruments::kGreen);
  EXPECT_FALSE(f.hub->isPaused);
  EXPECT_FALSE(menu->activeSelf());

  // timeToActivateMenu (3 s) of ground time in all, counted from touch-down.
  double ground = 12 * GliderFlight::kFrame;
  while (!f.hub->isPaused && ground < 10) {
    f.frame();
    ground += GliderFlight::kFrame;
  }
  EXPECT_TRUE(f.hub->isPaused);
  EXPECT_NEAR(ground, f.hub->timeToActivateMenu, 3 * GliderFlight::kFrame);
  EXPECT_EQ(f.hub->timeToActivateMenu_Current, 0);
  f.frame();
  EXPECT_TRUE(menu->activeSelf());

  // Slid to a stop (the ground step runs on under the menu), resting at the ray's rest height.
  f.run(1.5);
  EXPECT_EQ(f.glider->speed, 0);
  auto* ray = f.gliderObject->findChild("RayCast")->getComponent<RayCastGround>();
  EXPECT_NEAR(ray->heightAboveGround, f.glider->heightOfRayCastObject, 0.25f);
}

TEST_F(Landing, ObstacleAboveTheGroundIsATreeCrash) {
  // A 40 m tall block 150 m ahead, tagged like the ground (trees are).
  Object* tree = f.world.createObject("Tree");
  tree->setTag("Terrain");
  tree->transform().setPosition(Vec3(0, 20, 150));
  tree->addComponent<BoxCollider>()->setSize(Vec3(30, 60, 4));
  flyUntilDown(60);
  ASSERT_TRUE(f.glider->onGround);
  EXPECT_EQ(f.glider->flight_Status, "Crashed! Hit a tree!");
  EXPECT_TRUE(f.glider->isCrashed);
  EXPECT_FALSE(f.gliderObject->getComponent<Rigidbody>()->isKinematic);
  f.sim.steps(12);
  EXPECT_EQ(status->text, "Crashed! Hit a tree!");
  EXPECT_EQ(status->color, FlightInstruments::kRed);
}

}  // namespace
