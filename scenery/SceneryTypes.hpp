#pragma once
// Registers the scenery components with the TypeRegistry: "WorldGenerator". Call once from main and tests.
namespace zl {

void registerSceneryTypes();

}  // namespace zl
