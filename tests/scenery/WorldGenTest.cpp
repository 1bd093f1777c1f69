#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "scenery/WorldGen.hpp"

using namespace zephlan;

namespace {

// A small grid keeps the tests quick; the shape does not depend on the grid, only its sampling does.
WorldParams smallParams(int seed = 1) {
  WorldParams p;
  p.seed = seed;
  p.tilesPerSide = 4;
  p.samplesPerTile = 41;  // 62.5 m spacing over 10 km
  return p;
}

float slopeDegrees(Vec3 n) { return std::acos(std::clamp(n.y, -1.0f, 1.0f)) * kRad2Deg; }

}  // namespace

TEST(WorldGen, SameSeedGivesSameHeightsAndTrees) {
  WorldParams p = smallParams(7);
  HeightField a = generateHeights(p), b = generateHeights(p);
  EXPECT_EQ(heightsHash(a), heightsHash(b));
  WorldParams other = smallParams(8);
  EXPECT_NE(heightsHash(a), heightsHash(generateHeights(other)));

  auto ta = generateTrees(p), tb = generateTrees(p);
  ASSERT_EQ(ta.size(), tb.size());
  ASSERT_FALSE(ta.empty());
  for (size_t i = 0; i < ta.size(); i += 97) {
    EXPECT_EQ(ta[i].position, tb[i].position);
    EXPECT_EQ(ta[i].height, tb[i].height);
  }
}

// The same valley whatever the seed: its summit, floor, launch and field hold for every seed.
class WorldGenSeeds : public ::testing::TestWithParam<int> {};

TEST_P(WorldGenSeeds, SummitAndFloorInRange) {
  WorldParams p = smallParams(GetParam());
  TerrainShape shape(p);
  HeightField f = generateHeights(shape);
  EXPECT_GE(f.maxHeight() - p.floorHeight, 1000);
  EXPECT_LE(f.maxHeight() - p.floorHeight, 1100);
  // The floor: nothing dug deep below it, and a good part of the valley lies within 20 m of it (a
  // floor two to three kilometres wide, as the real valley's, between the massif and the east wall).
  EXPECT_GE(f.minHeight(), p.floorHeight - 20);
  size_t low =
      std::count_if(f.heights().begin(), f.heights().end(), [&](float h) { return std::abs(h - p.floorHeight) < 20; });
  EXPECT_GT(static_cast<double>(low) / f.heights().size(), 0.15);
}

TEST_P(WorldGenSeeds, LaunchFacesTheWindOnASlope) {
  WorldParams p = smallParams(GetParam());
  TerrainShape shape(p);
  LaunchSite s = launchPoint(shape);
  // The usual wind blows toward +z (direction 0); the launch faces into it, toward -z.
  EXPECT_NEAR(s.direction.x, 0, 1e-5);
  EXPECT_NEAR(s.direction.z, -1, 1e-5);
  EXPECT_FLOAT_EQ(s.position.y, shape.height(s.position.x, s.position.z));
  EXPECT_GT(s.position.y - p.floorHeight, 300);  // high enough for a flight down to the field

  // The ground falls away along the heading: the slope's downhill direction is the launch direction.
  HeightField f = generateHeights(shape);
  for (Vec3 at : {s.position, s.position + Vec3(25, 0, 0), s.position + Vec3(-25, 0, 15)}) {
    Vec3 n = shape.normal(at.x, at.z);
    Vec3 downhill = glm::normalize(Vec3(n.x, 0, n.z));
    EXPECT_GT(glm::dot(downhill, s.direction), 0.97f) << at.x << "," << at.z;
    EXPECT_NEAR(slopeDegrees(n), p.launchSlope, 2.0f);
  }
  // And keeps falling for the first few hundred metres of flight.
  float prev = s.position.y;
  for (float d = 100; d <= 600; d += 100) {
    Vec3 q = s.position + s.direction * d;
    float h = f.heightAt(q.x + p.size / 2, q.z + p.size / 2);
    EXPECT_LT(h, prev) << d;
    prev = h;
  }
}

TEST_P(WorldGenSeeds, LandingFieldIsFlatAndTreeFree) {
  WorldParams p = smallParams(GetParam());
  p.samplesPerTile = 81;  // ~31 m spacing: several samples across the field
  TerrainShape shape(p);
  HeightField f = generateHeights(shape);
  LandingField field = landingField(p);
  EXPECT_FLOAT_EQ(field.center.y, p.floorHeight);
  for (float x = -field.size.x / 2; x <= field.size.x / 2; x += 20)
    for (float z = -field.size.y / 2; z <= field.size.y / 2; z += 20) {
      float wx = field.center.x + x, wz = field.center.z + z;
      ASSERT_NEAR(f.heightAt(wx + p.size / 2, wz + p.size / 2), p.floorHeight, 0.5f);
      ASSERT_LT(slopeDegrees(f.normalAt(wx + p.size / 2, wz + p.size / 2)), 3.0f);
    }
  LaunchSite launch = launchPoint(shape);
  for (const TreeInstance& t : generateTrees(shape, f)) {
    ASSERT_FALSE(field.contains(t.position.x, t.position.z, 30));
    Vec3 d = t.position - launch.position;
    ASSERT_GT(std::hypot(d.x, d.z), p.launchRadius + 50);
  }
}

// A straight glide from the launch, at any glide ratio a wing of this class flies, comes down on open,
// gentle ground: not into a forest and not against a slope.
TEST_P(WorldGenSeeds, StraightGlideFromLaunchMeetsOpenGround) {
  WorldParams p = smallParams(GetParam());
  p.samplesPerTile = 81;
  TerrainShape shape(p);
  HeightField f = generateHeights(shape);
  auto trees = generateTrees(shape, f);
  LaunchSite s = launchPoint(shape);
  for (float ratio : {6.0f, 8.0f, 9.0f, 10.0f}) {
    Vec3 at = s.position + Vec3(0, 3, 0);
    float ground = 0;
    for (int i = 0; i < 20000; ++i) {
      at += s.direction * 1.0f + Vec3(0, -1.0f / ratio, 0);
      ground = f.heightAt(at.x + p.size / 2, at.z + p.size / 2);
      if (at.y <= ground) break;
    }
    ASSERT_LE(at.y, ground) << "never landed at ratio " << ratio;
    EXPECT_LT(slopeDegrees(f.normalAt(at.x + p.size / 2, at.z + p.size / 2)), 8.0f) << ratio;
    for (const TreeInstance& t : trees)
      ASSERT_GT(std::hypot(t.position.x - at.x, t.position.z - at.z), 40) << "trees at ratio " << ratio;
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, WorldGenSeeds, ::testing::Values(1, 2, 99, 123456));

TEST(WorldGen, TreesGrowOnTheLowerSlopesOnly) {
  WorldParams p = smallParams(3);
  TerrainShape shape(p);
  HeightField f = generateHeights(shape);
  auto trees = generateTrees(shape, f);
  ASSERT_GT(trees.size(), 1000u);
  size_t onFloor = 0;
  for (const TreeInstance& t : trees) {
    float above = t.position.y - p.floorHeight;
    // The band's edges are ragged by up to 60 m.
    ASSERT_GT(above, p.forestMinHeight - 20);
    ASSERT_LT(above, p.forestMaxHeight + 61);
    // Trees stand on the sampled surface, where the collider and renderer put the ground.
    ASSERT_FLOAT_EQ(t.position.y, f.heightAt(t.position.x + p.size / 2, t.position.z + p.size / 2));
    ASSERT_GE(t.height, p.treeHeightMin);
    ASSERT_LE(t.height, p.treeHeightMax);
    if (above < 5) ++onFloor;
  }
  EXPECT_EQ(onFloor, 0u);
  p.forestDensity = 0;
  EXPECT_TRUE(generateTrees(p).empty());
}

TEST(WorldGen, TilesShareTheirEdges) {
  WorldParams p = smallParams(5);
  p.tilesPerSide = 3;
  p.samplesPerTile = 9;
  HeightField all = generateHeights(p);
  ASSERT_EQ(all.samplesX(), 25);
  HeightField a = tileHeights(all, p, 0, 1), b = tileHeights(all, p, 1, 1), c = tileHeights(all, p, 0, 2);
  EXPECT_FLOAT_EQ(a.sizeX(), p.size / 3);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(a.at(8, i), b.at(0, i));  // east edge of a is the west edge of b
    EXPECT_EQ(a.at(i, 8), c.at(i, 0));  // north edge of a is the south edge of c
  }
  // A tile's corner sample is the whole grid's sample at that point.
  Vec3 corner = tileCorner(p, 1, 1);
  EXPECT_FLOAT_EQ(b.at(0, 0), all.heightAt(corner.x + p.size / 2, corner.z + p.size / 2));
  EXPECT_EQ(tileIndexOf(p, corner.x + 1, corner.z + 1), 1 * 3 + 1);
  EXPECT_EQ(tileIndexOf(p, p.size, -p.size), 2);  // clamped onto the grid
}
