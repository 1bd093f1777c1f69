#include "scenery/SceneryTypes.hpp"

#include "scenery/WorldGenerator.hpp"

namespace zl {

void registerSceneryTypes() { TypeRegistry::instance().add<WorldGenerator>("WorldGenerator"); }

}  // namespace zl
