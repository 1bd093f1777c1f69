#include "engine/render/CloudPuffs.hpp"

#include <algorithm>
#include <cmath>

#include "engine/math/Random.hpp"
#include "engine/render/RenderList.hpp"

namespace zl {

const std::vector<CloudPuffs::Puff>& CloudPuffs::puffs() {
  if (builtCount_ == puffCount && builtSeed_ == seed && builtExtent_ == extent && builtSize_ == puffSize &&
      builtFlat_ == flatBase)
    return puffs_;
  builtFlat_ = flatBase;
  builtCount_ = puffCount;
  builtSeed_ = seed;
  builtExtent_ = extent;
  builtSize_ = puffSize;
  puffs_.clear();
  // Its own generator: the cloud's look must not shift the world's random sequence.
  Random r(static_cast<uint64_t>(seed) * 7919u + 17u);
  int n = std::max(puffCount, 0);
  if (flatBase) {
    buildCumulus(r, n);
    return puffs_;
  }
  for (int i = 0; i < n; ++i) {
    // The first puff sits in the middle and is the largest; the rest gather lower and wider.
    Vec3 o = i == 0 ? Vec3(0, extent.y * 0.3f, 0)
                    : Vec3(r.range(-1.0f, 1.0f) * extent.x, r.range(-0.6f, 0.8f) * extent.y,
                           r.range(-1.0f, 1.0f) * extent.z);
    float s = puffSize * (i == 0 ? 1.15f : r.range(0.6f, 1.0f));
    float shade = std::clamp(0.5f - o.y / std::max(extent.y, 1e-3f) * 0.5f, 0.0f, 1.0f);
    puffs_.push_back({o, s, shade});
  }
  return puffs_;
}

// A third of the puffs lie in a wide, low layer that draws the level grey base; the rest heap up into a
// dome, tallest in the middle, their tops lit and their lower parts in shade.
void CloudPuffs::buildCumulus(Random& r, int n) {
  const float h = std::max(extent.y, 1e-3f);
  for (int i = 0; i < n; ++i) {
    Vec3 o;
    float s;
    if (i == 0) {
      o = Vec3(0, 0.55f * h, 0);
      s = puffSize * 1.2f;
    } else if (i % 3 == 1) {
      float a = r.range(0.0f, 6.2831853f), d = std::sqrt(r.value()) * 0.95f;
      o = Vec3(std::cos(a) * d * extent.x, 0.18f * h, std::sin(a) * d * extent.z);
      s = puffSize * r.range(0.65f, 0.9f);
    } else {
      float a = r.range(0.0f, 6.2831853f), d = std::sqrt(r.value()) * 0.75f;
      float top = h * (1 - 0.8f * d * d);
      o = Vec3(std::cos(a) * d * extent.x, r.range(0.35f, 1.0f) * top, std::sin(a) * d * extent.z);
      s = puffSize * r.range(0.55f, 0.95f);
    }
    float shade = std::clamp(1.0f - o.y / h * 1.3f, 0.0f, 1.0f);
    puffs_.push_back({o, s, shade});
  }
}

void CloudPuffs::reflect(TypeBuilder<CloudPuffs>& t) {
  t.field("puffCount", &CloudPuffs::puffCount)
      .field("extent", &CloudPuffs::extent)
      .field("puffSize", &CloudPuffs::puffSize)
      .field("color", &CloudPuffs::color)
      .field("shadeColor", &CloudPuffs::shadeColor)
      .field("seed", &CloudPuffs::seed)
      .field("flatBase", &CloudPuffs::flatBase);
}

}  // namespace zl
