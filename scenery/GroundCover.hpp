#pragma once
// What covers the valley's ground, from slope, aspect, height and the landmarks: forest on the shaded
// north- and east-facing slopes, sage and dry grass on the sunny south and west ones, irrigated fields
// and the town on the floor, rock and scree on steep faces and crests. Gives each height sample its
// colour and tells the tree placer where a forest grows. Pure and deterministic from the seed.
#include <vector>

#include "core/Zephlan.hpp"
#include "engine/math/HeightField.hpp"
#include "scenery/Landmarks.hpp"
#include "scenery/TerrainShape.hpp"

namespace zephlan {

// How much a slope faces away from the afternoon sun: +1 facing north-east (shaded, holds its snow
// and moisture), -1 facing south-west (sunny and dry); 0 on level ground. `n` is the ground's normal.
float shadedAspect(Vec3 n);

// How well a forest grows at (x, z): above 0 a forest patch stands there. Aspect weighs most, then
// patchy noise; nothing on the floor, on very steep rock or above the tree line.
float forestSuitability(const TerrainShape& shape, float x, float z);

// One colour per sample of `ground` (the whole grid from generateHeights(shape)), row by row from -z.
std::vector<Color> groundColors(const TerrainShape& shape, const HeightField& ground, const ValleyLandmarks& marks);
// The same cut to one tile, as the tile's renderer reads it.
std::vector<Color> tileColors(const std::vector<Color>& all, const WorldParams& p, int tileX, int tileZ);

}  // namespace zephlan
