#pragma once
// Meshes on the GPU: a vertex array with position, normal, colour and texture coordinate, indices, and
// the shared per-instance stream of TreeInstance records; and the shadow map's depth texture.
#include <epoxy/gl.h>

#include <vector>

#include "engine/math/MathTypes.hpp"
#include "engine/math/MeshData.hpp"

namespace zl {

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei count = 0;
  Vec3 lo{0}, hi{0};  // bounds
  size_t triangles() const { return static_cast<size_t>(count) / 3; }
  void destroy();
};

// Every mesh can be drawn instanced from `instanceBuffer` (TreeInstance records).
GpuMesh uploadMesh(const MeshData& m, GLuint instanceBuffer, const std::vector<Vec2>* uvs = nullptr);
GLuint makeDepthTexture(int size);

}  // namespace zl
