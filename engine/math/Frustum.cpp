/*
 * Derives six clip planes from a matrix, then tests shapes against them one plane at a time.
 */
#include "engine/math/Frustum.hpp"

namespace zl {

Frustum Frustum::from(const Mat4& m) {
  Frustum f;
  auto row = [&](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
  Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  Vec4 p[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
  // Unit normals make dot + w a distance that can be compared with a radius.
  for (int i = 0; i < 6; ++i) f.planes[i] = p[i] / glm::length(Vec3(p[i]));
  return f;
}

bool Frustum::sphere(Vec3 c, float r) const {
  for (const Vec4& p : planes)
    if (glm::dot(Vec3(p), c) + p.w < -r) return false;
  return true;
}

bool Frustum::box(Vec3 lo, Vec3 hi) const {
  for (const Vec4& p : planes) {
    // The corner furthest along the normal: if it is outside, so is the whole box.
    Vec3 v(p.x >= 0 ? hi.x : lo.x, p.y >= 0 ? hi.y : lo.y, p.z >= 0 ? hi.z : lo.z);
    if (glm::dot(Vec3(p), v) + p.w < 0) return false;
  }
  return true;
}

}  // namespace zl
