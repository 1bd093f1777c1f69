#include <gtest/gtest.h>

#include <algorithm>

#include "engine/render/TerrainMesher.hpp"
#include "engine/render/TerrainRenderer.hpp"
#include "tools/renderdemo/RenderDemoScene.hpp"

namespace zl {
namespace {

// 65 x 65 samples, 10 m apart: a flat valley (x < 200 m), a cliff, and a high plateau (x > 300 m).
HeightField valleyCliffPlateau() {
  HeightField f(65, 65, 640, 640);
  for (int z = 0; z < 65; ++z)
    for (int x = 0; x < 65; ++x) {
      float m = x * 10.0f;
      f.set(x, z, m < 200 ? 0 : m > 300 ? 600 : (m - 200) * 6);
    }
  return f;
}

TEST(TerrainMesher, LevelFollowsDistanceDoublings) {
  struct Case {
    float d;
    int lod;
  };
  const Case cases[] = {{0, 0}, {499, 0}, {500, 1}, {999, 1}, {1000, 2}, {2000, 3}, {4000, 4}, {8000, 5}, {1e6f, 5}};
  for (const Case& c : cases) EXPECT_EQ(TerrainMesher::lodFor(c.d, 500, 5), c.lod) << c.d;
  EXPECT_EQ(TerrainMesher::lodFor(1e6f, 500, 2), 2);
  EXPECT_EQ(TerrainMesher::lodFor(1e6f, 0, 5), 0);  // no level-of-detail distance: full resolution
}

TEST(TerrainMesher, ChunkMeshesTakeEveryStepthSampleWithSkirts) {
  HeightField f = valleyCliffPlateau();
  TerrainMesher m(f, 16);
  ASSERT_EQ(m.chunksX(), 4);
  ASSERT_EQ(m.chunksZ(), 4);
  TerrainStyle style = TerrainStyle::from(TerrainRenderer{});
  for (int lod = 0; lod <= 4; ++lod) {
    MeshData c = m.build(1, 2, lod, style);
    int n = (16 >> lod) + 1;
    EXPECT_EQ(c.positions.size(), static_cast<size_t>(n * n + 4 * n)) << lod;
    EXPECT_EQ(c.triangleCount(), m.triangles(lod)) << lod;
    // Grid vertices sit on the field's samples, in the object's local metres.
    int step = 1 << lod;
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        Vec3 p = c.positions[j * n + i];
        int sx = 16 + i * step, sz = 32 + j * step;
        ASSERT_EQ(p, Vec3(sx * 10.0f, f.at(sx, sz), sz * 10.0f)) << lod << " " << i << "," << j;
      }
    // Skirts hang below the chunk's lowest edge sample by the skirt depth times the step.
    float lowest =
        std::min_element(c.positions.begin(), c.positions.end(), [](Vec3 a, Vec3 b) { return a.y < b.y; })->y;
    EXPECT_FLOAT_EQ(lowest, 0 - style.skirtDepth * step);
  }
}

TEST(TerrainMesher, ColoursShowValleyRockAndSnow) {
  HeightField f = valleyCliffPlateau();
  TerrainMesher m(f, 16);
  TerrainRenderer r;
  TerrainStyle style = TerrainStyle::from(r);
  auto colourAt = [&](int sx, int sz) {
    MeshData c = m.build(sx / 16, sz / 16, 0, style);
    return c.colors[(sz % 16) * 17 + (sx % 16)];
  };
  auto near = [](Color a, Color b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) < 0.2f; };
  EXPECT_TRUE(near(colourAt(5, 5), r.lowColor));    // flat valley floor: grass
  EXPECT_TRUE(near(colourAt(25, 5), r.rockColor));  // 80 degree cliff: rock
  EXPECT_TRUE(near(colourAt(50, 5), r.snowColor));  // the highest flat ground: snow
}

// Tiles of one landscape share a colour range, so a low tile has no snow even on its own highest ground.
TEST(TerrainMesher, AGivenColourRangeOverridesTheFieldsOwn) {
  HeightField f = valleyCliffPlateau();
  TerrainMesher m(f, 16);
  TerrainRenderer r;
  r.colorHeightMin = 0;
  r.colorHeightMax = 3000;  // the plateau at 600 m is low ground now
  MeshData c = m.build(3, 0, 0, TerrainStyle::from(r));
  Color plateau = c.colors[5 * 17 + 2];
  EXPECT_LT(plateau.b, 0.5f);
  EXPECT_GT(plateau.g, plateau.b);
}

TEST(TerrainMesher, SelectionDropsFarChunksAndCoarsensWithDistance) {
  HeightField f = valleyCliffPlateau();
  TerrainMesher m(f, 16);
  auto all = m.select(Vec3(0, 0, 0), 1e9f, 100, 5);
  EXPECT_EQ(all.size(), 16u);
  auto nearOnly = m.select(Vec3(0, 0, 0), 200, 100, 5);
  EXPECT_EQ(nearOnly.size(), 3u);  // the corner chunk and its two neighbours 160 m away; the diagonal is 226 m
  for (const TerrainChunk& c : all) {
    float d = glm::length(glm::clamp(Vec3(0), c.min, c.max));
    EXPECT_EQ(c.lod, std::min(TerrainMesher::lodFor(d, 100, 5), m.maxUsefulLod()));
  }
  EXPECT_EQ(m.maxUsefulLod(), 4);  // 16 cells: one cell a side at level 4
}

// The 10 x 10 km test landscape seen from the valley at the medium level: far less than the 524k
// triangles of the full-resolution grid, before the view frustum removes what is behind.
TEST(TerrainMesher, LargeTerrainStaysWithinTheBudget) {
  auto field = generateDemoTerrain(513, 10000, 7);
  TerrainRenderer r;
  TerrainMesher m(*field, r.chunkCells);
  Vec3 viewer(5000, field->heightAt(5000, 1200) + 45, 1200);
  size_t total = 0;
  for (const TerrainChunk& c : m.select(viewer, 6000, r.lodDistance, r.maxLod)) total += m.triangles(c.lod);
  EXPECT_LT(total, 120000u);
}

}  // namespace
}  // namespace zl
