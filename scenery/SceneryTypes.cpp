/*
 * Adds the scenery component classes to the shared type registry, each under a text name that
 * matches its class name, so a scenery type can be looked up there only after this function has
 * run.
 */
#include "scenery/SceneryTypes.hpp"

#include "core/Zephlan.hpp"
#include "scenery/Cloud.hpp"
#include "scenery/CloudGrower.hpp"
#include "scenery/CloudSpawner.hpp"
#include "scenery/Cloud_FaceUser.hpp"
#include "scenery/LODReader.hpp"
#include "scenery/POI.hpp"
#include "scenery/TerrainActivate.hpp"
#include "scenery/TerrainSettings.hpp"
#include "scenery/ThermalSitePlacer.hpp"
#include "scenery/TreeGrower.hpp"
#include "scenery/TreeGrowerGroup.hpp"
#include "scenery/WorldGenerator.hpp"

namespace zephlan {

// One line per scenery component.
void registerSceneryTypes() {
  // Held by reference so the additions land in the shared instance and not in a local copy.
  auto& r = TypeRegistry::instance();
  // The name is a separate string: renaming the class leaves it as it was.
  r.add<WorldGenerator>("WorldGenerator");
  r.add<TerrainSettings>("TerrainSettings");
  r.add<TerrainActivate>("TerrainActivate");
  r.add<TreeGrower>("TreeGrower");
  r.add<TreeGrowerGroup>("TreeGrowerGroup");
  r.add<POI>("POI");
  r.add<LODReader>("LODReader");
  r.add<Cloud>("Cloud");
  r.add<CloudGrower>("CloudGrower");
  r.add<CloudSpawner>("CloudSpawner");
  r.add<Cloud_FaceUser>("Cloud_FaceUser");
  r.add<ThermalSitePlacer>("ThermalSitePlacer");
}

}  // namespace zephlan
