/*
 * Rebuilds heights, and trees if the generator has them on, from the world generator's parameters
 * instead of reading scene objects, then runs the site rules on that data. Each site found is
 * mapped to a grid cell, whose volume is created on first use and becomes the parent of its
 * spawners. Placing again first destroys all children of this object, so nothing else should be
 * kept under it.
 */
#include "scenery/ThermalSitePlacer.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "core/Zephlan.hpp"
#include "engine/loop/Log.hpp"
#include "engine/scene/World.hpp"
#include "scenery/ThermalSites.hpp"
#include "scenery/WorldGen.hpp"
#include "scenery/WorldGenerator.hpp"

namespace zephlan {

void ThermalSitePlacer::onCreate() { place(); }

void ThermalSitePlacer::place() {
  // Loops over a copy, so destroying children cannot disturb the iteration.
  for (Transform* c : std::vector<Transform*>(transform().children())) world().destroy(&c->object());
  siteCount = 0;
  WorldGenerator* gen = worldGenerator.get();
  if (!gen || !thermalSpawnerTemplate || !thermalVolumeTemplate) {
    Log::warning("ThermalSitePlacer on '" + object().path() +
                 "' needs a worldGenerator, a thermalVolumeTemplate and a thermalSpawnerTemplate");
    return;
  }
  TerrainShape shape(gen->params());
  HeightField ground = generateHeights(shape);
  // With no trees, the trunk clearance and the forest edge rule have no effect.
  std::vector<TreeInstance> trees = gen->buildTrees ? generateTrees(shape, ground) : std::vector<TreeInstance>{};
  ThermalSiteRules rules;
  rules.spacing = candidateSpacing;
  rules.minDistance = minDistance;
  rules.maxSites = maxSites;
  const float half = shape.params().size / 2;
  // A regionSize of 1 or less makes one region of the whole terrain.
  const float cell = regionSize > 1 ? regionSize : shape.params().size;
  std::map<std::pair<int, int>, Object*> regions;
  for (const ThermalSite& s : findThermalSites(shape, ground, trees, rules)) {
    // Shifts centred coordinates to start at 0: with size 10000 and cell 2500, x = -1200 gives
    // 3800 / 2500, so column 1, centred at -1250.
    const int rx = static_cast<int>(std::floor((s.position.x + half) / cell));
    const int rz = static_cast<int>(std::floor((s.position.z + half) / cell));
    Object*& volume = regions[{rx, rz}];
    if (!volume) {
      Vec3 centre(-half + (rx + 0.5f) * cell, 0, -half + (rz + 0.5f) * cell);
      volume = world().instantiate(thermalVolumeTemplate, gen->transform().transformPoint(centre), identityQuat(),
                                   &object());
      volume->name = "Region_" + std::to_string(rx) + "_" + std::to_string(rz);
    }
    Object* group = volume->findChild("Spawners");
    // The height is added before the transform, so the generator's rotation and scale apply to it
    // too.
    Vec3 at = gen->transform().transformPoint(s.position + Vec3(0, heightAboveGround, 0));
    if (Object* o = world().instantiate(thermalSpawnerTemplate, at, identityQuat(), group ? group : volume)) {
      std::string kind = s.kind;
      std::replace(kind.begin(), kind.end(), ' ', '_');
      o->name = "Thermal_" + std::to_string(siteCount) + "_" + kind;
      // Counts only spawners really made, so the numbers in their names have no gaps.
      ++siteCount;
    }
  }
  Log::info("thermal sites: " + std::to_string(siteCount) + " spawners in " + std::to_string(regions.size()) +
            " regions");
}

void ThermalSitePlacer::reflect(TypeBuilder<ThermalSitePlacer>& t) {
  using P = ThermalSitePlacer;
  t.field("worldGenerator", &P::worldGenerator)
      .field("thermalVolumeTemplate", &P::thermalVolumeTemplate)
      .field("thermalSpawnerTemplate", &P::thermalSpawnerTemplate)
      .field("regionSize", &P::regionSize)
      .field("candidateSpacing", &P::candidateSpacing)
      .field("minDistance", &P::minDistance)
      .field("maxSites", &P::maxSites)
      .field("heightAboveGround", &P::heightAboveGround)
      .field("siteCount", &P::siteCount);
}

}  // namespace zephlan
