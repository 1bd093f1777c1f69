#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "engine/math/ProceduralMesh.hpp"

namespace zl {
namespace {

struct Kind {
  std::string name;
  std::function<MeshData()> make;
  bool closed;  // normals point away from the centre
};

void PrintTo(const Kind& k, std::ostream* os) { *os << k.name; }

const Kind kKinds[] = {
    {"box", [] { return ProceduralMesh::box(Vec3(2, 4, 6)); }, true},
    {"sphere", [] { return ProceduralMesh::sphere(3, 12, 8); }, true},
    {"cylinder", [] { return ProceduralMesh::cylinder(1, 4, 10); }, true},
    {"cone", [] { return ProceduralMesh::cone(2, 3, 8); }, true},
    {"plane", [] { return ProceduralMesh::plane(Vec2(10, 4), 3, 2); }, false},
    {"canopy", [] { return ProceduralMesh::canopy(11, 3, 120, 12, 0.3f); }, false},
    {"tree", [] { return ProceduralMesh::tree(10, 2.5f, 6); }, false},
};

class ProceduralMeshKinds : public ::testing::TestWithParam<Kind> {};

// Every triangle is a front face seen from the side its vertex normals point to: the right-hand
// cross product of its edges points against the normals (counter-clockwise on screen in our
// left-handed space). A wrong winding makes the renderer cull the outside of a mesh.
TEST_P(ProceduralMeshKinds, WellFormedAndWoundOutward) {
  MeshData m = GetParam().make();
  ASSERT_FALSE(m.indices.empty());
  ASSERT_EQ(m.indices.size() % 3, 0u);
  ASSERT_EQ(m.normals.size(), m.positions.size());
  for (uint32_t i : m.indices) ASSERT_LT(i, m.positions.size());
  for (Vec3 n : m.normals) EXPECT_NEAR(glm::length(n), 1.0f, 1e-4f);
  Vec3 lo, hi;
  ProceduralMesh::bounds(m, lo, hi);
  Vec3 centre = (lo + hi) * 0.5f;
  for (size_t t = 0; t < m.triangleCount(); ++t) {
    Vec3 a = m.positions[m.indices[3 * t]], b = m.positions[m.indices[3 * t + 1]],
         c = m.positions[m.indices[3 * t + 2]];
    Vec3 e = glm::cross(b - a, c - a);
    if (glm::length(e) < 1e-6f) continue;
    Vec3 n = m.normals[m.indices[3 * t]] + m.normals[m.indices[3 * t + 1]] + m.normals[m.indices[3 * t + 2]];
    EXPECT_LT(glm::dot(e, n), 0) << GetParam().name << " triangle " << t;
    if (GetParam().closed) {
      EXPECT_GE(glm::dot(glm::normalize(n), (a + b + c) / 3.0f - centre), -1e-3f) << t;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(All, ProceduralMeshKinds, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return info.param.name; });

TEST(ProceduralMesh, SizesMatchTheirParameters) {
  Vec3 lo, hi;
  ProceduralMesh::bounds(ProceduralMesh::box(Vec3(2, 4, 6)), lo, hi);
  EXPECT_EQ(lo, Vec3(-1, -2, -3));
  EXPECT_EQ(hi, Vec3(1, 2, 3));
  ProceduralMesh::bounds(ProceduralMesh::sphere(3, 16, 8), lo, hi);
  EXPECT_NEAR(hi.y, 3, 1e-5f);
  EXPECT_NEAR(lo.y, -3, 1e-5f);
  ProceduralMesh::bounds(ProceduralMesh::cylinder(1, 4), lo, hi);
  EXPECT_NEAR(hi.y - lo.y, 4, 1e-5f);
  EXPECT_NEAR(hi.x, 1, 1e-5f);
  ProceduralMesh::bounds(ProceduralMesh::cone(2, 3), lo, hi);
  EXPECT_NEAR(lo.y, -1.5f, 1e-5f);
  EXPECT_NEAR(hi.y, 1.5f, 1e-5f);
  ProceduralMesh::bounds(ProceduralMesh::plane(Vec2(10, 4)), lo, hi);
  EXPECT_EQ(hi - lo, Vec3(10, 0, 4));
  ProceduralMesh::bounds(ProceduralMesh::tree(10, 2.5f), lo, hi);
  EXPECT_NEAR(lo.y, 0, 1e-5f);
  EXPECT_NEAR(hi.y, 10, 1e-4f);
  EXPECT_NEAR(hi.x - lo.x, 5, 0.05f);
}

TEST(ProceduralMesh, CanopyIsAnArcOfCells) {
  const float span = 11, chord = 3, arc = 120;
  const int cells = 12;
  MeshData m = ProceduralMesh::canopy(span, chord, arc, cells, 0.3f);
  EXPECT_EQ(m.triangleCount(), static_cast<size_t>(8 * cells + 4));  // 4 surfaces x cells x 2 + 2 tip walls
  Vec3 lo, hi;
  ProceduralMesh::bounds(m, lo, hi);
  EXPECT_NEAR(hi.z - lo.z, chord, 1e-4f);
  EXPECT_NEAR(hi.y, 0, 1e-4f);  // the top of the arc at the origin
  // The tips hang down by r (1 - cos(arc/2)), r = span / arc in radians.
  float r = span / (arc * kDeg2Rad);
  EXPECT_NEAR(lo.y, -(r * (1 - std::cos(arc / 2 * kDeg2Rad))) - 0.3f * std::cos(arc / 2 * kDeg2Rad), 1e-3f);
  EXPECT_NEAR(hi.x, r * std::sin(arc / 2 * kDeg2Rad), 1e-3f);
}

TEST(ProceduralMesh, AppendKeepsIndicesAndFillsColours) {
  MeshData a = ProceduralMesh::box(Vec3(1));
  MeshData b = ProceduralMesh::box(Vec3(1));
  ProceduralMesh::setColor(b, Color{1, 0, 0, 1});
  MeshData out = a;
  ProceduralMesh::append(out, b, Vec3(10, 0, 0));
  ASSERT_EQ(out.positions.size(), 48u);
  ASSERT_EQ(out.colors.size(), 48u);
  EXPECT_EQ(out.colors[0], (Color{1, 1, 1, 1}));  // the uncoloured part turns white
  EXPECT_EQ(out.colors[47], (Color{1, 0, 0, 1}));
  EXPECT_EQ(out.indices[36], a.indices[0] + 24);
  EXPECT_FLOAT_EQ(out.positions[24].x, b.positions[0].x + 10);
}

}  // namespace
}  // namespace zl
