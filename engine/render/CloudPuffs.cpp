#include "engine/render/CloudPuffs.hpp"

#include <algorithm>

#include "engine/math/Random.hpp"
#include "engine/render/RenderList.hpp"

namespace zl {

const std::vector<CloudPuffs::Puff>& CloudPuffs::puffs() {
  if (builtCount_ == puffCount && builtSeed_ == seed && builtExtent_ == extent && builtSize_ == puffSize) return puffs_;
  builtCount_ = puffCount;
  builtSeed_ = seed;
  builtExtent_ = extent;
  builtSize_ = puffSize;
  puffs_.clear();
  // Its own generator: the cloud's look must not shift the world's random sequence.
  Random r(static_cast<uint64_t>(seed) * 7919u + 17u);
  int n = std::max(puffCount, 0);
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

void CloudPuffs::reflect(TypeBuilder<CloudPuffs>& t) {
  t.field("puffCount", &CloudPuffs::puffCount)
      .field("extent", &CloudPuffs::extent)
      .field("puffSize", &CloudPuffs::puffSize)
      .field("color", &CloudPuffs::color)
      .field("shadeColor", &CloudPuffs::shadeColor)
      .field("seed", &CloudPuffs::seed);
}

}  // namespace zl
