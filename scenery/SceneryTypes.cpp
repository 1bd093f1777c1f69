#include "scenery/SceneryTypes.hpp"

#include "core/Zephlan.hpp"
#include "scenery/LODReader.hpp"
#include "scenery/POI.hpp"
#include "scenery/TerrainActivate.hpp"
#include "scenery/TerrainSettings.hpp"
#include "scenery/TreeGrower.hpp"
#include "scenery/WorldGenerator.hpp"

namespace zephlan {

void registerSceneryTypes() {
  auto& r = TypeRegistry::instance();
  r.add<WorldGenerator>("WorldGenerator");
  r.add<TerrainSettings>("TerrainSettings");
  r.add<TerrainActivate>("TerrainActivate");
  r.add<TreeGrower>("TreeGrower");
  r.add<POI>("POI");
  r.add<LODReader>("LODReader");
}

}  // namespace zephlan
