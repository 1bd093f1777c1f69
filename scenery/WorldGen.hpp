#pragma once
// The generated valley as plain data: heights, tiles, launch, landing field and trees. Tests, tools and
// the flight scene's authors use these directly; the WorldGenerator component builds objects from them.
#include <cstdint>
#include <vector>

#include "core/Zephlan.hpp"
#include "engine/math/HeightField.hpp"
#include "scenery/TerrainShape.hpp"
#include "scenery/WorldParams.hpp"

namespace zephlan {

// The whole terrain: samplesPerSide() squared heights; sample (0, 0) lies at (-size/2, -size/2).
HeightField generateHeights(const WorldParams& p);
HeightField generateHeights(const TerrainShape& shape);
// One tile cut from the whole grid; its sample (0, 0) lies at the tile's corner (tileCorner).
HeightField tileHeights(const HeightField& all, const WorldParams& p, int tileX, int tileZ);
Vec3 tileCorner(const WorldParams& p, int tileX, int tileZ);  // terrain coordinates, y = 0
Vec3 tileCenter(const WorldParams& p, int tileX, int tileZ);

LaunchSite launchPoint(const WorldParams& p);
LaunchSite launchPoint(const TerrainShape& shape);
LandingField landingField(const WorldParams& p);

// Forests on the lower slopes, none on the landing field, the launch and its run-off.
// `ground` is the grid from generateHeights(shape): trees stand on the sampled surface.
std::vector<TreeInstance> generateTrees(const TerrainShape& shape, const HeightField& ground);
std::vector<TreeInstance> generateTrees(const WorldParams& p);
// Which tile a point belongs to (clamped to the grid).
int tileIndexOf(const WorldParams& p, float x, float z);

uint64_t heightsHash(const HeightField& f);  // FNV-1a over the raw floats: equal grids, equal hashes

}  // namespace zephlan
