/*
 * Copies CPU meshes into GPU buffers and creates the texture that shadow depths are stored in.
 * uploadMesh interleaves the vertex data and records in one vertex array both the mesh's own
 * buffer and the shared instance buffer. A draw then needs just that vertex array bound, and
 * refilling the instance buffer reaches every mesh built on it. The caller owns the returned
 * handles, and a GL context must be current throughout.
 */
#include "engine/render/private/GlMesh.hpp"

#include <cstddef>

#include "engine/math/ProceduralMesh.hpp"
#include "engine/render/DrawList.hpp"

namespace zl {

namespace {
// Twelve tightly packed floats; the attribute pointers in uploadMesh take their offsets from this
// layout.
struct Vertex {
  float p[3], n[3], c[4], uv[2];
};
}  // namespace

void GpuMesh::destroy() {
  if (vao) glDeleteVertexArrays(1, &vao);
  if (vbo) glDeleteBuffers(1, &vbo);
  if (ibo) glDeleteBuffers(1, &ibo);
  // Zeroed handles make a second call harmless.
  vao = vbo = ibo = 0;
  count = 0;
}

GpuMesh uploadMesh(const MeshData& m, GLuint instanceBuffer, const std::vector<Vec2>* uvs) {
  GpuMesh g;
  std::vector<Vertex> v(m.positions.size());
  for (size_t i = 0; i < v.size(); ++i) {
    Vec3 p = m.positions[i];
    // Missing normals, colours and texture coordinates are filled per vertex with up, white and
    // zero, so shorter arrays are accepted.
    Vec3 n = i < m.normals.size() ? m.normals[i] : Vec3(0, 1, 0);
    Color c = i < m.colors.size() ? m.colors[i] : Color{1, 1, 1, 1};
    Vec2 uv = uvs && i < uvs->size() ? (*uvs)[i] : Vec2(0);
    v[i] = {{p.x, p.y, p.z}, {n.x, n.y, n.z}, {c.r, c.g, c.b, c.a}, {uv.x, uv.y}};
  }
  ProceduralMesh::bounds(m, g.lo, g.hi);
  glGenVertexArrays(1, &g.vao);
  glBindVertexArray(g.vao);
  glGenBuffers(1, &g.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(Vertex)), v.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, p)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, n)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, c)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, uv)));
  // glVertexAttribPointer records the buffer bound at the time of the call, so attributes 0 to 3
  // stay on the mesh's buffer while 4 and 5 read the instance buffer.
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
  glEnableVertexAttribArray(4);
  glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, sizeof(TreeInstance), reinterpret_cast<void*>(0));
  // Advances once per instance instead of once per vertex.
  glVertexAttribDivisor(4, 1);
  glEnableVertexAttribArray(5);
  glVertexAttribPointer(5, 1, GL_FLOAT, GL_FALSE, sizeof(TreeInstance),
                        reinterpret_cast<void*>(offsetof(TreeInstance, scale)));
  glVertexAttribDivisor(5, 1);
  glGenBuffers(1, &g.ibo);
  // The index buffer binding is stored in the vertex array, so g.vao must still be bound here.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * sizeof(uint32_t)), m.indices.data(),
               GL_STATIC_DRAW);
  g.count = static_cast<GLsizei>(m.indices.size());
  glBindVertexArray(0);
  return g;
}

GLuint makeDepthTexture(int size) {
  GLuint t;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Outside the map the comparison reads the border, the farthest depth: lit.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
  const float border[4] = {1, 1, 1, 1};
  glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
  // Lookups return the result of comparing a reference depth with the stored one, not the depth
  // itself.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  return t;
}

}  // namespace zl
