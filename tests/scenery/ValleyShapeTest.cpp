// The generated valley against the place it stands for (Sun Valley, Idaho): the summit's massif west of
// the floor, its steep slopes, forests on the shaded side, the river falling south, the town on the
// floor, and the launch and landing field where a flight needs them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "scenery/GroundCover.hpp"
#include "scenery/Landmarks.hpp"
#include "scenery/WorldGen.hpp"

using namespace zephlan;

namespace {

struct Valley {
  explicit Valley(int seed) : p(params(seed)), shape(p), ground(generateHeights(shape)) {}
  static WorldParams params(int seed) {
    WorldParams p;
    p.seed = seed;
    return p;  // the flight scene's grid: 31 m samples
  }
  float groundAt(float x, float z) const { return ground.heightAt(x + p.size / 2, z + p.size / 2); }
  WorldParams p;
  TerrainShape shape;
  HeightField ground;
};

}  // namespace

class ValleySeeds : public ::testing::TestWithParam<int> {};

TEST_P(ValleySeeds, SummitRisesAThousandMetresWestOfTheFloor) {
  Valley v(GetParam());
  int best = 0;
  for (int i = 1; i < static_cast<int>(v.ground.heights().size()); ++i)
    if (v.ground.heights()[i] > v.ground.heights()[best]) best = i;
  int n = v.ground.samplesX();
  float sx = -v.p.size / 2 + (best % n) * v.ground.spacingX(), sz = -v.p.size / 2 + (best / n) * v.ground.spacingZ();
  float top = v.ground.heights()[best] - v.p.floorHeight;
  EXPECT_GE(top, 1000);
  EXPECT_LE(top, 1100);
  EXPECT_LT(std::hypot(sx - TerrainShape::kSummitX, sz - TerrainShape::kSummitZ), 800) << sx << "," << sz;
  // About 1,000 m above the river in 3-4 km: the river at the summit's latitude lies 3-4.5 km east.
  float toRiver = v.shape.riverX(sz) - sx;
  EXPECT_GT(toRiver, 3000);
  EXPECT_LT(toRiver, 4500);
  // And the floor runs between them: the landing field lies east of the massif's foot.
  EXPECT_GT(v.p.landingFieldPosition.x - sx, 2500);
}

TEST_P(ValleySeeds, MassifHasSteepRidgesAndGullies) {
  Valley v(GetParam());
  // Slopes over the massif's flanks, from its top down to a few hundred metres above the floor.
  int bins[6] = {};  // 0-10, 10-20, 20-25, 25-30, 30-40, 40+ degrees
  int count = 0;
  for (float z = TerrainShape::kSummitZ - 2500; z <= TerrainShape::kSummitZ + 2500; z += 40)
    for (float x = TerrainShape::kSummitX - 2500; x <= TerrainShape::kSummitX + 2500; x += 40) {
      if (std::hypot(x - TerrainShape::kSummitX, z - TerrainShape::kSummitZ) > 2500) continue;
      if (v.groundAt(x, z) - v.p.floorHeight < 250) continue;
      float a = v.shape.slopeDegrees(x, z);
      ++count;
      ++bins[a < 10 ? 0 : a < 20 ? 1 : a < 25 ? 2 : a < 30 ? 3 : a < 40 ? 4 : 5];
    }
  ASSERT_GT(count, 3000);
  auto share = [&](int from, int to) {
    int s = 0;
    for (int i = from; i < to; ++i) s += bins[i];
    return static_cast<double>(s) / count;
  };
  std::printf("seed %d massif slopes: <10 %.2f, 10-20 %.2f, 20-25 %.2f, 25-30 %.2f, 30-40 %.2f, >40 %.2f\n", GetParam(),
              share(0, 1), share(1, 2), share(2, 3), share(3, 4), share(4, 5), share(5, 6));
  EXPECT_GT(share(3, 6), 0.3);   // a good part steeper than 25 degrees...
  EXPECT_GT(share(3, 5), 0.25);  // ...most of it in the 25-40 degree band of real mountainsides
  EXPECT_LT(share(5, 6), 0.08);  // only a few cliffs
  EXPECT_LT(share(0, 1), 0.15);  // and few flats up there
}

TEST_P(ValleySeeds, ForestsStandMostlyOnShadedSlopes) {
  Valley v(GetParam());
  auto trees = generateTrees(v.shape, v.ground);
  // Trees per hectare of north-facing and of south-facing slope (steeper than 10 degrees), over the
  // height band where forests grow.
  double northArea = 0, southArea = 0, northTrees = 0, southTrees = 0;
  const float cell = 40;
  auto facing = [&](float x, float z) {
    Vec3 n = v.shape.normal(x, z);
    float slope = std::acos(n.y) * kRad2Deg;
    if (slope < 10) return 0;
    float toNorth = n.z / std::hypot(n.x, n.z);
    return toNorth > 0.7f ? 1 : toNorth < -0.7f ? -1 : 0;
  };
  for (float z = -v.p.size / 2; z < v.p.size / 2; z += cell)
    for (float x = -v.p.size / 2; x < v.p.size / 2; x += cell) {
      float above = v.groundAt(x, z) - v.p.floorHeight;
      if (above < v.p.forestMinHeight || above > v.p.forestMaxHeight) continue;
      int f = facing(x, z);
      if (f > 0) northArea += cell * cell / 1e4;
      if (f < 0) southArea += cell * cell / 1e4;
    }
  for (const TreeInstance& t : trees) {
    int f = facing(t.position.x, t.position.z);
    if (f > 0) ++northTrees;
    if (f < 0) ++southTrees;
  }
  ASSERT_GT(northArea, 50);
  ASSERT_GT(southArea, 50);
  double north = northTrees / northArea, south = southTrees / southArea;
  std::printf("seed %d trees per hectare: north-facing %.1f, south-facing %.1f\n", GetParam(), north, south);
  EXPECT_GT(north, 3 * south);
  EXPECT_GT(north, 4.0);  // a real forest there, not a scatter
}

TEST_P(ValleySeeds, LaunchSitsBelowTheNorthRidgeCrestAndSeesTheField) {
  Valley v(GetParam());
  LaunchSite launch = launchPoint(v.shape);
  // The crest stands behind the launch (north, upwind of nothing: the usual wind blows up this face).
  float crest = launch.position.y;
  float crestZ = launch.position.z;
  for (float d = 0; d <= 1500; d += 20)
    if (float h = v.groundAt(launch.position.x, launch.position.z + d); h > crest)
      crest = h, crestZ = launch.position.z + d;
  EXPECT_GT(crest - launch.position.y, 100);
  EXPECT_GT(crestZ - launch.position.z, 300);
  // The whole face falls south to the floor: no hill between the launch and the valley.
  EXPECT_LT(v.groundAt(launch.position.x, launch.position.z - 1500) - v.p.floorHeight, 100);
  // From the pilot's eyes on the launch the landing field is in plain view, not behind a shoulder.
  Vec3 eye = launch.position + Vec3(0, 2, 0);
  LandingField field = landingField(v.p);
  for (Vec3 corner : {field.center, field.center + Vec3(field.size.x / 2, 0, field.size.y / 2),
                      field.center - Vec3(field.size.x / 2, 0, field.size.y / 2)}) {
    for (float t = 0.02f; t < 0.98f; t += 0.01f) {
      Vec3 q = eye + (corner - eye) * t;
      ASSERT_GT(q.y, v.groundAt(q.x, q.z) + 1) << "the view to the field is blocked at " << q.x << "," << q.z;
    }
  }
}

TEST_P(ValleySeeds, RiverFallsSouthAlongTheFloorPastTheField) {
  Valley v(GetParam());
  ValleyLandmarks marks = generateLandmarks(v.shape, v.ground);
  ASSERT_GT(marks.river.size(), 500u);
  EXPECT_LE(marks.river.back().z, -v.p.size / 2 + 10);  // it leaves the valley at its south edge
  LandingField field = landingField(v.p);
  for (size_t i = 1; i < marks.river.size(); ++i) {
    const Vec3& a = marks.river[i - 1];
    const Vec3& b = marks.river[i];
    ASSERT_LT(b.y, a.y) << "the river rises at z " << b.z;
    ASSERT_LT(b.z, a.z);
    // On the floor, in its channel: the drawn ground under the centre line is below the water.
    ASSERT_LT(v.groundAt(b.x, b.z), b.y) << "the water is buried at z " << b.z;
    ASSERT_LT(std::abs(b.y - v.p.floorHeight), 12);
    ASSERT_FALSE(field.contains(b.x, b.z, 250));
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, ValleySeeds, ::testing::Values(1, 2, 99, 123456));

TEST(Valley, TownRoadsAndPointsStandWhereThePilotLooksForThem) {
  Valley v(1);
  ValleyLandmarks marks = generateLandmarks(v.shape, v.ground);
  LandingField field = landingField(v.p);
  ASSERT_GT(marks.buildings.size(), 60u);
  for (const Building& b : marks.buildings) {
    EXPECT_TRUE(marks.inTown(b.foot.x, b.foot.z, 20));
    EXPECT_LT(std::abs(b.foot.y - v.p.floorHeight), 15);  // on the floor
    EXPECT_GT(v.shape.riverDistance(b.foot.x, b.foot.z), 50);
    EXPECT_FALSE(field.contains(b.foot.x, b.foot.z, 200));
    EXPECT_GT(b.size.y, 3);
  }
  // A road leads to the landing field's edge, and every road lies on the drawn ground or bridges water.
  bool toField = false;
  for (const Road& r : marks.roads) {
    ASSERT_GE(r.points.size(), 2u);
    for (const Vec3& q : r.points) {
      ASSERT_GE(q.y, v.groundAt(q.x, q.z) - 0.01f);
      ASSERT_LT(q.y, v.groundAt(q.x, q.z) + 8);
      if (field.contains(q.x, q.z, 15)) toField = true;
    }
  }
  EXPECT_TRUE(toField);
  for (const char* name : {"Town", "Summit", "Launch", "LandingField", "SideValleyNorth", "SideValleySouth"}) {
    const Landmark* l = marks.find(name);
    ASSERT_NE(l, nullptr) << name;
    EXPECT_NEAR(l->position.y, v.groundAt(l->position.x, l->position.z), 0.5f) << name;
  }
  // The side valleys open from the east: their points lie low between the east wall's heights.
  for (const char* name : {"SideValleyNorth", "SideValleySouth"}) {
    const Landmark* l = marks.find(name);
    EXPECT_GT(l->position.x, 2500);
    EXPECT_LT(l->position.y - v.p.floorHeight, 200) << name;
    EXPECT_GT(v.groundAt(l->position.x, l->position.z + 900) - l->position.y, 100) << name;
    EXPECT_GT(v.groundAt(l->position.x, l->position.z - 900) - l->position.y, 100) << name;
  }
  EXPECT_GT(marks.find("Summit")->position.y - v.p.floorHeight, 1000);
}

TEST(Valley, GroundColoursFollowAspectAndTheFloor) {
  Valley v(3);
  ValleyLandmarks marks = generateLandmarks(v.shape, v.ground);
  std::vector<Color> colours = groundColors(v.shape, v.ground, marks);
  ASSERT_EQ(colours.size(), v.ground.heights().size());
  EXPECT_EQ(colours, groundColors(v.shape, v.ground, marks));  // the same every time
  // Sunny slopes are drier (redder against green) than shaded ones, the field greener than anything.
  double sunnyDry = 0, shadedDry = 0;
  int sunny = 0, shaded = 0;
  int n = v.ground.samplesX();
  for (size_t i = 0; i < colours.size(); ++i) {
    float x = -v.p.size / 2 + (i % n) * v.ground.spacingX(), z = -v.p.size / 2 + (i / n) * v.ground.spacingZ();
    Vec3 nn = v.shape.normal(x, z);
    if (std::acos(nn.y) * kRad2Deg < 12 || std::acos(nn.y) * kRad2Deg > 30) continue;
    float a = shadedAspect(nn);
    double dry = colours[i].r - colours[i].g;
    if (a < -0.6f) sunnyDry += dry, ++sunny;
    if (a > 0.6f) shadedDry += dry, ++shaded;
  }
  ASSERT_GT(sunny, 100);
  ASSERT_GT(shaded, 100);
  EXPECT_GT(sunnyDry / sunny, shadedDry / shaded + 0.03);
  LandingField field = landingField(v.p);
  int fx = static_cast<int>((field.center.x + v.p.size / 2) / v.ground.spacingX());
  int fz = static_cast<int>((field.center.z + v.p.size / 2) / v.ground.spacingZ());
  Color c = colours[static_cast<size_t>(fz) * n + fx];
  EXPECT_GT(c.g, c.r + 0.15f);
}
