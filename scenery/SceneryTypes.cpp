#include "scenery/SceneryTypes.hpp"

#include "core/Zephlan.hpp"
#include "scenery/Cloud.hpp"
#include "scenery/CloudGrower.hpp"
#include "scenery/CloudSpawner.hpp"
#include "scenery/Cloud_FaceUser.hpp"
#include "scenery/ThermalSitePlacer.hpp"
#include "scenery/WorldGenerator.hpp"

namespace zephlan {

// One line per scenery component.
void registerSceneryTypes() {
  auto& r = TypeRegistry::instance();
  r.add<WorldGenerator>("WorldGenerator");
  r.add<Cloud>("Cloud");
  r.add<CloudGrower>("CloudGrower");
  r.add<CloudSpawner>("CloudSpawner");
  r.add<Cloud_FaceUser>("Cloud_FaceUser");
  r.add<ThermalSitePlacer>("ThermalSitePlacer");
}

}  // namespace zephlan
