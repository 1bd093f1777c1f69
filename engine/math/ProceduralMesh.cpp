/*
 * Builds indexed triangle meshes from sizes and counts. Each basic shape pushes vertices with
 * their normals through a Builder, which orders each triangle to match those normals, so the
 * normals have to be in place before a triangle is added. Vertices are duplicated where normals
 * differ, such as at the rim between a side and its cap, which keeps those edges sharp. The tree
 * is put together from finished cylinder and cone meshes that are coloured first and then merged.
 */
#include "engine/math/ProceduralMesh.hpp"

#include <algorithm>
#include <cmath>

namespace zl {

namespace {

// Collects vertices and triangles; each triangle is wound from the normals of its vertices, so the
// builders below only have to say which vertices form a face.
struct Builder {
  MeshData& m;
  uint32_t vertex(Vec3 p, Vec3 n) {
    m.positions.push_back(p);
    m.normals.push_back(n);
    return static_cast<uint32_t>(m.positions.size() - 1);
  }
  void tri(uint32_t a, uint32_t b, uint32_t c) {
    // The cross product must end up pointing against the summed normals. With a = (0,0,0), b =
    // (1,0,0), c = (0,0,1) and normals +y, e is (0,-1,0) and the order stays; with b and c
    // exchanged e is (0,1,0) and they are swapped back. A triangle without area gives 0 and keeps
    // its order.
    Vec3 e = glm::cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
    Vec3 n = m.normals[a] + m.normals[b] + m.normals[c];
    if (glm::dot(e, n) > 0) std::swap(b, c);
    m.indices.insert(m.indices.end(), {a, b, c});
  }
  void quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {  // a-b-c-d around the quad
    tri(a, b, c);
    tri(a, c, d);
  }
};

// A ring of `segments` vertices of radius r at height y; the first vertex repeats at the end.
void capFan(Builder& b, float r, float y, int segments, Vec3 n) {
  uint32_t centre = b.vertex(Vec3(0, y, 0), n);
  uint32_t first = static_cast<uint32_t>(b.m.positions.size());
  for (int i = 0; i <= segments; ++i) {
    float a = 2 * kPi * i / segments;
    b.vertex(Vec3(r * std::cos(a), y, r * std::sin(a)), n);
  }
  for (int i = 0; i < segments; ++i) b.tri(centre, first + i, first + i + 1);
}

}  // namespace

MeshData ProceduralMesh::box(Vec3 size) {
  MeshData m;
  Builder b{m};
  Vec3 h = size * 0.5f;
  for (int axis = 0; axis < 3; ++axis)
    for (int sign = -1; sign <= 1; sign += 2) {
      Vec3 n(0);
      n[axis] = static_cast<float>(sign);
      // The two axes that span the face, in cyclic order: for axis 1 (y), u is 2 (z) and v is 0
      // (x).
      int u = (axis + 1) % 3, v = (axis + 2) % 3;
      uint32_t idx[4];
      // The signs walk around the face, as quad() needs; going corner to corner diagonally would
      // fold it.
      const float su[4] = {-1, 1, 1, -1}, sv[4] = {-1, -1, 1, 1};
      for (int k = 0; k < 4; ++k) {
        Vec3 p(0);
        p[axis] = sign * h[axis];
        p[u] = su[k] * h[u];
        p[v] = sv[k] * h[v];
        idx[k] = b.vertex(p, n);
      }
      b.quad(idx[0], idx[1], idx[2], idx[3]);
    }
  return m;
}

MeshData ProceduralMesh::sphere(float radius, int segments, int rings) {
  MeshData m;
  Builder b{m};
  segments = std::max(segments, 3);
  rings = std::max(rings, 2);
  for (int r = 0; r <= rings; ++r) {
    float phi = kPi * r / rings;  // from the top
    // The seam column is stored twice and each pole once per column, so every row has segments + 1
    // vertices, which at() relies on.
    for (int s = 0; s <= segments; ++s) {
      float theta = 2 * kPi * s / segments;
      Vec3 n(std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta));
      b.vertex(n * radius, n);
    }
  }
  auto at = [&](int r, int s) { return static_cast<uint32_t>(r * (segments + 1) + s); };
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      // Row 0 is a single point, so this triangle would have no area there; the next line leaves
      // out its partner at the bottom pole for the same reason. 16 segments and 10 rings give 16 *
      // 18 = 288 triangles.
      if (r > 0) b.tri(at(r, s), at(r, s + 1), at(r + 1, s));
      if (r < rings - 1) b.tri(at(r, s + 1), at(r + 1, s + 1), at(r + 1, s));
    }
  return m;
}

MeshData ProceduralMesh::cylinder(float radius, float height, int segments) {
  MeshData m;
  Builder b{m};
  segments = std::max(segments, 3);
  float y0 = -height / 2, y1 = height / 2;
  uint32_t first = static_cast<uint32_t>(m.positions.size());
  for (int i = 0; i <= segments; ++i) {
    float a = 2 * kPi * i / segments;
    Vec3 n(std::cos(a), 0, std::sin(a));
    b.vertex(Vec3(radius * n.x, y0, radius * n.z), n);
    b.vertex(Vec3(radius * n.x, y1, radius * n.z), n);
  }
  for (int i = 0; i < segments; ++i) {
    // Vertices alternate bottom and top: a and a + 1 are one upright edge, a + 2 and a + 3 the
    // next.
    uint32_t a = first + 2 * i;
    b.quad(a, a + 2, a + 3, a + 1);
  }
  capFan(b, radius, y1, segments, Vec3(0, 1, 0));
  capFan(b, radius, y0, segments, Vec3(0, -1, 0));
  return m;
}

MeshData ProceduralMesh::cone(float radius, float height, int segments) {
  MeshData m;
  Builder b{m};
  segments = std::max(segments, 3);
  float y0 = -height / 2, y1 = height / 2;
  for (int i = 0; i < segments; ++i) {
    float a0 = 2 * kPi * i / segments, a1 = 2 * kPi * (i + 1) / segments, am = (a0 + a1) / 2;
    // Perpendicular to the slope, which runs from the tip outward by radius and down by height:
    // height * radius - radius * height = 0.
    auto sideNormal = [&](float a) { return glm::normalize(Vec3(height * std::cos(a), radius, height * std::sin(a))); };
    uint32_t p0 = b.vertex(Vec3(radius * std::cos(a0), y0, radius * std::sin(a0)), sideNormal(a0));
    uint32_t p1 = b.vertex(Vec3(radius * std::cos(a1), y0, radius * std::sin(a1)), sideNormal(a1));
    // The tip is stored once per side triangle, because each needs its own normal, taken at the
    // angle midway between its base corners.
    uint32_t tip = b.vertex(Vec3(0, y1, 0), sideNormal(am));
    b.tri(p0, p1, tip);
  }
  capFan(b, radius, y0, segments, Vec3(0, -1, 0));
  return m;
}

MeshData ProceduralMesh::plane(Vec2 size, int cellsX, int cellsZ) {
  MeshData m;
  Builder b{m};
  cellsX = std::max(cellsX, 1);
  cellsZ = std::max(cellsZ, 1);
  for (int z = 0; z <= cellsZ; ++z)
    for (int x = 0; x <= cellsX; ++x)
      b.vertex(
          Vec3((static_cast<float>(x) / cellsX - 0.5f) * size.x, 0, (static_cast<float>(z) / cellsZ - 0.5f) * size.y),
          Vec3(0, 1, 0));
  // Rows run along x, so one step in z skips cellsX + 1 vertices.
  auto at = [&](int x, int z) { return static_cast<uint32_t>(z * (cellsX + 1) + x); };
  for (int z = 0; z < cellsZ; ++z)
    for (int x = 0; x < cellsX; ++x) b.quad(at(x, z), at(x + 1, z), at(x + 1, z + 1), at(x, z + 1));
  return m;
}

MeshData ProceduralMesh::canopy(float span, float chord, float arcDegrees, int cells, float thickness) {
  MeshData m;
  Builder b{m};
  cells = std::max(cells, 1);
  // At least 1 degree keeps the radius finite, and at most 300 leaves the strip open. For a span
  // of 10 and 120 degrees (2.094 rad) the radius is about 4.77.
  float arc = std::clamp(arcDegrees, 1.0f, 300.0f) * kDeg2Rad;
  float radius = span / arc;  // arc length = span
  float front = chord / 2, back = -chord / 2;
  // Rib k sits at angle theta from the top; the strip hangs down toward its tips.
  auto radial = [&](int k) {
    float theta = -arc / 2 + arc * k / cells;
    return Vec3(std::sin(theta), std::cos(theta), 0);
  };
  auto point = [&](int k, float r, float z) {
    Vec3 d = radial(k);
    // Moving down by radius puts the top of the outer arc at y = 0, so the tips lie below the
    // origin.
    return Vec3(d.x * r, d.y * r - radius, z);
  };
  float rTop = radius, rBottom = radius - thickness;
  // Top, bottom, leading and trailing surfaces: each a row of cells with its own normals.
  struct Side {
    float r0, z0, r1, z1;
    int normal;
  };  // normal: 0 out, 1 in, 2 +z, 3 -z
  const Side sides[4] = {{rTop, back, rTop, front, 0},
                         {rBottom, back, rBottom, front, 1},
                         {rTop, front, rBottom, front, 2},
                         {rTop, back, rBottom, back, 3}};
  for (const Side& s : sides) {
    uint32_t first = static_cast<uint32_t>(m.positions.size());
    for (int k = 0; k <= cells; ++k) {
      Vec3 n = s.normal == 0 ? radial(k) : s.normal == 1 ? -radial(k) : s.normal == 2 ? Vec3(0, 0, 1) : Vec3(0, 0, -1);
      b.vertex(point(k, s.r0, s.z0), n);
      b.vertex(point(k, s.r1, s.z1), n);
    }
    for (int k = 0; k < cells; ++k) {
      uint32_t a = first + 2 * k;
      b.quad(a, a + 2, a + 3, a + 1);
    }
  }
  // The two tip walls close the strip.
  for (int end = 0; end <= 1; ++end) {
    int k = end ? cells : 0;
    float theta = -arc / 2 + arc * k / cells;
    // Along the arc and away from the strip: at theta = 60 degrees it is about (0.5, -0.87, 0),
    // and the other end mirrors it.
    Vec3 n = end ? Vec3(std::cos(theta), -std::sin(theta), 0) : Vec3(-std::cos(theta), std::sin(theta), 0);
    uint32_t a = b.vertex(point(k, rTop, back), n), c = b.vertex(point(k, rTop, front), n);
    uint32_t d = b.vertex(point(k, rBottom, front), n), e = b.vertex(point(k, rBottom, back), n);
    b.quad(a, c, d, e);
  }
  return m;
}

MeshData ProceduralMesh::tree(float height, float radius, int segments) {
  MeshData out;
  // Each part is centred on its own origin, so its offset is the height of its middle. For height
  // 10 the trunk spans y 0 to 3, the lower cone 2 to 7.5 and the upper cone 5.5 to 10; the
  // overlaps leave no gaps.
  MeshData trunk = cylinder(radius * 0.12f, height * 0.3f, std::max(segments - 1, 3));
  setColor(trunk, Color{0.36f, 0.25f, 0.15f, 1});
  append(out, trunk, Vec3(0, height * 0.15f, 0));
  MeshData lower = cone(radius, height * 0.55f, segments);
  setColor(lower, Color{0.13f, 0.32f, 0.14f, 1});
  append(out, lower, Vec3(0, height * (0.2f + 0.275f), 0));
  MeshData upper = cone(radius * 0.7f, height * 0.45f, segments);
  setColor(upper, Color{0.16f, 0.38f, 0.17f, 1});
  append(out, upper, Vec3(0, height * (0.55f + 0.225f), 0));
  return out;
}

void ProceduralMesh::append(MeshData& into, const MeshData& part, Vec3 offset) {
  // Taken before the positions grow, since the part's indices count from its own first vertex.
  auto base = static_cast<uint32_t>(into.positions.size());
  bool colours = !into.colors.empty() || !part.colors.empty();
  // Once either mesh has colours, the merged one needs one per position; padding with white first
  // keeps the part's colours lined up with its vertices.
  if (colours && into.colors.size() < into.positions.size())
    into.colors.resize(into.positions.size(), Color{1, 1, 1, 1});
  for (Vec3 p : part.positions) into.positions.push_back(p + offset);
  into.normals.insert(into.normals.end(), part.normals.begin(), part.normals.end());
  if (into.normals.size() < into.positions.size()) into.normals.resize(into.positions.size(), Vec3(0, 1, 0));
  if (colours) {
    into.colors.insert(into.colors.end(), part.colors.begin(), part.colors.end());
    into.colors.resize(into.positions.size(), Color{1, 1, 1, 1});
  }
  for (uint32_t i : part.indices) into.indices.push_back(base + i);
}

void ProceduralMesh::setColor(MeshData& mesh, Color c) { mesh.colors.assign(mesh.positions.size(), c); }

void ProceduralMesh::bounds(const MeshData& mesh, Vec3& min, Vec3& max) {
  if (mesh.positions.empty()) {
    min = max = Vec3(0);
    return;
  }
  // Starting from a real vertex keeps the origin out of the bounds when the mesh lies away from
  // it.
  min = max = mesh.positions[0];
  for (Vec3 p : mesh.positions) {
    min = glm::min(min, p);
    max = glm::max(max, p);
  }
}

}  // namespace zl
