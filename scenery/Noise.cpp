#include "scenery/Noise.hpp"

#include <cmath>

#define STB_PERLIN_IMPLEMENTATION
#include <stb/stb_perlin.h>

#include "core/Zephlan.hpp"

namespace zephlan {

float perlin(float x, float y, float z) { return stb_perlin_noise3(x, y, z, 0, 0, 0); }

float fbm(float x, float y, float z, int octaves) {
  float sum = 0, amp = 1, norm = 0, f = 1;
  for (int i = 0; i < octaves; ++i) {
    sum += amp * perlin(x * f, y * f, z * f);
    norm += amp;
    amp *= 0.5f;
    f *= 2.03f;  // not exactly 2, so octave lattices do not line up
  }
  return sum / norm;
}

float ridgedFbm(float x, float y, float z, int octaves) {
  float sum = 0, amp = 1, norm = 0, f = 1, weight = 1;
  for (int i = 0; i < octaves; ++i) {
    float n = 1 - std::fabs(perlin(x * f, y * f, z * f));
    n *= n;
    // Each octave is weighted by the one before, so fine crests follow the coarse ones.
    n *= weight;
    weight = n < 1 ? n : 1;
    sum += amp * n;
    norm += amp;
    amp *= 0.5f;
    f *= 2.03f;
  }
  return sum / norm;
}

}  // namespace zephlan
