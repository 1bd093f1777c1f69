#include "engine/render/private/TreeImpostors.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zl {

// Two crossed quads the size of the mesh's bounds, standing on its lowest point.
MeshData impostorQuads(Vec3 lo, Vec3 hi, std::vector<Vec2>& uvs) {
  MeshData m;
  float w = std::max(hi.x - lo.x, hi.z - lo.z) * 0.5f;
  float cx = (lo.x + hi.x) * 0.5f, cz = (lo.z + hi.z) * 0.5f;
  for (int q = 0; q < 2; ++q) {
    uint32_t base = static_cast<uint32_t>(m.positions.size());
    Vec3 axis = q == 0 ? Vec3(1, 0, 0) : Vec3(0, 0, 1);
    Vec3 c(cx, 0, cz);
    m.positions.push_back(c - axis * w + Vec3(0, lo.y, 0));
    m.positions.push_back(c + axis * w + Vec3(0, lo.y, 0));
    m.positions.push_back(c + axis * w + Vec3(0, hi.y, 0));
    m.positions.push_back(c - axis * w + Vec3(0, hi.y, 0));
    for (int k = 0; k < 4; ++k) m.normals.push_back(Vec3(0, 1, 0));
    uvs.insert(uvs.end(), {Vec2(0, 0), Vec2(1, 0), Vec2(1, 1), Vec2(0, 1)});
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
  return m;
}

// A conifer silhouette matching ProceduralMesh::tree: trunk, lower and upper crown.
GLuint makeImpostorTexture() {
  const int w = 64, h = 128;
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float u = (x + 0.5f) / w, v = (y + 0.5f) / h, du = std::abs(u - 0.5f);
      uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
      float lower = v >= 0.2f && v <= 0.75f ? 0.5f * (1 - (v - 0.2f) / 0.55f) : -1;
      float upper = v >= 0.55f && v <= 1.0f ? 0.35f * (1 - (v - 0.55f) / 0.45f) : -1;
      float edge = std::max(lower, upper);
      if (du < edge) {
        // Darker toward the rim and the bottom of each tier, as the mesh's shading reads.
        float t = 1 - du / std::max(edge, 1e-3f);
        float k = 0.7f + 0.3f * t;
        p[0] = static_cast<uint8_t>(0.15f * k * 255);
        p[1] = static_cast<uint8_t>(0.36f * k * 255);
        p[2] = static_cast<uint8_t>(0.16f * k * 255);
        p[3] = 255;
      } else if (du < 0.06f && v < 0.3f) {
        p[0] = 92;
        p[1] = 64;
        p[2] = 38;
        p[3] = 255;
      }
    }
  GLuint t;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return t;
}

}  // namespace zl
