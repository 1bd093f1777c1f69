// The atmosphere in the real flight scene, headless: a wind or direction change from the menu leaves
// no old holder or bubble behind, and new ones follow the new direction.
#include <gtest/gtest.h>

#include <vector>

#include "atmosphere/WindController.hpp"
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
    for (Object* h : holders) EXPECT_EQ(h->getComponent<WindHolder2>()->windDirection, c.direction);
  }
}

}  // namespace
