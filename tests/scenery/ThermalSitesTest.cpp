// Thermal sites on the generated valley: deterministic from the seed, apart from each other, on the
// ground, clear of trees and of the level floor, and of every kind the rules look for.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "scenery/ThermalSites.hpp"
#include "scenery/WorldGen.hpp"

using namespace zephlan;

namespace {

// The search runs twice on one set of inputs, and the two lists are compared by index, so order
// counts as well as content.
TEST(ThermalSites, SameSeedSameSitesApartOnTheGroundAndClearOfTrees) {
  for (int seed : {1, 7}) {
    SCOPED_TRACE(seed);
    WorldParams p;
    p.seed = seed;
    TerrainShape shape(p);
    HeightField ground = generateHeights(shape);
    std::vector<TreeInstance> trees = generateTrees(shape, ground);
    ThermalSiteRules rules;
    auto sites = findThermalSites(shape, ground, trees, rules);
    auto again = findThermalSites(shape, ground, trees, rules);
    // Must stop the test on a mismatch: the loop below indexes both lists with one counter.
    ASSERT_EQ(sites.size(), again.size());
    ASSERT_GE(sites.size(), 25u) << "enough for a thermal every few minutes along the ridges";
    std::set<std::string> kinds;
    for (size_t i = 0; i < sites.size(); ++i) {
      const ThermalSite& s = sites[i];
      EXPECT_EQ(s.position, again[i].position);
      kinds.insert(s.kind);
      // Site positions are centred on the valley while heightAt counts from its corner, so x =
      // -p.size / 2 reads at 0.
      EXPECT_NEAR(s.position.y, ground.heightAt(s.position.x + p.size / 2, s.position.z + p.size / 2), 1e-3f);
      EXPECT_GT(std::fabs(s.position.y - p.floorHeight), rules.minAboveFloor);
      // Starting from the earlier sites only, each pair is measured once and no site against
      // itself.
      for (size_t j = 0; j < i; ++j)
        EXPECT_GE(std::hypot(s.position.x - sites[j].position.x, s.position.z - sites[j].position.z),
                  rules.minDistance - 1e-3f);
      for (const TreeInstance& t : trees)
        ASSERT_GE(std::hypot(t.position.x - s.position.x, t.position.z - s.position.z), rules.treeClearance)
            << "site " << i << " inside a tree";
      EXPECT_FALSE(landingField(p).contains(s.position.x, s.position.z));
    }
    // The set is filled afresh for each seed, so each valley needs all four kinds by itself;
    // further kinds would pass.
    for (const char* kind : {"sunny slope", "spur", "launch bowl", "field edge"})
      EXPECT_TRUE(kinds.count(kind)) << kind;
  }
}

}  // namespace
