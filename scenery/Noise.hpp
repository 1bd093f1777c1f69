#pragma once
// Fractal noise sums over Perlin noise, for terrain detail and forest patches.
#include "core/Zephlan.hpp"

namespace zephlan {

float perlin(float x, float y, float z);                  // about [-1, 1]
float fbm(float x, float y, float z, int octaves);        // about [-1, 1]
float ridgedFbm(float x, float y, float z, int octaves);  // [0, 1], sharp crests at 1

}  // namespace zephlan
