#pragma once
// Where thermals start in the generated valley, found by rules on the terrain rather than fixed
// coordinates, so they follow the ground whatever shape it takes: sunny slopes facing the afternoon
// sun, spurs and ridge ends that stand out of their surroundings, the bowl below the launch, the edges
// of the landing field and of the forests. Pure and deterministic from its inputs.
#include <string>
#include <vector>

#include "core/Zephlan.hpp"
#include "engine/math/HeightField.hpp"
#include "scenery/TerrainShape.hpp"
#include "scenery/WorldParams.hpp"

namespace zephlan {

struct ThermalSiteRules {
  float spacing = 100;      // metres between candidate points
  float minDistance = 800;  // metres between two chosen sites
  int maxSites = 40;
  float edgeMargin = 600;             // metres kept clear of the map's edge
  float maxSlope = 38;                // degrees; steeper rock sheds no usable thermal
  Vec3 toSun{-0.43f, 0.67f, -0.61f};  // toward the sun (afternoon, south-west)
  float treeClearance = 15;           // metres from the nearest trunk: never inside a crown
  float minAboveFloor = 1;            // metres; the perfectly level floor reads as "no terrain" to a holder
};

struct ThermalSite {
  Vec3 position;  // on the sampled ground
  float score = 0;
  std::string kind;  // the rule that scored highest: "sunny slope", "spur", "launch bowl", "field edge", "forest edge"
};

// Candidates on a grid, scored by the rules, then chosen best first at least minDistance apart.
// `ground` is generateHeights(shape), `trees` generateTrees(shape, ground).
std::vector<ThermalSite> findThermalSites(const TerrainShape& shape, const HeightField& ground,
                                          const std::vector<TreeInstance>& trees, const ThermalSiteRules& rules);

}  // namespace zephlan
