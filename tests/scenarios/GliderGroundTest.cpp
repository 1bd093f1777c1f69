// The glider and the ground it lands on: on an uphill slope the landed glider slides up over the
// surface instead of into it, and at a quarter of a second a frame a crash into a steep face, which
// a frame carries the glider metres into, releases the body on the surface instead of under it,
// where it would fall through the world.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "engine/math/HeightField.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/physics/TerrainCollider.hpp"
#include "engine/scene/TerrainData.hpp"
#include "glider/RayCastGround.hpp"
#include "tests/scenarios/GliderHarness.hpp"

using namespace zephlan;
using namespace zephlan::testing;

namespace {

// Ground rising toward +z (the glider's heading 0) at `rise` metres per metre, 2 km square.
struct Slope {
  float rise;
  float heightAt(float z) const { return rise * (z + 1000); }
  void addTo(World& world) const {
    Object* t = world.createObject("Terrain");
    t->setTag("Terrain");
    t->transform().setPosition(Vec3(-1000, 0, -1000));
    auto field = std::make_shared<HeightField>(129, 129, 2000.0f, 2000.0f);
    for (int iz = 0; iz < 129; ++iz)
      for (int ix = 0; ix < 129; ++ix) field->set(ix, iz, rise * iz * field->spacingZ());
    t->addComponent<TerrainData>()->field = field;
    t->addComponent<TerrainCollider>();
  }
};

struct GroundContact : ::testing::Test {
  GliderFlight f;
  // How far the glider's ray origin stands above its rest height over the ground (negative: into it).
  float clearance(const Slope& s) const {
    return f.position().y - f.glider->heightOfRayCastObject - s.heightAt(f.position().z);
  }
};

TEST_F(GroundContact, LandedGliderSlidesUpAnUphillSlopeOnTheSurface) {
  const Slope slope{0.18f};  // about 10 degrees, steeper than the glide: it meets the ground soon
  slope.addTo(f.world);
  f.place(Vec3(0, slope.heightAt(0) + 4, 0));
  f.set({});
  for (int i = 0; i < 60 * 20 && !f.glider->onGround; ++i) f.world.frame(GliderFlight::kFrame);
  ASSERT_TRUE(f.glider->onGround);
  ASSERT_EQ(f.glider->flight_Status, "Landed!");

  const float z0 = f.position().z;
  float lowest = 1e9f;
  for (int i = 0; i < 60 * 6; ++i) {
    f.world.frame(GliderFlight::kFrame);
    lowest = std::min(lowest, clearance(slope));
  }
  EXPECT_EQ(f.glider->speed, 0);
  EXPECT_GT(f.position().z - z0, 5);   // it slid uphill...
  EXPECT_GT(lowest, -0.05f);           // ...never into the ground
  EXPECT_LT(clearance(slope), 0.25f);  // and rests on it
}

TEST_F(GroundContact, CrashAtAQuarterSecondAFrameStaysOnTheSurface) {
  // A steep face (about 63 degrees) met at speed: one frame carries the glider metres into it.
  const Slope slope{2};
  slope.addTo(f.world);
  f.place(Vec3(0, slope.heightAt(0) + 5, 0));
  const double frame = 0.25;
  for (int i = 0; i < 4 * 20 && !f.glider->onGround; ++i) f.world.frame(frame);
  ASSERT_TRUE(f.glider->onGround);
  ASSERT_TRUE(f.glider->isCrashed) << f.glider->flight_Status;
  Rigidbody* body = f.gliderObject->getComponent<Rigidbody>();
  EXPECT_FALSE(body->isKinematic);

  // Released on the surface, the body tumbles down the face but never goes under it.
  float lowest = 1e9f;
  for (int i = 0; i < 4 * 10; ++i) {
    f.world.frame(frame);
    lowest = std::min(lowest, f.position().y - slope.heightAt(f.position().z));
  }
  EXPECT_GT(lowest, -0.1f) << "the body went under the ground";

  // Should the body ever get under the ground all the same, it is put back on it, not let fall.
  const Vec3 at = f.position();
  f.gliderObject->transform().setPosition(Vec3(at.x, slope.heightAt(at.z) - 3, at.z));
  f.world.frame(frame);
  for (int i = 0; i < 4 * 3; ++i) {
    f.world.frame(frame);
    EXPECT_GT(f.position().y - slope.heightAt(f.position().z), -0.1f) << "frame " << i;
  }
}

// At the clock's longest frame (a third of a second) a frame can carry the glider metres into a
// slope, or wholly through it between two physics steps. Whatever the slope and the height it starts
// at, the flight ends on the surface, and the glider (landed or crashed) stays on it.
TEST_F(GroundContact, AtAThirdOfASecondAFrameNoSlopeIsFlownThrough) {
  struct Case {
    float rise, start;
  };
  const Case cases[] = {{1, 20}, {2, 3}, {3, 5}, {5, 8}, {5, 3}, {0.18f, 4}, {2, 12}};
  for (const Case& c : cases) {
    GliderFlight g;
    const Slope slope{c.rise};
    slope.addTo(g.world);
    g.place(Vec3(0, slope.heightAt(0) + c.start, 0));
    g.set({});
    for (int i = 0; i < 3 * 20 && !g.glider->onGround; ++i) g.world.frame(1.0 / 3);
    ASSERT_TRUE(g.glider->onGround) << "rise " << c.rise << " start " << c.start << ": flying "
                                    << g.position().y - slope.heightAt(g.position().z) << " m over the ground";
    float lowest = 1e9f;
    for (int i = 0; i < 3 * 10; ++i) {
      g.world.frame(1.0 / 3);
      lowest = std::min(lowest, g.position().y - slope.heightAt(g.position().z));
    }
    EXPECT_GT(lowest, -0.1f) << "rise " << c.rise << " start " << c.start << " (" << g.glider->flight_Status << ")";
  }
}

}  // namespace
