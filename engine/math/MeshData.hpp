#pragma once
// Triangle mesh data: positions, normals, colours and indices; shared by mesh colliders and renderers.
#include <cstdint>
#include <vector>

#include "engine/math/MathTypes.hpp"

namespace zl {

struct MeshData {
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;      // one per position (may be empty for colliders)
  std::vector<Color> colors;      // one per position (may be empty: the material colour is used)
  std::vector<uint32_t> indices;  // three per triangle
  size_t triangleCount() const { return indices.size() / 3; }
};

}  // namespace zl
