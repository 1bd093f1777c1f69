#pragma once
// Places the valley's thermal spawners when the scene loads: one copy of its spawner template at each
// site the rules find on the generated terrain (see ThermalSites). The sites are grouped by square
// regions, each with one trigger volume (its volume template, whose "Spawners" child holds them) that
// switches the region's spawners on while the pilot is near: a few large volumes instead of one per
// spawner keep the physics broadphase small.
#include "core/Zephlan.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/TypeRegistry.hpp"

namespace zephlan {

class WorldGenerator;

class ThermalSitePlacer : public Component {
 public:
  Ref<WorldGenerator> worldGenerator;  // the valley whose terrain the rules read
  TemplateRef thermalVolumeTemplate;   // a trigger volume with a ThermalSpawnerController and a "Spawners" child
  TemplateRef thermalSpawnerTemplate;  // a thermal spawner
  float regionSize = 2500;             // metres along the side of the square a volume serves
  float candidateSpacing = 100;        // see ThermalSiteRules
  float minDistance = 800;
  int maxSites = 40;
  float heightAboveGround = 1;  // where the spawner stands over its site

  int siteCount = 0;  // state: spawners placed

  void onCreate() override;
  void place();  // (re)places the spawners; on-creation calls it

  static void reflect(TypeBuilder<ThermalSitePlacer>& t);
};

}  // namespace zephlan
