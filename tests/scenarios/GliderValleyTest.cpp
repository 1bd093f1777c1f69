// The test glider leaves the generated valley's launch site hands up and glides out over the valley:
// the flight ends on open ground with "Landed!", the ground ray reading the ground, not the trees.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/Rigidbody.hpp"
#include "engine/scene/SceneLoader.hpp"
#include "glider/RayCastGround.hpp"
#include "scenery/SceneryTypes.hpp"
#include "scenery/WorldGenerator.hpp"
#include "tests/scenarios/GliderHarness.hpp"

using namespace zephlan;
using namespace zephlan::testing;

namespace {

TEST(GliderValley, HandsUpFromTheLaunchLandsOnOpenGround) {
  registerSceneryTypes();
  for (int seed : {1, 4}) {
    GliderFlight f;
    nlohmann::json valley = {{"objects",
                              {{{"name", "Valley"},
                                {"components",
                                 {{{"type", "WorldGenerator"},
                                   {"seed", seed},
                                   {"tilesPerSide", 4},
                                   {"samplesPerTile", 65},
                                   {"buildRenderers", false}}}}}}}};
    f.world.loader().buildFromJson(valley);
    auto* gen = f.world.find("Valley")->getComponent<WorldGenerator>();
    f.place(gen->launchSitePosition + Vec3(0, 3, 0), gen->launchHeading);
    f.set({});
    f.flyUntilDown(1200);
    ASSERT_TRUE(f.glider->onGround) << "seed " << seed << ": still flying at " << f.position().y;
    EXPECT_EQ(f.glider->flight_Status, "Landed!") << "seed " << seed;
    EXPECT_FALSE(f.glider->isCrashed);
    EXPECT_GT(f.glider->flight_Distance, 3000) << "seed " << seed;  // the valley floor lies about 1 km below
    const float glide = f.glider->flight_Distance / (gen->launchSitePosition.y + 3 - f.position().y);
    EXPECT_NEAR(glide, 8.8f, 0.5f) << "seed " << seed;
  }
}

}  // namespace
