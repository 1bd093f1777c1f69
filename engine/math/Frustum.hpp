#pragma once
// The six planes of a view-projection matrix (OpenGL clip space), for culling spheres and boxes.
#include "engine/math/MathTypes.hpp"

namespace zl {

struct Frustum {
  Vec4 planes[6];  // normalised, inside where dot(n, p) + w >= 0

  static Frustum from(const Mat4& viewProj);
  bool sphere(Vec3 centre, float radius) const;  // false only when wholly outside one plane
  bool box(Vec3 lo, Vec3 hi) const;              // axis-aligned; false only when wholly outside one plane
};

}  // namespace zl
