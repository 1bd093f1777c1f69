#include "scenery/SceneryTypes.hpp"

#include "core/Zephlan.hpp"
#include "scenery/WorldGenerator.hpp"

namespace zephlan {

void registerSceneryTypes() { TypeRegistry::instance().add<WorldGenerator>("WorldGenerator"); }

}  // namespace zephlan
