#include "engine/render/private/TreeImpostors.hpp"

#include <algorithm>
#include <cstdint>

namespace zl {

MeshData impostorCrown(Vec3 lo, Vec3 hi) {
  MeshData m;
  float w = std::max(hi.x - lo.x, hi.z - lo.z) * 0.5f;
  float h = hi.y - lo.y;
  float cx = (lo.x + hi.x) * 0.5f, cz = (lo.z + hi.z) * 0.5f;
  // Each tier: its base's height and half width, its tip's height (fractions of the bounds), as the
  // mesh's lower and upper crown. The rim is darker than the tip, as the mesh's shading reads, and the
  // whole is as dark as a conifer forest seen from afar.
  struct Tier {
    float base, halfWidth, tip;
  };
  const Tier tiers[2] = {{0.2f, 1.0f, 0.75f}, {0.55f, 0.7f, 1.0f}};
  const Color rim{0.15f * 0.55f, 0.36f * 0.55f, 0.16f * 0.55f, 1}, tip{0.15f * 0.85f, 0.36f * 0.85f, 0.16f * 0.85f, 1};
  for (int q = 0; q < 2; ++q) {
    Vec3 axis = q == 0 ? Vec3(1, 0, 0) : Vec3(0, 0, 1);
    Vec3 c(cx, lo.y, cz);
    for (const Tier& t : tiers) {
      uint32_t first = static_cast<uint32_t>(m.positions.size());
      m.positions.push_back(c - axis * (w * t.halfWidth) + Vec3(0, h * t.base, 0));
      m.positions.push_back(c + axis * (w * t.halfWidth) + Vec3(0, h * t.base, 0));
      m.positions.push_back(c + Vec3(0, h * t.tip, 0));
      m.colors.insert(m.colors.end(), {rim, rim, tip});
      for (int k = 0; k < 3; ++k) m.normals.push_back(Vec3(0, 1, 0));
      m.indices.insert(m.indices.end(), {first, first + 1, first + 2});
    }
  }
  return m;
}

}  // namespace zl
