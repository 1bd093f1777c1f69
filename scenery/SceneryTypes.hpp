#pragma once
// Registers the scenery components with the TypeRegistry: "WorldGenerator". Call once from main and tests.
#include "core/Zephlan.hpp"

namespace zephlan {

void registerSceneryTypes();

}  // namespace zephlan
